// Many connections and calls on loopback: no memory (AddressSanitizer's leak
// check at exit), no descriptors and no server entries may be left behind.
#include <dirent.h>

#include <atomic>
#include <thread>

#include "connect_fixture.h"
#include "servers/background.h"
#include "servers/table_internal.h"

using namespace vq34test;

namespace {

int open_fds() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

using Many = ConnectFixture;

}  // namespace

TEST_F(Many, ThousandConnectionsAndTenThousandCalls) {
    ServerProcess srv;
    ASSERT_TRUE(srv.start());
    DaShutdown();
    const int fds = open_fds();
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(DaInitialize(0), 1);
        ERRBLOCK eb{};
        ASSERT_EQ(add(srv.port, "", &eb), 1) << "cycle " << i << " code " << eb.code;
        ASSERT_EQ(state(1), DA_STATE_CONNECTED) << "cycle " << i;
        DaShutdown();
    }
    EXPECT_EQ(vq34::server_live_count(), 0);
    EXPECT_EQ(open_fds(), fds);

    ASSERT_EQ(DaInitialize(0), 1);
    ASSERT_EQ(add(srv.port), 1);
    int failures = 0;
    for (int i = 0; i < 10000; ++i) {
        uint32_t ms = 0;
        if (GetNetWorkRoundTripTime(&ms) != 0) ++failures;
    }
    EXPECT_EQ(failures, 0);
    DaShutdown();
    EXPECT_EQ(vq34::server_live_count(), 0);
    EXPECT_EQ(open_fds(), fds);
    ASSERT_EQ(DaInitialize(0), 1);
}

class Busy : public ConnectFixture {
    const char* interval_ms() override { return "10"; }
};

// Application threads calling and reconnecting while the background thread
// probes and reconnects, and the server dies and comes back.
TEST_F(Busy, CallsReconnectsAndBackgroundPassesTogether) {
    ServerProcess srv;
    ASSERT_TRUE(srv.start());
    const uint16_t port = srv.port;
    int idx = add(port);
    ASSERT_EQ(idx, 1);
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            ERRBLOCK eb{};
            DaSetDefaultServer(1, &eb);
            while (!stop.load()) {
                uint32_t ms;
                int32_t v;
                int16_t st;
                if (t == 0) DaReconnectServer(1, &st);
                else if (t == 1) GetDAServerVersion(&v);
                else GetNetWorkRoundTripTime(&ms);
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    srv.kill_now();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ServerProcess again;
    ASSERT_TRUE(again.start({"--port", std::to_string(port)}));
    bool up = false;
    for (int i = 0; i < 500 && !up; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        up = state(idx) == DA_STATE_CONNECTED;
    }
    stop = true;
    for (auto& th : threads) th.join();
    EXPECT_TRUE(up);
}
