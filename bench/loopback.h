// Shared pieces of the network benchmarks: velquor34d as a child process, and
// the raw loopback ping-pong that is the physical floor of one remote call.
#pragma once

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

namespace vq34bench {

// Placement (VQ34_BENCH_PLACEMENT): "same" puts client, server and echo on
// CPU 0; anything else puts the client on CPU 0 and the server or echo on CPU 1.
inline bool same_cpu() {
    const char* p = std::getenv("VQ34_BENCH_PLACEMENT");
    return p && std::strcmp(p, "same") == 0;
}
inline void pin(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
}
inline int server_cpu() { return same_cpu() ? 0 : 1; }

inline std::string server_path() {
    if (const char* p = std::getenv("VQ34D_PATH"); p && *p) return p;
    return VQ34_BINARY_DIR "/server/velquor34d";
}

// velquor34d on an ephemeral loopback port with the given extra options;
// stopped when the object dies. port stays 0 when it did not start.
struct ServerChild {
    pid_t pid = -1;
    int port = 0;
    explicit ServerChild(std::initializer_list<const char*> extra = {}) {
        int out[2];
        if (pipe(out) != 0) return;
        std::string path = server_path();
        std::vector<const char*> argv{path.c_str()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        for (const char* a : {"--port", "0", "--loopback"}) argv.push_back(a);
        argv.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            pin(server_cpu());
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            execv(path.c_str(), const_cast<char* const*>(argv.data()));
            _exit(127);
        }
        close(out[1]);
        FILE* f = fdopen(out[0], "r");
        char line[64];
        if (f && fgets(line, sizeof line, f)) std::sscanf(line, "PORT %d", &port);
        if (f) fclose(f);
    }
    ~ServerChild() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    ServerChild(const ServerChild&) = delete;
    ServerChild& operator=(const ServerChild&) = delete;
};

// A database file of `records` records B0, B1, ... (ids 100 and up) of one
// definition whose VALUE field is a double with history; its path, or ""
// when it cannot be written. The caller removes it.
inline std::string write_bench_db(int records) {
    char path[] = "/tmp/vq34_bench_db_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return "";
    std::string text = "definition BenchDef id=10\n    field VALUE double history\nend\n";
    for (int i = 0; i < records; ++i)
        text += "record B" + std::to_string(i) + " BenchDef id=" + std::to_string(100 + i) + "\nend\n";
    bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    return ok ? path : "";
}

inline bool full_io(int fd, void* buf, size_t n, bool write_side) {
    char* p = static_cast<char*>(buf);
    while (n > 0) {
        ssize_t k = write_side ? send(fd, p, n, MSG_NOSIGNAL) : recv(fd, p, n, 0);
        if (k <= 0) return false;
        p += k;
        n -= size_t(k);
    }
    return true;
}

inline void echo_loop(int lst, size_t req_bytes, size_t rep_bytes) {
    pin(server_cpu());
    int fd = accept(lst, nullptr, nullptr);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::vector<char> req(req_bytes), rep(rep_bytes);
    while (full_io(fd, req.data(), req.size(), false) && full_io(fd, rep.data(), rep.size(), true)) {
    }
    close(fd);
}

// One request of req_bytes and one reply of rep_bytes per iteration over a
// loopback TCP connection, to an echo placed like the server. With
// separate_process the echo is a child process, as velquor34d is (a switch
// between processes costs more than one between threads of one process, so
// that is the fair floor for the library's calls); otherwise a thread.
inline void ping_pong(benchmark::State& state, size_t req_bytes, size_t rep_bytes, bool separate_process) {
    pin(0);
    int lst = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(lst, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(lst, 1) != 0 ||
        getsockname(lst, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        close(lst);
        return state.SkipWithError("no listener");
    }
    std::thread echo;
    pid_t child = -1;
    if (separate_process) {
        child = fork();
        if (child == 0) {
            echo_loop(lst, req_bytes, rep_bytes);
            _exit(0);
        }
    } else {
        echo = std::thread(echo_loop, lst, req_bytes, rep_bytes);
    }
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) state.SkipWithError("cannot connect");
    std::vector<char> req(req_bytes), rep(rep_bytes);
    for (auto _ : state) {
        if (!full_io(fd, req.data(), req.size(), true) || !full_io(fd, rep.data(), rep.size(), false)) {
            state.SkipWithError("ping-pong failed");
            break;
        }
    }
    close(fd);
    if (echo.joinable()) echo.join();
    if (child > 0) waitpid(child, nullptr, 0);
    close(lst);
}

}  // namespace vq34bench
