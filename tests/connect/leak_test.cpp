// Many connections and calls on loopback: no memory (AddressSanitizer's leak
// check at exit), no descriptors and no server entries may be left behind.
#include <dirent.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "connect_fixture.h"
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

// A thread that still holds a server when the table is cleared gives the last
// reference back as it ends: the connection is closed then, not leaked.
TEST_F(Many, LastReferenceDroppedByAnEndingThreadClosesTheConnection) {
    ServerProcess srv;
    ASSERT_TRUE(srv.start());
    DaShutdown();
    const int fds = open_fds();
    ASSERT_EQ(DaInitialize(0), 1);
    ASSERT_EQ(add(srv.port), 1);
    ASSERT_EQ(state(1), DA_STATE_CONNECTED);

    std::mutex m;
    std::condition_variable cv;
    bool holding = false, cleared = false;
    std::thread holder([&] {
        ERRBLOCK eb{};
        DaSetDefaultServer(1, &eb);  // the thread's slots now reference entry 1
        std::unique_lock<std::mutex> lk(m);
        holding = true;
        cv.notify_all();
        cv.wait(lk, [&] { return cleared; });
    });
    {
        std::unique_lock<std::mutex> lk(m);
        cv.wait(lk, [&] { return holding; });
    }
    DaShutdown();  // entry 1 leaves the table but stays alive for the holder
    EXPECT_EQ(vq34::server_live_count(), 1);
    {
        std::lock_guard<std::mutex> lk(m);
        cleared = true;
    }
    cv.notify_all();
    holder.join();
    EXPECT_EQ(vq34::server_live_count(), 0);
    EXPECT_EQ(open_fds(), fds);
    ASSERT_EQ(DaInitialize(0), 1);
}
