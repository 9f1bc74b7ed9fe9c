// Waits on servers that do not answer: the call time-out of the line, one
// deadline for a whole hand-shake, calls on other servers going on meanwhile,
// reconnection of each server on its own, and a library stop that ends every
// library thread at once. Frozen peers are velquor34d processes stopped with
// SIGSTOP, or listening sockets that never answer.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "connect_fixture.h"
#include "servers/background.h"
#include "servers/server.h"

using namespace vq34test;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

template <class F>
bool eventually(F&& f, int ms = 5000) {
    auto end = Clock::now() + milliseconds(ms);
    while (Clock::now() < end) {
        if (f()) return true;
        std::this_thread::sleep_for(milliseconds(10));
    }
    return f();
}

int thread_count() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

// A peer that never answers: a velquor34d stopped with SIGSTOP (continued
// and ended when the object goes), or a listening socket that never accepts
// (the kernel completes the TCP connect; nothing is ever read or sent).
class FrozenPeer {
public:
    enum Kind { kStoppedServer, kSilentListener };

    explicit FrozenPeer(Kind kind, uint16_t at_port = 0) : kind_(kind) {
        if (kind == kStoppedServer) {
            std::vector<std::string> opts = {"--demo", "--loopback"};
            if (at_port) opts = {"--demo", "--loopback", "--port", std::to_string(at_port)};
            if (srv_.start(opts)) {
                port = srv_.port;
                srv_.pause();
            }
        } else {
            listen_on(at_port ? at_port : unused_port());
        }
    }
    ~FrozenPeer() {
        if (srv_.running()) {
            srv_.resume();
            srv_.kill_now();
        }
        if (fd_ >= 0) close(fd_);
    }
    FrozenPeer(const FrozenPeer&) = delete;
    FrozenPeer& operator=(const FrozenPeer&) = delete;

    uint16_t port = 0;  // 0 when it could not be set up

private:
    void listen_on(uint16_t p) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(p);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd_, 16) == 0) port = p;
    }

    Kind kind_;
    ServerProcess srv_;
    int fd_ = -1;
};

const char* kind_name(FrozenPeer::Kind k) {
    return k == FrozenPeer::kStoppedServer ? "stopped velquor34d" : "silent listener";
}

class Waits : public ConnectFixture {
protected:
    int threads_before = 0;

    void SetUp() override {
        // A sanitizer may start a thread of its own at the first thread start.
        std::thread([] {}).join();
        threads_before = thread_count();
        ConnectFixture::SetUp();
    }

    // Field tag of IP_VALUE of the demonstration plant's TK101_LEVEL (record 200).
    int32_t level_tag(int idx) {
        ERRBLOCK eb{};
        DaSetDefaultServer(int16_t(idx), &eb);
        const char text[] = "TK101_LEVEL IP_VALUE";
        int32_t id = 0, ft = 0;
        DECODRAF(text, int16_t(sizeof text - 1), &id, &ft, &eb);
        EXPECT_EQ(eb.code, 0);
        return ft;
    }

    // RDBVALS of TK101_LEVEL IP_VALUE on server `idx`; the status.
    static int16_t read_level(int idx, int32_t tag) {
        ERRBLOCK eb{};
        int16_t type = DA_DT_DOUBLE, done = 0;
        double value = 0;
        RDBVALS(DaEmbedServerIndex(200, int16_t(idx)), 1, &tag, &type, &value, &done, &eb);
        return eb.code;
    }

    bool visiting(int idx) {
        vq34::DaServer* s = vq34::server_lookup(idx);
        bool v = s && s->visiting.load() != 0;
        vq34::server_release(s);
        return v;
    }
};

class WaitsBackground : public Waits {
    const char* interval_ms() override { return "50"; }
};

}  // namespace

// The line's /T= bounds every call on its server.
TEST_F(Waits, LineTimeOutBoundsACall) {
    ServerProcess srv;
    ASSERT_TRUE(srv.start({"--demo", "--loopback", "--stall", "333:20000"}));
    int idx = add(srv.port, " /T=2");
    ASSERT_EQ(state(idx), DA_STATE_CONNECTED);
    const int32_t tag = level_tag(idx);
    ERRBLOCK eb{};
    int16_t type = DA_DT_DOUBLE, done = 0;
    double value = 0;
    auto t0 = Clock::now();
    RDBVALS(DaEmbedServerIndex(200, int16_t(idx)), 1, &tag, &type, &value, &done, &eb);
    const double took = seconds_since(t0);
    EXPECT_EQ(eb.code, DA_RPC_ERROR);
    EXPECT_EQ(eb.arg1, 5);  // RPC status: timed out
    EXPECT_GE(took, 1.8);
    EXPECT_LE(took, 2.2);
    EXPECT_EQ(state(idx), DA_STATE_CONNECTION_LOST);
}

// Every step of the hand-shake shares one deadline: a peer that never
// answers, and one whose steps each take most of the time-out, fail the
// connection within one call time-out (the entry still joins the table).
TEST_F(Waits, HandshakeBoundedByOneTimeOut) {
    struct Case {
        std::string name;
        std::function<uint16_t()> peer;
    };
    std::unique_ptr<FrozenPeer> frozen;
    ServerProcess slow;
    const Case cases[] = {
        {kind_name(FrozenPeer::kStoppedServer),
         [&] { return (frozen = std::make_unique<FrozenPeer>(FrozenPeer::kStoppedServer))->port; }},
        {kind_name(FrozenPeer::kSilentListener),
         [&] { return (frozen = std::make_unique<FrozenPeer>(FrozenPeer::kSilentListener))->port; }},
        // The round trip answers after 1.5 s, the version call would after 1.5 s more.
        {"two slow steps", [&] {
             return slow.start({"--stall", "295:1500", "--stall", "303:1500"}) ? slow.port : uint16_t(0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint16_t port = c.peer();
        ASSERT_NE(port, 0);
        ERRBLOCK eb{};
        auto t0 = Clock::now();
        int idx = add(port, " /T=2", &eb);
        const double took = seconds_since(t0);
        EXPECT_GT(idx, 0);
        EXPECT_EQ(eb.code, 0);
        EXPECT_EQ(state(idx), DA_STATE_NOT_CONNECTED);
        EXPECT_GE(took, 1.8);
        EXPECT_LE(took, 2.2);
        frozen.reset();
    }
}

// While one server hand-shakes with a frozen peer (DaAddServer, then
// DaSelectServer), a thread reading from two healthy servers in turn is not
// held up.
TEST_F(Waits, CallsOnOtherServersGoOnDuringAHandshake) {
    ServerProcess a, b;
    ASSERT_TRUE(a.start({"--demo", "--loopback"}));
    ASSERT_TRUE(b.start({"--demo", "--loopback"}));
    const int ia = add(a.port), ib = add(b.port);
    ASSERT_EQ(state(ia), DA_STATE_CONNECTED);
    ASSERT_EQ(state(ib), DA_STATE_CONNECTED);
    const int32_t tag = level_tag(ia);

    FrozenPeer frozen(FrozenPeer::kStoppedServer);
    ASSERT_NE(frozen.port, 0);
    int frozen_idx = 0;
    const std::pair<const char*, std::function<void()>> starters[] = {
        {"DaAddServer", [&] { frozen_idx = add(frozen.port, " /T=2"); }},
        {"DaSelectServer", [&] {
             ERRBLOCK eb{};
             EXPECT_EQ(DaSelectServer(int16_t(frozen_idx), &eb), DA_SERVER_DOWN);
         }},
    };
    for (const auto& [name, start] : starters) {
        SCOPED_TRACE(name);
        std::atomic<bool> in_handshake{true};
        std::atomic<int> reads{0}, failures{0};
        double slowest = 0;
        std::thread reader([&] {
            while (in_handshake.load()) {
                auto t0 = Clock::now();
                if (read_level(reads % 2 ? ib : ia, tag) != 0) ++failures;
                slowest = std::max(slowest, seconds_since(t0));
                ++reads;
            }
        });
        auto t0 = Clock::now();
        start();
        const double took = seconds_since(t0);
        in_handshake = false;
        reader.join();
        EXPECT_GE(took, 1.8);  // the hand-shake did wait on the frozen peer
        EXPECT_EQ(failures.load(), 0);
        EXPECT_GT(reads.load(), 20);
        EXPECT_LT(slowest, 0.5);
        EXPECT_EQ(state(frozen_idx), DA_STATE_NOT_CONNECTED);
    }
}

// A healthy server that comes back is reconnected by the background thread
// within a few passes while the visit of a frozen server is still waiting.
TEST_F(WaitsBackground, HealthyServerReconnectedWhileAnotherIsFrozen) {
    for (auto kind : {FrozenPeer::kStoppedServer, FrozenPeer::kSilentListener}) {
        SCOPED_TRACE(kind_name(kind));
        // The frozen one: nothing listens when it is added (so the add is
        // quick); then a peer that never answers takes its port, and the
        // background visit that connects it waits (no /T=: 300 s).
        const uint16_t frozen_port = unused_port();
        const int fi = add(frozen_port);
        ASSERT_GT(fi, 0);
        FrozenPeer frozen(kind, frozen_port);
        ASSERT_EQ(frozen.port, frozen_port);
        // (A stopped server may have been connected just before it stopped:
        // its visit then waits in the round trip instead.)
        ASSERT_TRUE(eventually([&] { return visiting(fi); }));
        const uint64_t passes = vq34::background_passes();

        ServerProcess healthy;
        ASSERT_TRUE(healthy.start());
        const uint16_t port = healthy.port;
        const int hi = add(port);
        ASSERT_EQ(state(hi), DA_STATE_CONNECTED);
        healthy.kill_now();
        ServerProcess again;
        ASSERT_TRUE(again.start_recording({"--port", std::to_string(port)}));
        auto t0 = Clock::now();
        EXPECT_TRUE(eventually([&] {
            auto p = procs(again);
            return state(hi) == DA_STATE_CONNECTED && std::find(p.begin(), p.end(), 101) != p.end();
        }));
        EXPECT_LT(seconds_since(t0), 3.0);
        EXPECT_TRUE(visiting(fi));  // still waiting on the frozen peer
        EXPECT_NE(state(fi), DA_STATE_NOT_CONNECTED);
        EXPECT_GE(vq34::background_passes(), passes + 2);  // while the passes went on
        while (DaGetReferenceCount() > 0) DaShutdown();
        ASSERT_EQ(DaInitialize(0), 1);
    }
}

// The library stop ends the background thread and its visits at once, and
// calls waiting on frozen servers, whatever the servers do; no library
// thread is left.
TEST_F(WaitsBackground, ShutdownEndsEveryLibraryThreadAtOnce) {
    // A visit waiting in a hand-shake (silent listener), a visit waiting in
    // the probe of an idle connected server that froze, and an application
    // call waiting on another frozen server.
    const uint16_t listener_port = unused_port();
    const int li = add(listener_port);
    ASSERT_GT(li, 0);
    FrozenPeer listener(FrozenPeer::kSilentListener, listener_port);
    ASSERT_EQ(listener.port, listener_port);

    ServerProcess probed, called;
    ASSERT_TRUE(probed.start({"--demo", "--loopback"}));
    ASSERT_TRUE(called.start({"--demo", "--loopback"}));
    const int pi = add(probed.port), ci = add(called.port);
    ASSERT_EQ(state(pi), DA_STATE_CONNECTED);
    ASSERT_EQ(state(ci), DA_STATE_CONNECTED);
    const int32_t tag = level_tag(ci);
    probed.pause();
    called.pause();
    std::atomic<int16_t> call_status{0};
    std::atomic<bool> call_done{false};
    std::thread app([&] {
        call_status = read_level(ci, tag);
        call_done = true;
    });
    EXPECT_TRUE(eventually([&] { return visiting(li) && visiting(pi); }));
    std::this_thread::sleep_for(milliseconds(200));
    EXPECT_FALSE(call_done.load());

    auto t0 = Clock::now();
    EXPECT_EQ(DaShutdown(), 1);
    const double took = seconds_since(t0);
    EXPECT_LT(took, 1.0);
    EXPECT_FALSE(vq34::background_running());
    EXPECT_TRUE(eventually([&] { return call_done.load(); }, 1000));
    app.join();
    EXPECT_EQ(call_status.load(), DA_RPC_ERROR);
    EXPECT_EQ(thread_count(), threads_before);
    probed.resume();
    called.resume();
}

// A connected server that froze while idle: the end call of the stop waits
// only a short while.
TEST_F(Waits, ShutdownWithAFrozenConnectedServer) {
    ServerProcess srv;
    ASSERT_TRUE(srv.start());
    ASSERT_EQ(state(add(srv.port)), DA_STATE_CONNECTED);
    srv.pause();
    auto t0 = Clock::now();
    EXPECT_EQ(DaShutdown(), 1);
    EXPECT_LT(seconds_since(t0), 1.0);
    EXPECT_EQ(thread_count(), threads_before);
    srv.resume();
}
