// Starting and stopping velquor34d (and rpcbind) for integration tests.
#include "server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

// Starts a server binary as a child with its standard output on a pipe, and takes its port from
// the first line the server writes, of the form PORT n; without a --port or --portmap option,
// --port 0 is added. stop() wakes a paused server, sends SIGTERM, kills it once the grace time is
// over, and removes any record file start_recording created. PortmapperGuard makes sure something
// accepts TCP connections on loopback port 111, starting rpcbind only when nothing does, and stops
// the rpcbind it started.
extern char** environ;

namespace vq34test {
namespace {

using Clock = std::chrono::steady_clock;

// Returns the child's pid, or -1 if posix_spawn fails; the environment is inherited, and
// stdout_fd, when not negative, becomes the child's standard output.
pid_t spawn(const std::vector<std::string>& argv, int stdout_fd) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (stdout_fd >= 0) posix_spawn_file_actions_adddup2(&fa, stdout_fd, 1);
    // The child starts with default signal handling and an empty mask.
    posix_spawnattr_t at;
    posix_spawnattr_init(&at);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&at, &none);
    posix_spawnattr_setsigdefault(&at, &all);
    posix_spawnattr_setflags(&at, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, args[0], &fa, &at, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&at);
    return rc == 0 ? pid : -1;
}

// Waits for a child to end within ms; returns its wait status or -1.
bool wait_child(pid_t pid, int ms, int* status) {
    // True once the child is reaped, with its status in *status; false on timeout or a waitpid
    // error, leaving the child to the caller.
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        pid_t r = waitpid(pid, status, WNOHANG);
        if (r == pid) return true;
        if (r < 0) return false;
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// With the pid, this counter keeps the record paths of one test process distinct.
int g_record_seq = 0;

}  // namespace

bool tcp_port_open(uint16_t port) {
    // A successful connect on the loopback is the only check; SOCK_CLOEXEC keeps the socket out of
    // spawned children.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

bool ServerProcess::start(const std::vector<std::string>& options, int timeout_ms, const std::string& binary) {
    // Calling start again replaces a running server.
    stop();
    std::vector<std::string> argv{binary};
    bool has_port = false;
    for (const auto& o : options) {
        if (o == "--port" || o == "--portmap") has_port = true;
        argv.push_back(o);
    }
    if (!has_port) {
        argv.push_back("--port");
        argv.push_back("0");
    }
    int p[2];
    // Both pipe ends are close-on-exec; dup2 onto fd 1 gives the child a copy without that flag,
    // so only its standard output stays open in the server.
    if (pipe2(p, O_CLOEXEC) != 0) return false;
    pid_ = spawn(argv, p[1]);
    // Closing the parent's copy of the write end lets read return 0 once the server exits, ending
    // the wait early.
    close(p[1]);
    if (pid_ <= 0) {
        close(p[0]);
        pid_ = -1;
        return false;
    }
    std::string got;
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    port = 0;
    // Only the first line is parsed; if it is not PORT with a value in 1..65535, port stays 0 and
    // the server is killed.
    while (port == 0) {
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
        if (left <= 0) break;
        pollfd pf{p[0], POLLIN, 0};
        if (poll(&pf, 1, left) <= 0) break;
        char buf[128];
        ssize_t n = read(p[0], buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, size_t(n));
        size_t nl = got.find('\n');
        if (nl != std::string::npos) {
            unsigned v = 0;
            if (std::sscanf(got.c_str(), "PORT %u", &v) == 1 && v > 0 && v < 65536) port = uint16_t(v);
            break;
        }
    }
    close(p[0]);
    if (port == 0) {
        kill_now();
        return false;
    }
    return true;
}

bool ServerProcess::start_recording(const std::vector<std::string>& options, int timeout_ms) {
    char path[256];
    // unlink removes a file left by an earlier process with the same pid.
    std::snprintf(path, sizeof path, "/tmp/vq34d_record_%d_%d.txt", int(getpid()), ++g_record_seq);
    unlink(path);
    record_path = path;
    // own_record_ makes stop() delete the file, so record_lines() must be called before stop().
    own_record_ = true;
    std::vector<std::string> o = options;
    o.push_back("--record");
    o.push_back(record_path);
    return start(o, timeout_ms);
}

int ServerProcess::stop(int grace_ms) {
    int result = -1;
    if (pid_ > 0) {
        // SIGCONT comes first because a server stopped by pause() cannot act on SIGTERM.
        kill(pid_, SIGCONT);
        kill(pid_, SIGTERM);
        int st = 0;
        if (wait_child(pid_, grace_ms, &st)) {
            // Only an exit within grace_ms yields a status; a signal, a timeout or no running
            // server gives -1.
            result = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        } else {
            kill(pid_, SIGKILL);
            waitpid(pid_, &st, 0);
        }
        pid_ = -1;
    }
    if (own_record_ && !record_path.empty()) {
        unlink(record_path.c_str());
        own_record_ = false;
    }
    return result;
}

void ServerProcess::kill_now() {
    // Unlike stop(), this leaves the record file in place.
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int st = 0;
    waitpid(pid_, &st, 0);
    pid_ = -1;
}

void ServerProcess::pause() {
    if (pid_ > 0) kill(pid_, SIGSTOP);
}
void ServerProcess::resume() {
    if (pid_ > 0) kill(pid_, SIGCONT);
}

// Each line becomes its whitespace-separated words; a blank line gives an empty entry and a
// missing file gives no lines.
std::vector<std::vector<std::string>> ServerProcess::record_lines() const {
    std::vector<std::vector<std::string>> out;
    std::ifstream in(record_path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ws(line);
        std::vector<std::string> words;
        std::string w;
        while (ws >> w) words.push_back(w);
        out.push_back(std::move(words));
    }
    return out;
}

PortmapperGuard::~PortmapperGuard() {
    // Sends SIGTERM, then SIGKILL if rpcbind has not ended within 3 s.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int st = 0;
        if (!wait_child(pid_, 3000, &st)) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &st, 0);
        }
    }
}

bool PortmapperGuard::ensure(int timeout_ms) {
    // Nothing is started when port 111 already accepts a connection.
    if (tcp_port_open(111)) return true;
    for (const char* bin : {"/usr/sbin/rpcbind", "/sbin/rpcbind"}) {
        if (access(bin, X_OK) != 0) continue;
        // Only the first executable of the two paths is spawned.
        pid_ = spawn({bin, "-f", "-w"}, -1);
        break;
    }
    if (pid_ <= 0) return false;
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (Clock::now() < end) {
        if (tcp_port_open(111)) return true;
        int st = 0;
        // If rpcbind exits before the port opens, pid_ is cleared so the destructor does not
        // signal a reaped pid.
        if (waitpid(pid_, &st, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // On timeout pid_ is kept, so the destructor still stops the process.
    return false;
}

}  // namespace vq34test
