// The round trip through the library (GetNetWorkRoundTripTime against a
// velquor34d it starts) next to a raw TCP ping-pong of the same sizes on
// loopback: the ratio of the two is the library's and the RPC runtime's
// overhead over the physical floor.
//
//   request: 56 bytes (record mark, call header with null credentials,
//            leading word, optional tick count)
//   reply:   40 bytes (record mark, accepted-reply header, status, optional tick)
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "velquor34_api.h"

namespace {

constexpr size_t kRequestBytes = 56;
constexpr size_t kReplyBytes = 40;

std::string server_path() {
    if (const char* p = std::getenv("VQ34D_PATH"); p && *p) return p;
    return VQ34_BINARY_DIR "/server/velquor34d";
}

// velquor34d on an ephemeral loopback port; stopped when the object dies.
struct Server {
    pid_t pid = -1;
    int port = 0;
    Server() {
        int out[2];
        if (pipe(out) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            std::string path = server_path();
            execl(path.c_str(), path.c_str(), "--port", "0", "--loopback", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        FILE* f = fdopen(out[0], "r");
        char line[64];
        if (f && fgets(line, sizeof line, f)) std::sscanf(line, "PORT %d", &port);
        if (f) fclose(f);
    }
    ~Server() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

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

void BM_GetNetWorkRoundTripTime(benchmark::State& state) {
    Server srv;
    if (srv.port <= 0) {
        state.SkipWithError("velquor34d did not start");
        return;
    }
    DaInitialize(0);
    ERRBLOCK eb{};
    std::string line = "127.0.0.1 1 /PORT=" + std::to_string(srv.port);
    if (DaAddServer(line.c_str(), &eb) <= 0) {
        state.SkipWithError("cannot connect");
        DaShutdown();
        return;
    }
    uint32_t ms = 0;
    for (auto _ : state) {
        if (GetNetWorkRoundTripTime(&ms) != 0) {
            state.SkipWithError("call failed");
            break;
        }
    }
    DaShutdown();
}
BENCHMARK(BM_GetNetWorkRoundTripTime)->UseRealTime();

void BM_RawTcpPingPong(benchmark::State& state) {
    int lst = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(lst, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(lst, 1) != 0 ||
        getsockname(lst, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        state.SkipWithError("no listener");
        close(lst);
        return;
    }
    std::thread echo([lst] {
        int fd = accept(lst, nullptr, nullptr);
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        char req[kRequestBytes], rep[kReplyBytes] = {};
        while (full_io(fd, req, sizeof req, false) && full_io(fd, rep, sizeof rep, true)) {
        }
        close(fd);
    });
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) state.SkipWithError("cannot connect");
    char req[kRequestBytes] = {}, rep[kReplyBytes];
    for (auto _ : state) {
        if (!full_io(fd, req, sizeof req, true) || !full_io(fd, rep, sizeof rep, false)) {
            state.SkipWithError("ping-pong failed");
            break;
        }
    }
    close(fd);
    echo.join();
    close(lst);
}
BENCHMARK(BM_RawTcpPingPong)->UseRealTime();

}  // namespace
