// An RpcService against hostile and idle peers: oversized requests, idle
// connections, the connection limit and a process out of descriptors; and
// velquor34d's options for these limits.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "proto/procedures.h"
#include "rpc/runtime.h"
#include "server_process.h"
#include "proto/handshake.h"
#include "test_support.h"

using namespace vq34;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t kProg = 0x2000009b;

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

long peak_rss_kb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}
void reset_peak_rss() {
    int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    ssize_t w = ::write(fd, "5", 1);
    (void)w;
    ::close(fd);
}

std::string words(std::initializer_list<uint32_t> ws) {
    std::string s;
    for (uint32_t w : ws) {
        uint32_t n = htonl(w);
        s.append(reinterpret_cast<const char*>(&n), 4);
    }
    return s;
}

// A call of procedure 1 with argument `v`, padded to `size` record bytes,
// as one record.
std::string call_record(uint32_t xid, int32_t v, size_t size = 44) {
    std::string body = words({xid, 0, 2, kProg, 1, 1, 0, 0, 0, 0, uint32_t(v)});
    body.resize(std::max(size, body.size()), '\0');
    return words({0x80000000u | uint32_t(body.size())}) + body;
}

// Procedure 1 doubles a long; others are unknown.
void echo_dispatch(svc_req* rq, SVCXPRT* xprt, void*) {
    if (rq->rq_proc != 1) {
        svcerr_noproc(xprt);
        return;
    }
    int32_t v = 0;
    if (!svc_getargs(xprt, reinterpret_cast<xdrproc_t>(xdr_int32_t), reinterpret_cast<caddr_t>(&v))) {
        svcerr_decode(xprt);
        return;
    }
    int32_t out = v * 2;
    svc_sendreply(xprt, reinterpret_cast<xdrproc_t>(xdr_int32_t), reinterpret_cast<caddr_t>(&out));
}

// A service on its own thread whose log lines are kept.
struct Service {
    RpcService* s = nullptr;
    std::mutex m;
    std::vector<std::string> lines;

    explicit Service(RpcServiceOptions o) {
        o.program = kProg;
        o.loopback_only = true;
        o.log = [](void* ctx, const char* line) {
            auto* self = static_cast<Service*>(ctx);
            std::lock_guard<std::mutex> g(self->m);
            self->lines.emplace_back(line);
        };
        o.log_ctx = this;
        s = rpc_service_open(o, echo_dispatch, nullptr);
        if (s != nullptr && !rpc_service_start(s)) {
            rpc_service_close(s);
            s = nullptr;
        }
    }
    ~Service() { rpc_service_close(s); }
    uint16_t port() const { return rpc_service_port(s); }
    // Log lines containing `text`.
    int count(const std::string& text) {
        std::lock_guard<std::mutex> g(m);
        int n = 0;
        for (const auto& l : lines) n += l.find(text) != std::string::npos;
        return n;
    }
};

int raw_connect(uint16_t port, int sndbuf = 0) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (sndbuf > 0) setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Waits up to `ms` for the peer to end the connection (end of stream or
// reset); what it may have sent before is skipped.
bool ended_within(int fd, int ms) {
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, std::max(left, 0)) <= 0) return false;
        char buf[4096];
        ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
    }
}

// Sends the whole of `data`; false when the connection fails.
bool send_all(int fd, const std::string& data) {
    size_t off = 0;
    while (off < data.size()) {
        ssize_t n = ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
        if (n <= 0) return false;
        off += size_t(n);
    }
    return true;
}

int call_int(RpcClient* c, int32_t in, int32_t* out, RpcTimeout t = {5, 0}) {
    return rpc_call(c, 1, reinterpret_cast<RpcCoder>(xdr_int32_t), &in, reinterpret_cast<RpcCoder>(xdr_int32_t), out,
                    t);
}

}  // namespace

// A request larger than the cap closes its connection as soon as its
// fragments announce it, and the service never buffers more than the cap; a
// request of exactly the cap is served.
TEST(ServiceLimits, OversizedRequestsCloseTheConnectionUnbuffered) {
    RpcServiceOptions o;
    o.max_request = 1 << 20;
    Service svc(o);
    ASSERT_NE(svc.s, nullptr);
    struct Case {
        const char* name;
        std::string first;  // then 64 KiB chunks of `more`
        std::string more;
    };
    std::string frags;
    for (int i = 0; i < 16; ++i) frags += words({4096}) + std::string(4096, 'f');
    const Case cases[] = {
        {"1 GiB announced", words({0x80000000u | 0x40000000u}) + call_record(1, 1).substr(4), std::string(65536, 'a')},
        {"endless fragments", "", frags},
    };
    Clock::time_point first_refusal{};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        int fd = raw_connect(svc.port(), 65536);
        ASSERT_GE(fd, 0);
        timeval tv{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        reset_peak_rss();
        const long rss0 = peak_rss_kb();
        // Up to 256 MiB: the service ends the connection long before.
        size_t sent = k.first.size();
        bool ok = send_all(fd, k.first);
        while (ok && sent < (size_t(256) << 20)) {
            ok = send_all(fd, k.more);
            sent += k.more.size();
        }
        EXPECT_FALSE(ok) << "sent " << sent;
        EXPECT_TRUE(ended_within(fd, 5000));
        EXPECT_LT(peak_rss_kb() - rss0, 16 * 1024) << "kB";
        // Logged, one line a second at most.
        if (first_refusal == Clock::time_point{}) first_refusal = Clock::now();
        const int lines = svc.count("larger than 1048576 bytes");
        EXPECT_TRUE(lines == 1 || (lines == 2 && ms_since(first_refusal) >= 900)) << lines;
        ::close(fd);
    }
    // A request of exactly the cap is served (and so is a small one after it).
    int fd = raw_connect(svc.port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(send_all(fd, call_record(7, 21, 1 << 20) + call_record(8, 5)));
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string replies(64, '\0');
    size_t got = 0;
    for (ssize_t n; got < replies.size() && (n = ::recv(fd, replies.data() + got, replies.size() - got, 0)) > 0;) {
        got += size_t(n);
    }
    ASSERT_EQ(got, replies.size());
    EXPECT_EQ(replies.substr(0, 8), words({0x80000000u | 28, 7}));
    EXPECT_EQ(replies.substr(28, 4), words({42}));
    EXPECT_EQ(replies.substr(32, 8), words({0x80000000u | 28, 8}));
    EXPECT_EQ(replies.substr(60, 4), words({10}));
    ::close(fd);
}

// Connections that send nothing (or stop halfway through a request) are
// closed after the idle time-out; one that keeps calling is not.
TEST(ServiceLimits, IdleConnectionsAreClosed) {
    RpcServiceOptions o;
    o.idle_timeout_ms = 400;
    Service svc(o);
    ASSERT_NE(svc.s, nullptr);
    RpcClient* busy = rpc_client_create("127.0.0.1", svc.port(), kProg, 1, {5, 0});
    ASSERT_NE(busy, nullptr);
    std::atomic<int> answered{0};
    std::atomic<bool> done{false};
    std::thread caller([&] {
        for (int32_t i = 0; !done; ++i) {
            int32_t out = 0;
            if (call_int(busy, i, &out) == 0 && out == 2 * i) answered.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    const auto t0 = Clock::now();
    int quiet = raw_connect(svc.port());
    int half = raw_connect(svc.port());
    ASSERT_GE(quiet, 0);
    ASSERT_GE(half, 0);
    ASSERT_TRUE(send_all(half, call_record(1, 1).substr(0, 14)));
    EXPECT_TRUE(ended_within(quiet, 3000));
    const double quiet_ms = ms_since(t0);
    EXPECT_TRUE(ended_within(half, 3000));
    EXPECT_GE(quiet_ms, 380.0);
    EXPECT_LT(quiet_ms, 1000.0);
    // The busy client outlived the time-out several times over.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    done = true;
    caller.join();
    EXPECT_GE(answered.load(), 8);
    int32_t out = 0;
    EXPECT_EQ(call_int(busy, 4, &out), 0);
    EXPECT_EQ(rpc_service_connections(svc.s), 1);
    rpc_client_destroy(busy);
    ::close(quiet);
    ::close(half);
}

// At the connection limit newcomers are closed at once (one log line per
// time the limit is reached) while the connected clients are still answered.
TEST(ServiceLimits, ConnectionLimitClosesNewcomersAndKeepsServing) {
    RpcServiceOptions o;
    o.max_connections = 4;
    Service svc(o);
    ASSERT_NE(svc.s, nullptr);
    EXPECT_EQ(rpc_service_max_connections(svc.s), 4);
    RpcClient* c = rpc_client_create("127.0.0.1", svc.port(), kProg, 1, {5, 0});
    ASSERT_NE(c, nullptr);
    int32_t out = 0;
    ASSERT_EQ(call_int(c, 1, &out), 0);
    std::vector<int> raw;
    for (int i = 0; i < 10; ++i) {
        raw.push_back(raw_connect(svc.port()));
        ASSERT_GE(raw.back(), 0);
    }
    int ended = 0;
    std::vector<int> open;
    for (int fd : raw) {
        if (ended_within(fd, 300)) {
            ++ended;
            ::close(fd);
        } else {
            open.push_back(fd);
        }
    }
    EXPECT_EQ(ended, 7);
    ASSERT_EQ(open.size(), 3u);
    EXPECT_EQ(svc.count("connection limit (4) reached"), 1);
    auto t0 = Clock::now();
    for (int i = 0; i < 20; ++i) ASSERT_EQ(call_int(c, i, &out), 0);
    EXPECT_LT(ms_since(t0), 1000.0);
    // Room again: a new client is served; at the limit again: logged again.
    ::close(open.back());
    open.pop_back();
    for (int i = 0; i < 100 && rpc_service_connections(svc.s) > 3; ++i) usleep(10000);
    RpcClient* d = rpc_client_create("127.0.0.1", svc.port(), kProg, 1, {5, 0});
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(call_int(d, 5, &out), 0);
    EXPECT_EQ(out, 10);
    int late = raw_connect(svc.port());
    EXPECT_TRUE(ended_within(late, 3000));
    EXPECT_EQ(svc.count("connection limit (4) reached"), 2);
    ::close(late);
    for (int fd : open) ::close(fd);
    rpc_client_destroy(d);
    rpc_client_destroy(c);
}

namespace {
// Clock ticks of CPU time a process has used (user + system).
long cpu_ticks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t p = all.rfind(')');
    if (p == std::string::npos) return -1;
    std::istringstream rest(all.substr(p + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::atol(field.c_str());
        if (i == 15) stime = std::atol(field.c_str());
    }
    return utime + stime;
}

}  // namespace

// A service out of descriptors (its open-file limit lowered, in a child
// process) neither spins nor stalls: connected clients are answered at
// once, the failure is logged once, and accepting resumes when descriptors
// are free again.
TEST(ServiceLimits, AcceptOutOfDescriptorsKeepsServing) {
    vq34test::TempDir dir;
    const std::string err_path = dir.path + "/stderr";
    int port_pipe[2];
    ASSERT_EQ(::pipe2(port_pipe, O_CLOEXEC), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int e = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (e < 0 || ::dup2(e, 2) < 0 || ::dup2(port_pipe[1], 3) < 0) _exit(3);
        ::close_range(4, ~0u, 0);  // descriptors 0..3 only
        // Room for the listener, its wake-up pipe and three connections.
        const rlim_t files = 4 + 3 + 3;
        rlimit rl{files, files};
        if (setrlimit(RLIMIT_NOFILE, &rl) != 0) _exit(4);
        RpcServiceOptions o;
        o.program = kProg;
        o.loopback_only = true;
        o.max_connections = 100;  // beyond the descriptors: accept itself fails
        RpcService* s = rpc_service_open(o, echo_dispatch, nullptr);
        if (s == nullptr) _exit(5);
        uint16_t port = rpc_service_port(s);
        if (::write(3, &port, sizeof port) != ssize_t(sizeof port)) _exit(6);
        ::close(3);
        rpc_service_run(s);
        _exit(0);
    }
    ::close(port_pipe[1]);
    uint16_t port = 0;
    pollfd p{port_pipe[0], POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1);
    ASSERT_EQ(::read(port_pipe[0], &port, sizeof port), ssize_t(sizeof port));
    ::close(port_pipe[0]);
    struct Reap {
        pid_t pid;
        ~Reap() {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } reap{child};

    RpcClient* c = rpc_client_create("127.0.0.1", port, kProg, 1, {5, 0});
    ASSERT_NE(c, nullptr);
    int32_t out = 0;
    ASSERT_EQ(call_int(c, 1, &out), 0);
    std::vector<int> raw;
    for (int i = 0; i < 12; ++i) {
        raw.push_back(raw_connect(port));
        ASSERT_GE(raw.back(), 0);  // completed by the kernel, queued for accept
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long ticks0 = cpu_ticks(child);
    auto t0 = Clock::now();
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(call_int(c, i, &out, {2, 0}), 0) << i;
        EXPECT_EQ(out, 2 * i);
    }
    EXPECT_LT(ms_since(t0), 500.0);  // not held up by the failing listener
    std::this_thread::sleep_for(std::chrono::milliseconds(1000) - (Clock::now() - t0));
    const long ticks = cpu_ticks(child) - ticks0;
    EXPECT_LT(ticks, sysconf(_SC_CLK_TCK) * 3 / 10) << "CPU ticks in one second";  // no busy loop
    const std::string log = vq34test::read_file(err_path);
    const std::string said = "cannot accept connections (Too many open files)";
    size_t lines = 0;
    for (size_t at = 0; (at = log.find(said, at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, 1u) << log;

    // Descriptors free again: the queued connections are taken and a new
    // client is served.
    for (int fd : raw) ::close(fd);
    RpcClient* d = rpc_client_create("127.0.0.1", port, kProg, 1, {5, 0});
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(call_int(d, 8, &out, {10, 0}), 0);
    EXPECT_EQ(out, 16);
    rpc_client_destroy(d);
    rpc_client_destroy(c);
}

// velquor34d takes the limits as options.
TEST(ServiceLimits, ServerOptionsSetTheLimits) {
    vq34test::ServerProcess srv;
    ASSERT_TRUE(srv.start({"--loopback", "--max-request", "4096", "--idle-timeout", "1", "--max-connections", "3"}));
    RpcClient* c = rpc_client_create("127.0.0.1", srv.port, kDatabaseProgram, 5, {5, 0});
    ASSERT_NE(c, nullptr);
    int quiet = raw_connect(srv.port);
    int big = raw_connect(srv.port);
    ASSERT_GE(quiet, 0);
    ASSERT_GE(big, 0);
    const auto t0 = Clock::now();
    int over = raw_connect(srv.port);  // the fourth
    EXPECT_TRUE(ended_within(over, 500));
    ASSERT_TRUE(send_all(big, words({0x80000000u | 8192})));  // over 4096 bytes
    EXPECT_TRUE(ended_within(big, 500));
    LeadArgs a;
    ServerVersionResult r;
    EXPECT_EQ(rpc_call(c, kProc_GetDAServerVersion, reinterpret_cast<RpcCoder>(xdr_LeadArgs), &a,
                       reinterpret_cast<RpcCoder>(xdr_ServerVersionResult), &r, {5, 0}),
              0);
    EXPECT_TRUE(ended_within(quiet, 3000));
    EXPECT_GE(ms_since(t0), 950.0);
    ::close(quiet);
    ::close(big);
    ::close(over);
    rpc_client_destroy(c);
}
