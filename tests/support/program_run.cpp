// Running a program of the build from a test.
#include "program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

#include "test_support.h"

// Starts a program with posix_spawn, its standard input on /dev/null and its standard output and
// error in files of a temporary directory, then polls every 5 ms until it exits or the timeout
// passes, when it is killed. The environment is the test's own, with each RunOptions::env entry
// added and replacing any inherited entry of the same name. Exit status, run time and the captured
// files fill the ProgramResult.
extern char** environ;

namespace vq34test {

std::vector<std::string> ProgramResult::err_lines() const {
    std::vector<std::string> lines;
    std::istringstream in(err);
    // A last line without a newline is still returned.
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

ProgramResult run_program(const std::vector<std::string>& argv, const RunOptions& o) {
    ProgramResult r;
    TempDir dir;
    const std::string out_path = o.stdout_path.empty() ? dir.path + "/out" : o.stdout_path;
    const std::string err_path = dir.path + "/err";

    std::vector<std::string> env_store;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string kv = *e;
        bool replaced = false;
        for (const auto& n : o.env)
            if (kv.compare(0, kv.find('=') + 1, n, 0, n.find('=') + 1) == 0) replaced = true;
        if (!replaced) env_store.push_back(kv);
    }
    env_store.insert(env_store.end(), o.env.begin(), o.env.end());
    std::vector<char*> envp, args;
    for (auto& e : env_store) envp.push_back(e.data());
    envp.push_back(nullptr);
    // posix_spawn takes char* arrays, so the arguments are copied into strings whose buffers can
    // be passed.
    std::vector<std::string> argv_copy = argv;
    for (auto& a : argv_copy) args.push_back(a.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t at;
    posix_spawnattr_init(&at);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&at, &none);
    posix_spawnattr_setsigdefault(&at, &all);
    posix_spawnattr_setflags(&at, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    auto start = std::chrono::steady_clock::now();
    // args[0] is used as the path as given, with no PATH search.
    int rc = posix_spawn(&pid, args[0], &fa, &at, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&at);
    if (rc != 0) {
        r.err = std::string("spawn failed: ") + std::strerror(rc);
        return r;
    }
    int st = 0;
    auto end = start + std::chrono::milliseconds(o.timeout_ms);
    for (;;) {
        pid_t w = waitpid(pid, &st, WNOHANG);
        if (w == pid) break;
        if (std::chrono::steady_clock::now() >= end) {
            // The blocking waitpid after SIGKILL reaps the child; its status then shows a signal,
            // so code becomes -1.
            kill(pid, SIGKILL);
            waitpid(pid, &st, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    // Output sent to a caller's path is not read back, so out stays empty.
    if (o.stdout_path.empty()) r.out = read_file(out_path);
    r.err = read_file(err_path);
    return r;
}

}  // namespace vq34test
