// Small helpers shared by the test programs.
#pragma once
#include <string>

namespace vq34test {

// A temporary directory removed (with its contents) when the object dies.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // Writes a file below the directory and returns its full path.
    std::string write(const std::string& name, const std::string& content) const;
};

// Reads a whole file; empty when it cannot be read.
std::string read_file(const std::string& path);

// Sets an environment variable for the life of the object, restoring the old value.
struct ScopedEnv {
    std::string name;
    bool had = false;
    std::string old;
    ScopedEnv(const char* name, const char* value);  // value null: unset
    ~ScopedEnv();
};

}  // namespace vq34test
