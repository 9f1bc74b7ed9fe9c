// The client call path against a scripted loopback peer that writes raw
// record-marked bytes: fragments, stale replies, every reply status, late
// replies and closed connections; and against hostile peers whose replies
// never end or announce more than the call may receive.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "raw_io.h"
#include "rpc/runtime.h"

using namespace vq34;
using vq34test::read_full;

namespace {

constexpr uint32_t kProg = 0x20000123;

std::string words(std::initializer_list<uint32_t> ws) {
    std::string s;
    for (uint32_t w : ws) {
        uint32_t n = htonl(w);
        s.append(reinterpret_cast<const char*>(&n), 4);
    }
    return s;
}

// A record of `payload` cut into fragments of the given sizes (the rest in a
// last fragment).
std::string record(const std::string& payload, std::vector<size_t> cuts = {}) {
    std::string out;
    size_t pos = 0;
    for (size_t c : cuts) {
        out += words({uint32_t(c)});
        out += payload.substr(pos, c);
        pos += c;
    }
    out += words({0x80000000u | uint32_t(payload.size() - pos)});
    out += payload.substr(pos);
    return out;
}

std::string accepted(uint32_t xid, uint32_t stat, const std::string& body = {}) {
    return words({xid, 1, 0, 0, 0, stat}) + body;
}

struct Request {
    uint32_t xid = 0;
    uint32_t proc = 0;
    std::string args;
};

// Answers each request with the bytes the script returns; the script
// returning "close" closes the connection.
class Peer {
public:
    using Script = std::function<std::string(const Request&)>;
    explicit Peer(Script script) : script_(std::move(script)) {
        lfd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(lfd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(lfd_, 4) != 0 ||
            getsockname(lfd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            return;
        }
        port = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~Peer() {
        ::shutdown(lfd_, SHUT_RDWR);
        if (cfd_ >= 0) ::shutdown(cfd_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        ::close(lfd_);
    }
    uint16_t port = 0;
    std::atomic<int> requests{0};

private:
    void serve() {
        int fd = ::accept4(lfd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        cfd_ = fd;
        for (;;) {
            std::string rec;
            bool last = false;
            while (!last) {
                char m[4];
                if (!read_full(fd, m, 4)) goto done;
                uint32_t mark;
                std::memcpy(&mark, m, 4);
                mark = ntohl(mark);
                last = (mark & 0x80000000u) != 0;
                std::string frag(mark & 0x7fffffffu, '\0');
                if (!read_full(fd, frag.data(), frag.size())) goto done;
                rec += frag;
            }
            if (rec.size() < 40) break;
            Request rq;
            uint32_t w[6];
            std::memcpy(w, rec.data(), sizeof w);
            rq.xid = ntohl(w[0]);
            rq.proc = ntohl(w[5]);
            rq.args = rec.substr(40);
            requests.fetch_add(1);
            std::string out = script_(rq);
            if (out == "close") break;
            if (::send(fd, out.data(), out.size(), MSG_NOSIGNAL) != ssize_t(out.size())) break;
        }
    done:
        ::close(fd);
    }
    Script script_;
    int lfd_ = -1;
    std::atomic<int> cfd_{-1};
    std::thread thread_;
};

int call_int(RpcClient* c, uint32_t proc, int32_t in, int32_t* out, RpcTimeout t = {5, 0}) {
    return rpc_call(c, proc, reinterpret_cast<RpcCoder>(xdr_int32_t), &in, reinterpret_cast<RpcCoder>(xdr_int32_t),
                    out, t);
}

struct Blob {
    char* ptr = nullptr;
    u_int len = 0;
};
bool_t xdr_blob(XDR* x, Blob* b) { return xdr_bytes(x, &b->ptr, &b->len, ~0u); }

int32_t arg_int(const Request& rq) {
    uint32_t v = 0;
    if (rq.args.size() >= 4) std::memcpy(&v, rq.args.data(), 4);
    return int32_t(ntohl(v));
}

}  // namespace

TEST(ClientCall, FragmentedRepliesAndStaleRepliesAreHandled) {
    Peer peer([](const Request& rq) {
        int32_t v = arg_int(rq);
        std::string reply = accepted(rq.xid, 0, words({uint32_t(v * 2)}));
        // A stale reply (another xid) first, then ours in fragments (one of
        // them empty; the xid itself cut in two on every other call), both
        // in one write.
        const std::vector<size_t> cuts = v % 2 ? std::vector<size_t>{5, 0, 11} : std::vector<size_t>{2, 0, 3, 11, 1};
        return record(accepted(rq.xid - 7, 0, words({99}))) + record(reply, cuts);
    });
    ASSERT_NE(peer.port, 0);
    RpcClient* c = rpc_client_create("127.0.0.1", peer.port, kProg, 1, {5, 0});
    ASSERT_NE(c, nullptr);
    for (int32_t i = 1; i <= 4; ++i) {
        int32_t out = 0;
        EXPECT_EQ(call_int(c, 1, i, &out), kRpcSuccess);
        EXPECT_EQ(out, i * 2);
    }
    rpc_client_destroy(c);
}

TEST(ClientCall, BulkRequestsAndRepliesRoundTrip) {
    // The peer answers with the argument bytes it received (an opaque of the
    // same length and contents), in 64 KiB fragments.
    Peer peer([](const Request& rq) {
        std::string reply = accepted(rq.xid, 0, rq.args);
        std::vector<size_t> cuts;
        for (size_t left = reply.size(); left > 65536; left -= 65536) cuts.push_back(65536);
        return record(reply, cuts);
    });
    ASSERT_NE(peer.port, 0);
    RpcClient* c = rpc_client_create("127.0.0.1", peer.port, kProg, 1, {5, 0});
    ASSERT_NE(c, nullptr);
    for (size_t n : {size_t(12), size_t(200000), size_t(8) << 20, size_t(40)}) {
        std::string data(n, '\0');
        for (size_t i = 0; i < n; ++i) data[i] = char(i * 131 + n);
        Blob in{data.data(), u_int(n)};
        Blob out;
        ASSERT_EQ(rpc_call(c, 1, reinterpret_cast<RpcCoder>(xdr_blob), &in, reinterpret_cast<RpcCoder>(xdr_blob), &out,
                           {10, 0}),
                  kRpcSuccess)
            << n;
        ASSERT_EQ(out.len, n);
        EXPECT_EQ(std::memcmp(out.ptr, data.data(), n), 0) << n;
        rpc_free_result(c, reinterpret_cast<RpcCoder>(xdr_blob), &out);
    }
    rpc_client_destroy(c);
}

TEST(ClientCall, ReplyStatusesMapToCallStatuses) {
    struct Case {
        std::string (*reply)(uint32_t xid);
        int status;
    };
    const Case cases[] = {
        {[](uint32_t x) { return accepted(x, 1); }, kRpcProgUnavail},
        {[](uint32_t x) { return accepted(x, 2, words({1, 3})); }, kRpcProgVersMismatch},
        {[](uint32_t x) { return accepted(x, 3); }, kRpcProcUnavail},
        {[](uint32_t x) { return accepted(x, 4); }, kRpcCantDecodeArgs},
        {[](uint32_t x) { return accepted(x, 5); }, kRpcSystemError},
        {[](uint32_t x) { return words({x, 1, 1, 0, 2, 2}); }, kRpcVersMismatch},
        {[](uint32_t x) { return words({x, 1, 1, 1, 1}); }, kRpcAuthError},
        {[](uint32_t x) { return words({x, 1, 7}); }, kRpcCantDecode},         // neither accepted nor denied
        {[](uint32_t x) { return accepted(x, 0); }, kRpcCantDecode},           // result missing
        {[](uint32_t x) { return accepted(x, 0, words({5})); }, kRpcSuccess},  // and the connection still works
    };
    std::atomic<size_t> next{0};
    Peer peer([&](const Request& rq) { return record(cases[next.load()].reply(rq.xid)); });
    ASSERT_NE(peer.port, 0);
    RpcClient* c = rpc_client_create("127.0.0.1", peer.port, kProg, 1, {5, 0});
    ASSERT_NE(c, nullptr);
    for (size_t i = 0; i < std::size(cases); ++i) {
        next = i;
        int32_t out = 0;
        EXPECT_EQ(call_int(c, 1, 0, &out), cases[i].status) << "case " << i;
        int32_t st = -1, err = -1;
        rpc_client_last_error(c, &st, &err);
        EXPECT_EQ(st, cases[i].status);
        EXPECT_EQ(err, 0);
    }
    rpc_client_destroy(c);
}

TEST(ClientCall, LateReplyIsDroppedByTheNextCall) {
    Peer peer([](const Request& rq) {
        int32_t v = arg_int(rq);
        if (v == 1) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return record(accepted(rq.xid, 0, words({uint32_t(v * 10)})));
    });
    ASSERT_NE(peer.port, 0);
    RpcClient* c = rpc_client_create("127.0.0.1", peer.port, kProg, 1, {5, 0});
    ASSERT_NE(c, nullptr);
    int32_t out = 0;
    // A zero time-out sends the request and reports a time-out at once; its
    // reply comes later and is skipped by the next call.
    EXPECT_EQ(call_int(c, 1, 3, &out, {0, 0}), kRpcTimedOut);
    EXPECT_EQ(call_int(c, 1, 4, &out), kRpcSuccess);
    EXPECT_EQ(out, 40);
    EXPECT_EQ(peer.requests.load(), 2);
    // A reply slower than the time-out.
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(call_int(c, 1, 1, &out, {0, 100000}), kRpcTimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(280));
    rpc_client_destroy(c);
}

TEST(ClientCall, ClosedConnectionFailsAndRefusesFurtherCalls) {
    Peer peer([](const Request&) { return std::string("close"); });
    ASSERT_NE(peer.port, 0);
    RpcClient* c = rpc_client_create("127.0.0.1", peer.port, kProg, 1, {5, 0});
    ASSERT_NE(c, nullptr);
    int32_t out = 0;
    EXPECT_EQ(call_int(c, 1, 1, &out), kRpcCantRecv);
    int32_t st = 0, err = 0;
    rpc_client_last_error(c, &st, &err);
    EXPECT_EQ(err, ECONNRESET);
    char text[200];
    EXPECT_EQ(std::string(rpc_client_error_text(c, "call", text, sizeof text)),
              std::string("call: RPC: Unable to receive; errno = ") + std::strerror(ECONNRESET));
    EXPECT_EQ(call_int(c, 1, 1, &out), kRpcCantSend);
    rpc_client_destroy(c);
}

// ---- hostile replies ---------------------------------------------------------

namespace {

// ThreadSanitizer's shadow memory grows with what the program touches.
#if defined(__SANITIZE_THREAD__)
constexpr long kShadowFactor = 4;
#else
constexpr long kShadowFactor = 1;
#endif

// The process's peak resident set (kB) since the last reset_peak_rss().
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
    if (fd < 0) return;  // the peak then counts from the process start: a weaker bound
    ssize_t w = ::write(fd, "5", 1);
    (void)w;
    ::close(fd);
}

// Reads one call, then writes the chunks `feed` makes (round 0, 1, ...),
// `pause_ms` apart, until the client goes away. A chunk is made in one
// reused string, so the peer's own allocations stay out of the client's
// memory figures.
class Flood {
public:
    using Feed = std::function<void(uint32_t xid, size_t round, std::string& chunk)>;
    Flood(Feed feed, int pause_ms) : feed_(std::move(feed)), pause_ms_(pause_ms) {
        lfd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(lfd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(lfd_, 4) != 0 ||
            getsockname(lfd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            return;
        }
        port = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~Flood() {
        stop_ = true;
        ::shutdown(lfd_, SHUT_RDWR);
        if (cfd_ >= 0) ::shutdown(cfd_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        ::close(lfd_);
    }
    uint16_t port = 0;

private:
    void serve() {
        int fd = ::accept4(lfd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        cfd_ = fd;
        char call[48];  // mark, call header and one argument word
        size_t got = 0;
        for (ssize_t n; got < sizeof call && (n = ::recv(fd, call + got, sizeof call - got, 0)) > 0;) got += size_t(n);
        uint32_t xid = 0;
        std::memcpy(&xid, call + 4, 4);
        xid = ntohl(xid);
        std::string chunk;
        chunk.reserve(1 << 20);
        for (size_t round = 0; got == sizeof call && !stop_; ++round) {
            chunk.clear();
            feed_(xid, round, chunk);
            if (::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) != ssize_t(chunk.size())) break;
            if (pause_ms_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms_));
        }
        ::close(fd);
    }
    Feed feed_;
    int pause_ms_ = 0;
    int lfd_ = -1;
    std::atomic<int> cfd_{-1};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Appends `count` non-final fragments of `size` bytes each.
void fragments(std::string& out, size_t size, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        out += words({uint32_t(size)});
        out.append(size, 'x');
    }
}

}  // namespace

// Replies that never end, or that announce more than the call may receive:
// the call fails (as undecodable at once, or timed out at its deadline),
// never holds more than its reply cap, and the handle refuses further calls.
TEST(ClientCall, HostileRepliesFailBoundedInTimeAndMemory) {
    struct Case {
        const char* name;
        Flood::Feed feed;
        int pause_ms;
        size_t cap;       // 0: the default cap
        RpcTimeout timeout;
        int status;
        long max_growth_kb;  // peak resident growth allowed during the call
    };
    const Case cases[] = {
        // The reply header, then 4 KiB fragments that never end.
        {"endless fragments", [](uint32_t xid, size_t r, std::string& out) {
             if (r == 0) out = words({6 * 4}) + accepted(xid, 0);
             else fragments(out, 4096, 16);
         },
         0, size_t(4) << 20, {10, 0}, kRpcCantDecode, 64 * 1024},
        // One final fragment of almost 1 GiB, and its bytes keep coming.
        {"1 GiB record", [](uint32_t xid, size_t r, std::string& out) {
             if (r == 0) out = words({0x80000000u | 0x3ffffff0u}) + accepted(xid, 0);
             else out.append(65536, 'y');
         },
         0, 0, {10, 0}, kRpcCantDecode, 32 * 1024},
        // Fragments trickle in: the deadline ends the call.
        {"trickled fragments", [](uint32_t, size_t, std::string& out) { fragments(out, 4096, 1); },
         20, 0, {1, 0}, kRpcTimedOut, 32 * 1024},
        // Empty fragments as fast as they go: nothing grows, the deadline ends it.
        {"empty fragments", [](uint32_t, size_t, std::string& out) { fragments(out, 0, 16384); },
         0, 0, {1, 0}, kRpcTimedOut, 32 * 1024},
        // Whole replies to other calls, endlessly.
        {"stale replies", [](uint32_t, size_t, std::string& out) {
             static const std::string one = record(accepted(1, 0, words({1})));
             for (int i = 0; i < 1000; ++i) out += one;  // xid 1: never ours
         }, 0, 0, {1, 0}, kRpcTimedOut, 32 * 1024},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Flood peer(k.feed, k.pause_ms);
        ASSERT_NE(peer.port, 0);
        RpcClient* c = rpc_client_create("127.0.0.1", peer.port, kProg, 1, {5, 0});
        ASSERT_NE(c, nullptr);
        if (k.cap > 0) {
            ASSERT_TRUE(rpc_client_set_reply_cap(c, k.cap));
        }
        reset_peak_rss();
        const long rss0 = peak_rss_kb();
        int32_t out = 0;
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(call_int(c, 1, 1, &out, k.timeout), k.status);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        const double limit_ms = (k.timeout.sec * 1000.0 + k.timeout.usec / 1000.0);
        if (k.status == kRpcTimedOut) {
            EXPECT_GE(ms, limit_ms * 0.95);
            EXPECT_LE(ms, limit_ms * 1.1);
        } else {
            EXPECT_LT(ms, limit_ms / 2);  // refused as soon as seen, not at the deadline
        }
        // Never more than the cap held: a size announced is not believed.
        EXPECT_LT(peak_rss_kb() - rss0, k.max_growth_kb * kShadowFactor) << "kB";
        EXPECT_EQ(call_int(c, 1, 1, &out), kRpcCantSend);  // the connection is given up
        rpc_client_destroy(c);
    }
}

// A reply within the cap is received; one above it is refused until the
// caller raises the handle's cap.
TEST(ClientCall, ReplyCapIsPerHandleAndSettable) {
    auto echo = [](const Request& rq) { return record(accepted(rq.xid, 0, rq.args), {65536}); };
    std::string data(2 << 20, 'z');
    Blob in{data.data(), u_int(data.size())};
    for (size_t cap : {size_t(1) << 20, size_t(4) << 20}) {
        Peer peer(echo);
        ASSERT_NE(peer.port, 0);
        RpcClient* c = rpc_client_create("127.0.0.1", peer.port, kProg, 1, {5, 0});
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(rpc_client_reply_cap(c), kRpcDefaultReplyCap);
        EXPECT_FALSE(rpc_client_set_reply_cap(c, 10));
        EXPECT_FALSE(rpc_client_set_reply_cap(c, size_t(1) << 33));
        ASSERT_TRUE(rpc_client_set_reply_cap(c, cap));
        EXPECT_EQ(rpc_client_reply_cap(c), cap);
        Blob out;
        int st = rpc_call(c, 1, reinterpret_cast<RpcCoder>(xdr_blob), &in, reinterpret_cast<RpcCoder>(xdr_blob), &out,
                          {10, 0});
        if (cap < data.size()) {
            EXPECT_EQ(st, kRpcCantDecode);
            EXPECT_EQ(out.ptr, nullptr);
        } else {
            ASSERT_EQ(st, kRpcSuccess);
            EXPECT_EQ(out.len, data.size());
            rpc_free_result(c, reinterpret_cast<RpcCoder>(xdr_blob), &out);
        }
        rpc_client_destroy(c);
    }
}
