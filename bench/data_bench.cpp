// Field value reads through the library against velquor34d (demonstration
// plant) next to the raw loopback ping-pong floor of similar message sizes:
//   RDBVALS of 1 and of 10 fields, MRDBVALS of 1,000 pairs.
// Placement (VQ34_BENCH_PLACEMENT): "same" puts the client, the server and
// the echo thread on CPU 0; "cross" (default) the client on CPU 0 and the
// server side on CPU 1.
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
#include <string>
#include <thread>
#include <vector>

#include "velquor34_api.h"

namespace {

bool same_cpu() {
    const char* p = std::getenv("VQ34_BENCH_PLACEMENT");
    return p && std::strcmp(p, "same") == 0;
}
void pin(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
}
int server_cpu() { return same_cpu() ? 0 : 1; }

std::string server_path() {
    if (const char* p = std::getenv("VQ34D_PATH"); p && *p) return p;
    return VQ34_BINARY_DIR "/server/velquor34d";
}

// One velquor34d with the demonstration plant, connected, for the whole run.
struct Connection {
    pid_t pid = -1;
    int port = 0;
    bool ok = false;
    int32_t level = 0;
    int32_t ft[10] = {};
    Connection() {
        pin(0);
        int out[2];
        if (pipe(out) != 0) return;
        pid = fork();
        if (pid == 0) {
            pin(server_cpu());
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            std::string path = server_path();
            execl(path.c_str(), path.c_str(), "--demo", "--port", "0", "--loopback", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        FILE* f = fdopen(out[0], "r");
        char line[64];
        if (f && fgets(line, sizeof line, f)) std::sscanf(line, "PORT %d", &port);
        if (f) fclose(f);
        if (port <= 0 || !DaInitialize(0)) return;
        ERRBLOCK eb{};
        std::string cfg = "127.0.0.1 1 /PORT=" + std::to_string(port);
        if (DaAddServer(cfg.c_str(), &eb) <= 0) return;
        const char* fields[10] = {"IP_VALUE",  "IP_HIGH_LIMIT", "IP_LOW_LIMIT", "IP_QUALITY",    "IP_ENG_UNITS",
                                  "IP_VALUE_TIME", "IP_VALUE",  "IP_HIGH_LIMIT", "IP_LOW_LIMIT", "IP_QUALITY"};
        for (int i = 0; i < 10; ++i) {
            std::string text = std::string("TK101_LEVEL ") + fields[i];
            DECODRAF(text.c_str(), int16_t(text.size()), &level, &ft[i], &eb);
            if (eb.code != 0) return;
        }
        ok = true;
    }
    ~Connection() {
        DaShutdown();
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

Connection& conn() {
    static Connection c;
    return c;
}

void BM_RDBVALS_1(benchmark::State& state) {
    Connection& c = conn();
    if (!c.ok) return state.SkipWithError("velquor34d not available");
    int16_t type = DA_DT_DOUBLE, done = 0;
    double v = 0;
    ERRBLOCK eb{};
    for (auto _ : state) {
        RDBVALS(c.level, 1, c.ft, &type, &v, &done, &eb);
        if (eb.code != 0) return state.SkipWithError("RDBVALS failed");
    }
}
BENCHMARK(BM_RDBVALS_1)->UseRealTime();

void BM_RDBVALS_10(benchmark::State& state) {
    Connection& c = conn();
    if (!c.ok) return state.SkipWithError("velquor34d not available");
    int16_t types[10] = {DA_DT_DOUBLE, DA_DT_DOUBLE, DA_DT_DOUBLE, DA_DT_INT16, 12,
                         DA_DT_XTS,    DA_DT_FLOAT,  DA_DT_FLOAT,  DA_DT_FLOAT, DA_DT_INT32};
    alignas(8) unsigned char buf[128];
    int16_t done = 0;
    ERRBLOCK eb{};
    for (auto _ : state) {
        RDBVALS(c.level, 10, c.ft, types, buf, &done, &eb);
        if (eb.code != 0 || done != 10) return state.SkipWithError("RDBVALS failed");
    }
}
BENCHMARK(BM_RDBVALS_10)->UseRealTime();

void BM_MRDBVALS_1000(benchmark::State& state) {
    Connection& c = conn();
    if (!c.ok) return state.SkipWithError("velquor34d not available");
    std::vector<DA_RECID_PAIR> pairs(1000);
    std::vector<int16_t> types(1000, DA_DT_DOUBLE);
    for (size_t i = 0; i < pairs.size(); ++i) pairs[i] = DA_RECID_PAIR{c.level, c.ft[i % 3]};
    std::vector<double> values(1000);
    int16_t done = 0;
    ERRBLOCK eb{};
    for (auto _ : state) {
        MRDBVALS(1000, pairs.data(), types.data(), values.data(), &done, &eb);
        if (eb.code != 0 || done != 1000) return state.SkipWithError("MRDBVALS failed");
    }
}
BENCHMARK(BM_MRDBVALS_1000)->UseRealTime();

bool full_io(int fd, void* buf, size_t n, bool write_side) {
    char* p = static_cast<char*>(buf);
    while (n > 0) {
        ssize_t k = write_side ? send(fd, p, n, MSG_NOSIGNAL) : recv(fd, p, n, 0);
        if (k <= 0) return false;
        p += k;
        n -= size_t(k);
    }
    return true;
}

// The floor: one request and one reply of RDBVALS (10 fields) sizes over a
// loopback TCP connection to an echo placed like the server. Third argument:
// 0 the echo is a thread of this process, 1 a separate process (as
// velquor34d is: a switch between processes costs more than one between
// threads of one process, so this is the fair floor for the library's calls).
void echo_loop(int lst, size_t req_bytes, size_t rep_bytes) {
    pin(server_cpu());
    int fd = accept(lst, nullptr, nullptr);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::vector<char> req(req_bytes), rep(rep_bytes);
    while (full_io(fd, req.data(), req.size(), false) && full_io(fd, rep.data(), rep.size(), true)) {
    }
    close(fd);
}

void BM_RawLoopbackPingPong(benchmark::State& state) {
    const size_t req_bytes = size_t(state.range(0)), rep_bytes = size_t(state.range(1));
    const bool separate_process = state.range(2) != 0;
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
// RDBVALS (10 fields) is about 240 bytes out and 190 back on the wire.
BENCHMARK(BM_RawLoopbackPingPong)->Args({240, 190, 0})->Args({240, 190, 1})->UseRealTime();

}  // namespace
