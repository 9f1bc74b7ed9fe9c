// Running a program of the build (vq34, velquor34d, an example) from a test:
// its exit status, standard output and standard error.
#pragma once

#include <string>
#include <vector>

namespace vq34test {

struct ProgramResult {
    int code = -1;          // exit status; -1 when killed by a signal or not run
    std::string out;        // standard output (empty when sent elsewhere)
    std::string err;        // standard error
    double seconds = 0;     // how long it ran
    // Lines of standard error.
    std::vector<std::string> err_lines() const;
};

struct RunOptions {
    std::string stdout_path;   // standard output goes there (e.g. /dev/full) instead of being captured
    int timeout_ms = 60000;    // killed (SIGKILL) after this long
    std::vector<std::string> env;  // "NAME=value" added to (or replacing in) the environment
};

// argv[0] is the program's path. Standard input is /dev/null.
ProgramResult run_program(const std::vector<std::string>& argv, const RunOptions& options = {});

}  // namespace vq34test
