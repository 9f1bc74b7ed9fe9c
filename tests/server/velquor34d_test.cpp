// velquor34d as an operator meets it: help and usage errors, its log, the
// address it listens on, database file errors and signals.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "program_run.h"
#include "server_process.h"
#include "test_support.h"
#include "velquor34_api.h"

// environ is handed to posix_spawn so the daemon gets the test's environment unchanged.
extern char** environ;

namespace vq34test {
namespace {

using Clock = std::chrono::steady_clock;

// Substring match used for every output and log check, so a check passes whatever else surrounds
// the text on its line.
bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// One velquor34d with its standard error kept in a file (its log).
class Daemon {
public:
    // Each daemon logs to a file of its own: one still running must not write
    // into the next one's log.
    explicit Daemon(const TempDir& dir) : log_path_(dir.path + "/velquor34d-" + std::to_string(next_++) + ".log") {}
    // Kills and reaps a daemon still running. stop() sets pid_ to -1 after a successful wait, so
    // only unstopped daemons get SIGKILL, and a failed assertion leaves no process or zombie
    // behind.
    ~Daemon() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // Starts it and waits for its "PORT n" line.
    bool start(std::vector<std::string> args) {
        args.insert(args.begin(), velquor34d_path());
        // Without an explicit --port, "--port 0" is appended to ask for any free port, which the
        // PORT line then reports.
        if (std::find(args.begin(), args.end(), "--port") == args.end()) {
            args.push_back("--port");
            args.push_back("0");
        }
        std::vector<char*> argv;
        // The char pointers point into args, which lives until start() returns, so they stay valid
        // through posix_spawn.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int p[2];
        // Both ends are close-on-exec. The child still gets the write end as its stdout, because
        // the dup2 copy clears that flag.
        if (pipe2(p, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // The child's stdout becomes the pipe that carries the PORT line. Its stderr becomes the
        // log file, truncated and created with mode 0600.
        posix_spawn_file_actions_adddup2(&fa, p[1], 1);
        posix_spawn_file_actions_addopen(&fa, 2, log_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int rc = posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        // The parent drops its write end so that, once the child exits or closes stdout, read
        // returns 0 and the loop ends instead of running out the 10 s.
        close(p[1]);
        if (rc != 0) {
            close(p[0]);
            // After a failed spawn pid_ is not a usable child, so it is reset and neither stop()
            // nor the destructor signal it.
            pid_ = -1;
            return false;
        }
        std::string got;
        auto end = Clock::now() + std::chrono::seconds(10);
        // Runs until a port is parsed, the pipe reaches end of file, or 10 s pass. The 100 ms poll
        // timeout rechecks the deadline even when nothing arrives.
        while (port == 0 && Clock::now() < end) {
            pollfd pf{p[0], POLLIN, 0};
            if (poll(&pf, 1, 100) <= 0) continue;
            char b[128];
            ssize_t n = read(p[0], b, sizeof b);
            if (n <= 0) break;
            got.append(b, size_t(n));
            unsigned v = 0;
            // Parsing waits for a newline. Otherwise a read ending mid-number, e.g. "PORT 4" of
            // "PORT 41234\n", would set port to 4. sscanf starts at the beginning of got, so the
            // PORT line must be the first output on stdout.
            if (got.find('\n') != std::string::npos && std::sscanf(got.c_str(), "PORT %u", &v) == 1) port = uint16_t(v);
        }
        close(p[0]);
        return port != 0;
    }
    // Sends a signal and waits (bounded) for the exit; the exit status, or -1.
    int stop(int sig = SIGTERM) {
        // Never started or already stopped: returns -1 without sending a signal.
        if (pid_ <= 0) return -1;
        kill(pid_, sig);
        int st = 0;
        auto end = Clock::now() + std::chrono::seconds(10);
        // Polls with WNOHANG every 10 ms for up to 10 s. On timeout pid_ is kept, so the
        // destructor still SIGKILLs and reaps the process.
        while (waitpid(pid_, &st, WNOHANG) == 0) {
            if (Clock::now() > end) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid_ = -1;
        // Death by a signal also gives -1, so EXPECT_EQ(stop(), 0) demands that the daemon answer
        // the signal by exiting with status 0.
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    // waitpid with WNOHANG returns 0 only while the child is alive and not yet reaped.
    bool running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
    pid_t pid() const { return pid_; }
    // Rereads the whole file on each call, so it sees everything written so far.
    std::string log() const { return read_file(log_path_); }
    // Waits (bounded) until the log holds `text`.
    bool wait_for_log(const std::string& text) const {
        // Log lines about connections appear asynchronously after the client acts, so the file is
        // polled every 10 ms for up to 10 s.
        auto end = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < end) {
            if (contains(log(), text)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Set by start() from the PORT line. It stays 0 if start() fails.
    uint16_t port = 0;

private:
    // Shared counter that numbers the log files, so every Daemon in the process gets its own file
    // name even within one TempDir.
    static inline int next_ = 0;
    std::string log_path_;
    pid_t pid_ = -1;
};

// A TCP connection to 127.0.0.1:port; -1 on failure. *local_port gets our side's port.
int connect_to(uint16_t port, uint16_t* local_port = nullptr) {
    // SOCK_CLOEXEC keeps the test's connections out of daemons spawned later.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Checking fd < 0 here lets one cleanup path cover both a failed socket and a failed connect.
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    if (local_port != nullptr) {
        sockaddr_in me{};
        socklen_t len = sizeof me;
        getsockname(fd, reinterpret_cast<sockaddr*>(&me), &len);
        *local_port = ntohs(me.sin_port);
    }
    return fd;
}

// Appends v as four big-endian bytes, the way XDR encodes every 32-bit word.
void put32(std::string* s, uint32_t v) {
    v = htonl(v);
    s->append(reinterpret_cast<const char*>(&v), 4);
}

// One ONC RPC call record (AUTH_NONE) for program 300363 with raw argument bytes.
std::string call_record(uint32_t xid, uint32_t proc, const std::string& args) {
    std::string body;
    // The ten words are the ONC RPC call header: xid, message type 0 (CALL), RPC version 2,
    // program, program version 1, procedure, then credential and verifier, each as flavour 0
    // (AUTH_NONE) with length 0.
    for (uint32_t w : {xid, 0u, 2u, 300363u, 1u, proc, 0u, 0u, 0u, 0u}) put32(&body, w);
    body += args;
    std::string rec;
    // Record mark: the high bit marks the last fragment, the low 31 bits give the body length.
    // With no arguments the body is 40 bytes, so the mark is 0x80000028.
    put32(&rec, 0x80000000u | uint32_t(body.size()));
    return rec + body;
}

// Sends a call and reads the reply record; the accept status of the reply
// (0 success, 3 no such procedure, 4 garbage arguments), -1 on failure.
int call(int fd, uint32_t proc, const std::string& args) {
    // The xid is always 42, and the reply's xid is not compared.
    std::string rec = call_record(42, proc, args);
    // MSG_NOSIGNAL makes a connection the daemon has closed return an error instead of raising
    // SIGPIPE in the test.
    if (send(fd, rec.data(), rec.size(), MSG_NOSIGNAL) != ssize_t(rec.size())) return -1;
    std::string got;
    auto end = Clock::now() + std::chrono::seconds(10);
    // Only the first 28 bytes matter: the 4-byte mark plus six header words up to and including
    // the accept status. Result bytes after them are ignored.
    while (got.size() < 4 + 24 && Clock::now() < end) {
        pollfd pf{fd, POLLIN, 0};
        if (poll(&pf, 1, 100) <= 0) continue;
        char b[512];
        ssize_t n = recv(fd, b, sizeof b, 0);
        // recv returning 0 (daemon closed the connection) or an error ends the call with -1.
        if (n <= 0) return -1;
        got.append(b, size_t(n));
    }
    if (got.size() < 28) return -1;
    uint32_t w = 0;
    // mark, xid, REPLY, MSG_ACCEPTED, verifier flavour, length, accept status
    std::memcpy(&w, got.data() + 4 + 20, 4);
    // For example, bytes 24 to 27 reading 00 00 00 03 give 3, no such procedure.
    return int(ntohl(w));
}

// Local address of the socket listening on `port`, from /proc/net/tcp
// ("0100007F" is 127.0.0.1 as the kernel writes it); empty if none.
std::string listen_address(uint16_t port) {
    // /proc/net/tcp lists IPv4 sockets one per line under a header line. The header fails the
    // sscanf below and is skipped.
    std::ifstream in("/proc/net/tcp");
    std::string line;
    char want[8];
    // want is ':' plus the port as four uppercase hex digits, as the kernel writes it. Port 41234
    // gives ":A112".
    std::snprintf(want, sizeof want, ":%04X", port);
    while (std::getline(in, line)) {
        char local[64] = {}, remote[64] = {}, state[8] = {};
        // %*d: skips the slot number. Then come the local address, the remote address and the
        // state.
        if (std::sscanf(line.c_str(), "%*d: %63s %63s %7s", local, remote, state) != 3) continue;
        std::string l = local;
        // State 0A is TCP LISTEN. A local field such as "0100007F:A112" ends with the ":PPPP"
        // port, and its first eight characters are the address.
        if (std::string(state) == "0A" && l.size() > 5 && l.substr(l.size() - 5) == want) return l.substr(0, 8);
    }
    return "";
}

class Velquor34d : public ::testing::Test {
protected:
    // Runs the binary to completion with a 20 s limit. The result gives exit code, stdout and
    // stderr.
    ProgramResult run(std::vector<std::string> args) {
        args.insert(args.begin(), velquor34d_path());
        RunOptions o;
        o.timeout_ms = 20000;
        return run_program(args, o);
    }
    TempDir dir;
};

// Help text goes to stdout with exit 0 and an empty stderr. Each listed string must appear, and a
// failure names the missing one.
TEST_F(Velquor34d, HelpDescribesEveryOptionOnStandardOutput) {
    ProgramResult r = run({"--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    for (const char* option : {"--port N", "--listen ADDRESS", "--loopback", "--portmap", "--log-level LEVEL",
                               "--versions LOW-HIGH", "--protocol-version N", "--init-status N", "--refuse PROC",
                               "--stall PROC:MS", "--record FILE", "--db FILE", "--demo", "--help", "--version",
                               "SIGHUP is ignored"})
        EXPECT_TRUE(contains(r.out, option)) << option;

    r = run({"--version"});
    EXPECT_EQ(r.code, 0);
    // The version line must match exactly, trailing newline included.
    EXPECT_EQ(r.out, std::string("velquor34d (velquor34) ") + VELQUOR34_VERSION_STRING + "\n");
}

TEST_F(Velquor34d, UsageErrorsExitTwoOnStandardError) {
    struct Case {
        std::vector<std::string> args;
        std::string reason;
    };
    // Each case must exit with status 2, print nothing on stdout, and name its reason on stderr.
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"--port"}, "--port: missing value"},
        {{"--port", "70000"}, "--port: bad value \"70000\""},
        {{"--listen", "somewhere"}, "--listen: bad value \"somewhere\""},
        {{"--log-level", "loud"}, "--log-level: bad value \"loud\""},
    };
    for (const auto& c : cases) {
        ProgramResult r = run(c.args);
        EXPECT_EQ(r.code, 2) << c.args[0];
        EXPECT_EQ(r.out, "") << c.args[0];
        EXPECT_TRUE(contains(r.err, c.reason)) << r.err;
    }
}

TEST_F(Velquor34d, LogsStartConnectionsAndStop) {
    Daemon d(dir);
    ASSERT_TRUE(d.start({"--demo"}));
    // The log is read once, right after start() returns, so these start-up lines must already be
    // in the file by the time the PORT line is printed.
    const std::string log = d.log();
    EXPECT_TRUE(contains(log, std::string("info: velquor34d ") + VELQUOR34_VERSION_STRING + " starting")) << log;
    EXPECT_TRUE(contains(log, "listening on 127.0.0.1:" + std::to_string(d.port))) << log;
    // Log lines carry the daemon's process id in brackets after its name.
    EXPECT_TRUE(contains(log, "velquor34d[" + std::to_string(d.pid()) + "]")) << log;

    uint16_t mine = 0;
    int fd = connect_to(d.port, &mine);
    ASSERT_GE(fd, 0);
    // The daemon names each peer by address and port, so the client's own port picks out the lines
    // about this connection.
    const std::string peer = "127.0.0.1:" + std::to_string(mine);
    EXPECT_TRUE(d.wait_for_log("connection from " + peer)) << d.log();
    close(fd);
    EXPECT_TRUE(d.wait_for_log("connection closed: " + peer)) << d.log();

    // SIGTERM must lead to exit status 0, after which the stop messages are checked.
    EXPECT_EQ(d.stop(SIGTERM), 0);
    EXPECT_TRUE(contains(d.log(), "stopping (SIGTERM)")) << d.log();
    EXPECT_TRUE(contains(d.log(), "info: stopped")) << d.log();
}

TEST_F(Velquor34d, LogsRefusedAndMalformedRequests) {
    Daemon d(dir);
    // --refuse 303 makes the daemon answer procedure 303 with accept status 3, the same as an
    // unknown procedure.
    ASSERT_TRUE(d.start({"--demo", "--refuse", "303"}));
    int fd = connect_to(d.port);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(call(fd, 9999, ""), 3);  // no such procedure
    EXPECT_TRUE(d.wait_for_log("warning: refused procedure 9999 (version 1) from 127.0.0.1:")) << d.log();
    EXPECT_EQ(call(fd, 303, ""), 3);
    EXPECT_TRUE(d.wait_for_log("refused procedure 303 (version 1) from 127.0.0.1:")) << d.log();
    // A refusal caused by the option is logged with a reason naming it.
    EXPECT_TRUE(contains(d.log(), "refused by --refuse")) << d.log();
    // GetNetWorkRoundTripTime without its arguments.
    EXPECT_EQ(call(fd, 295, ""), 4);
    EXPECT_TRUE(d.wait_for_log("warning: malformed arguments of procedure 295")) << d.log();
    close(fd);

    // --log-level error keeps warnings out.
    Daemon quiet(dir);
    // At level error even the start-up info lines are kept out, so the log below must be empty.
    ASSERT_TRUE(quiet.start({"--demo", "--log-level", "error"}));
    fd = connect_to(quiet.port);
    EXPECT_EQ(call(fd, 9999, ""), 3);
    close(fd);
    EXPECT_EQ(quiet.stop(), 0);
    EXPECT_EQ(quiet.log(), "");
}

TEST_F(Velquor34d, ListensOnLoopbackUnlessToldOtherwise) {
    struct Case {
        std::vector<std::string> args;
        std::string address;  // as /proc/net/tcp writes it
    };
    // Each case pairs arguments with the address expected in the listening socket's entry.
    const Case cases[] = {
        {{"--demo"}, "0100007F"},
        {{"--demo", "--loopback"}, "0100007F"},
        {{"--demo", "--listen", "0.0.0.0"}, "00000000"},
        {{"--demo", "--listen", "127.0.0.2"}, "0200007F"},
    };
    for (const auto& c : cases) {
        Daemon d(dir);
        ASSERT_TRUE(d.start(c.args)) << c.args.back();
        EXPECT_EQ(listen_address(d.port), c.address) << c.args.back();
        if (c.address == "00000000") {
            EXPECT_TRUE(contains(d.log(), "warning: reachable from other hosts")) << d.log();
        }
        EXPECT_EQ(d.stop(), 0);
    }
}

TEST_F(Velquor34d, DatabaseFileErrorsGiveTheSystemsReason) {
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {dir.path, "Is a directory"},
        {dir.path + "/missing.db", "No such file or directory"},
    };
    for (const auto& c : cases) {
        // run() waits for the exit, so the daemon must give up before listening. An empty stdout
        // shows that no PORT line was printed.
        ProgramResult r = run({"--db", c.path, "--port", "0"});
        // File errors exit with 1, apart from usage errors, which exit with 2.
        EXPECT_EQ(r.code, 1) << c.path;
        EXPECT_TRUE(contains(r.err, "error: cannot read the database file " + c.path + ": " + c.reason)) << r.err;
        EXPECT_EQ(r.out, "") << "it must not listen";
    }
}

TEST_F(Velquor34d, HangUpIsIgnored) {
    Daemon d(dir);
    ASSERT_TRUE(d.start({"--demo"}));
    // After SIGHUP and a 200 ms grace period, the process must still be alive and answering.
    kill(d.pid(), SIGHUP);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(d.running());
    int fd = connect_to(d.port);
    ASSERT_GE(fd, 0);
    // Procedure 0 is the ONC RPC null procedure. Accept status 0 means success.
    EXPECT_EQ(call(fd, 0, ""), 0);  // the null procedure still answers
    close(fd);
    EXPECT_EQ(d.stop(SIGTERM), 0);
}

}  // namespace
}  // namespace vq34test
