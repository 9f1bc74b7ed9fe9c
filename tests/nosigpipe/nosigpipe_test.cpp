// The library's own writes (log lines to standard error, console flushing)
// never raise SIGPIPE in the application, whose signal disposition, mask and
// pending signals stay as they were. Each case runs in a forked child whose
// standard error and output are pipes without a reader.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "server_process.h"
#include "test_support.h"
#include "velquor34_api.h"

namespace {

pid_t g_server_pid = -1;  // the server a child kills to make a call fail

// Runs `body` in a child whose descriptors 1 and 2 are pipes nobody reads;
// the child exits with what body returns (0: all as expected).
void in_child_with_broken_pipes(int (*body)(uint16_t port), uint16_t port) {
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int p[2];
        if (pipe(p) != 0 || dup2(p[1], 1) < 0 || dup2(p[1], 2) < 0) _exit(90);
        close(p[0]);
        close(p[1]);
        _exit(body(port));
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed check " << WEXITSTATUS(status);
}

bool sigpipe_default() {
    struct sigaction now {};
    return sigaction(SIGPIPE, nullptr, &now) == 0 && now.sa_handler == SIG_DFL;
}
bool sigpipe_pending() {
    sigset_t s;
    sigpending(&s);
    return sigismember(&s, SIGPIPE) == 1;
}
bool sigpipe_blocked() {
    sigset_t s;
    pthread_sigmask(SIG_SETMASK, nullptr, &s);
    return sigismember(&s, SIGPIPE) == 1;
}

// Each library path that writes to standard error or output; the number of
// the path that went wrong, else 0.
int write_paths(uint16_t port) {
    ERRBLOCK eb{};
    // A refused configuration line (no current server: the error goes to
    // standard error).
    if (DaAddServer("127.0.0.1 99999999", &eb) != 0 || eb.code == 0) return 1;
    // A failed call, logged with /STDERR: the server dies after connecting.
    const std::string line = "127.0.0.1 1 /PORT=" + std::to_string(port) + " /STDERR";
    if (DaAddServer(line.c_str(), &eb) <= 0) return 2;
    kill(g_server_pid, SIGKILL);
    uint32_t ms = 0;
    for (int i = 0; i < 50 && GetNetWorkRoundTripTime(&ms) == 0; ++i) usleep(20000);
    if (DaGetLastError() != -1000) return 3;
    // A connection that cannot be made, logged with /STDERR.
    DaAddServer("127.0.0.1 1 /PORT=1 /STDERR", &eb);
    // Flushing buffered console output into a broken pipe.
    std::fputs("buffered", stdout);
    flush_io(nullptr);
    std::fputs("buffered", stdout);
    flush_io(stdout);
    return 0;
}

int default_disposition(uint16_t port) {
    signal(SIGPIPE, SIG_DFL);
    if (DaInitialize(0) != 1) return 10;
    if (int bad = write_paths(port); bad != 0) return bad;
    if (!sigpipe_default()) return 11;
    if (sigpipe_blocked()) return 12;
    if (sigpipe_pending()) return 13;
    DaShutdown();
    return 0;
}

// A SIGPIPE the application has pending (blocked) stays pending.
int pending_before(uint16_t) {
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_only, nullptr);
    raise(SIGPIPE);
    if (!sigpipe_pending()) return 20;
    ERRBLOCK eb{};
    DaAddServer("127.0.0.1 99999999", &eb);
    if (!sigpipe_pending()) return 21;
    if (!sigpipe_blocked()) return 22;
    return 0;
}

}  // namespace

TEST(NoSigpipe, LogAndFlushIntoBrokenPipesKeepTheProcessAlive) {
    vq34test::TempDir dir;
    vq34test::ScopedEnv reg("VELQUOR34_REGISTRY", dir.write("registry.conf", "").c_str());
    vq34test::ScopedEnv log("TARVOKRPC_LOG", nullptr);
    vq34test::ServerProcess srv;
    ASSERT_TRUE(srv.start({"--loopback"}));
    g_server_pid = srv.pid();
    in_child_with_broken_pipes(default_disposition, srv.port);
    in_child_with_broken_pipes(pending_before, 0);
}
