// The configuration file: one configuration line per server.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "base/log.h"
#include "servers/config.h"
#include "velquor34_api.h"

namespace vq34 {
namespace {
constexpr int kMaxFileLines = 1023;
}  // namespace

const char* config_file_path() {
    const char* p = std::getenv("TARVOKRPC");
    return (p && *p) ? p : "TARVOKRPC.CFG";
}

namespace {

int read_file(const char* path) {
    if (path) {
        struct stat st {};
        if (stat(path, &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return 1;
    }
    table_clear();
    if (!path) {
        da_log(kLogError, "Error: Invalid configuration file name.\n");
        return 0;
    }
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "r"), &std::fclose);
    if (!file) {
        da_log(kLogError, "Error: Could not open configuration file.\n");
        return 0;
    }
    FILE* f = file.get();

    // The table (and with it the thread's current server) is cleared before
    // the failure is logged, so that the logging options of a server added
    // from an earlier line cannot hide it.
    auto fail = [&](const char* fmt, int line_no) {
        file.reset();
        table_clear();
        da_log(kLogError, fmt, line_no);
        return 0;
    };

    std::string line;
    for (int line_no = 1;; ++line_no) {
        // A whole line, however long: the parser refuses over-long lines, and
        // the rest of one must never be taken for a line of its own.
        line.clear();
        int c;
        while ((c = std::getc(f)) != EOF && c != '\n') line += static_cast<char>(c);
        if (std::ferror(f)) return fail("Error reading configuration file line #%d.\n", line_no);
        if (c == EOF && line.empty()) break;
        if (line_no > kMaxFileLines) {
            da_log(kLogError, "Warning: Configuration file has more than %d lines; line #%d and later are ignored.\n",
                   kMaxFileLines, line_no);
            break;
        }
        size_t b = line.find_first_not_of(" \t\r\n");
        if (b == std::string::npos || line[b] == '#') continue;
        if (DaAddServer(line.c_str() + b, nullptr) == 0)
            return fail("Error in configuration file line #%d.\n", line_no);
        if (c == EOF) break;
    }
    return 1;
}

}  // namespace

int config_read_file(const char* path) {
    try {
        return read_file(path);
    } catch (const std::bad_alloc&) {
        da_log(kLogError, "Error in allocating memory.\n");
        table_clear();
        return 0;
    }
}

}  // namespace vq34
