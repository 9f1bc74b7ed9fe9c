// Application threads and the background thread on one server entry
// (also run under ThreadSanitizer).
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "connect_fixture.h"

using namespace vq34test;

namespace {

class Busy : public ConnectFixture {
    const char* interval_ms() override { return "10"; }
};

}  // namespace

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
