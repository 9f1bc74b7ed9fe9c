// The record store that velquor34d serves, the options that fill it at
// start (--db, --demo) and the texts of its status codes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "kernel/dispatch.h"
#include "kernel/log.h"
#include "store/store.h"

namespace vq34::store {
Store& server_store() {
    static Store s;
    return s;
}
}  // namespace vq34::store

namespace vq34::srv {
namespace {

store::Store& db() { return store::server_store(); }

std::string g_db_file;
bool g_demo = false;

OptionRegistration g_opt_db("--db", true, [](const char* v) { g_db_file = v; return true; },
                            "load the database file FILE at start (docs/database-file.md)");
OptionRegistration g_opt_demo("--demo", false, [](const char*) { g_demo = true; return true; },
                              "load the built-in demonstration plant at start");
// A database file must be a file that can be opened for reading (a
// directory would read as an empty database); *why gets the system's reason.
bool db_file_readable(const std::string& path, std::string* why) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        *why = std::strerror(EISDIR);
        return false;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    ::close(fd);
    return true;
}

StartupRegistration g_start([] {
    std::string err;
    if (!g_db_file.empty() && g_demo) {
        log(LogLevel::Error, "--db and --demo exclude each other");
        return false;
    }
    if (!g_db_file.empty()) {
        if (!db_file_readable(g_db_file, &err)) {
            log(LogLevel::Error, "cannot read the database file %s: %s", g_db_file.c_str(), err.c_str());
            return false;
        }
        if (!db().load_file(g_db_file, &err)) {
            log(LogLevel::Error, "cannot load the database: %s", err.c_str());
            return false;
        }
        log(LogLevel::Info, "database %s loaded", g_db_file.c_str());
    }
    if (g_demo) {
        if (!db().load_text(store::demo_database(), "demo.db", &err)) {
            log(LogLevel::Error, "cannot load the demonstration database: %s", err.c_str());
            return false;
        }
        log(LogLevel::Info, "demonstration database loaded");
    }
    return true;
});

// ---- status texts -----------------------------------------------------------------

StatusTextRegistration g_texts{{
    {store::kArgRange, store::status_text(store::kArgRange)},
    {store::kNoRecord, store::status_text(store::kNoRecord)},
    {store::kNotDefinition, store::status_text(store::kNotDefinition)},
    {store::kNoField, store::status_text(store::kNoField)},
    {store::kTextSize, store::status_text(store::kTextSize)},
    {store::kBadType, store::status_text(store::kBadType)},
    {store::kTypeMismatch, store::status_text(store::kTypeMismatch)},
    {store::kBadText, store::status_text(store::kBadText)},
    {store::kNameNotFound, store::status_text(store::kNameNotFound)},
    {store::kValueRange, store::status_text(store::kValueRange)},
    {store::kNotSupported, store::status_text(store::kNotSupported)},
    {store::kOccRange, store::status_text(store::kOccRange)},
    {store::kNotRepeated, store::status_text(store::kNotRepeated)},
    {store::kNoTarget, store::status_text(store::kNoTarget)},
    {store::kIdInUse, store::status_text(store::kIdInUse)},
    {store::kAreaFull, store::status_text(store::kAreaFull)},
}};

}  // namespace
}  // namespace vq34::srv
