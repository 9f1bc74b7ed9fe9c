/*
 * Implements the shared test helpers: a fresh directory made by mkdtemp, whole-file reading that
 * yields empty text when the file cannot be opened, and an environment variable changed for one
 * scope and then restored, or unset if it had no value before.
 */
#include "test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace vq34test {

TempDir::TempDir() {
    char tmpl[] = "/tmp/vq34test.XXXXXX";
    const char* p = mkdtemp(tmpl);
    path = p ? p : "/tmp";
}

TempDir::~TempDir() {
    std::error_code ec;
    // The /tmp fallback from a failed mkdtemp is never removed, and remove_all errors go into ec
    // instead of throwing from a destructor.
    if (path != "/tmp") std::filesystem::remove_all(path, ec);
}

std::string TempDir::write(const std::string& name, const std::string& content) const {
    std::string full = path + "/" + name;
    std::ofstream(full, std::ios::binary) << content;
    return full;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

ScopedEnv::ScopedEnv(const char* n, const char* value) : name(n) {
    if (const char* o = std::getenv(n)) { had = true; old = o; }
    if (value) setenv(n, value, 1); else unsetenv(n);
}

ScopedEnv::~ScopedEnv() {
    if (had) setenv(name.c_str(), old.c_str(), 1); else unsetenv(name.c_str());
}

}  // namespace vq34test
