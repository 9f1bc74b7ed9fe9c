// Shutdown callbacks: direct and thread-bound delivery, discard at stop.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "frame/frame.h"
#include "servers/shutdown_callbacks.h"
#include "table_fixture.h"
#include "test_support.h"

using namespace vq34;

namespace {

// Tests when shutdown callbacks run and on which thread. A registration with first argument 0 runs
// on whichever thread calls shutdown_callbacks_run, once per notice. One with first argument 1
// waits until its own thread next enters the library. Stopping the library discards every
// registration. The direct and bound recorders write to atomics or thread-locals, so each test can
// tell which thread ran a callback. The fixture discards registrations and zeroes the direct call
// count before and after each test, so counts start from nothing.
std::atomic<int> g_direct_index{0};
std::atomic<int> g_direct_calls{0};
// Thread-local so that a bound callback run on the wrong thread would not show up in the checking
// thread's counter; the main thread's copy must stay 0.
thread_local int t_bound_calls = 0;
thread_local int t_bound_index = 0;

void direct(int32_t index) {
    g_direct_index = index;
    ++g_direct_calls;
}

void bound(int32_t index) {
    ++t_bound_calls;
    t_bound_index = index;
}

// Throws a non-std exception (an int), so a handler that caught only std::exception would let it
// escape.
void throwing(int32_t) { throw 42; }

struct ShutdownCallbacks : vq34test::TableTest {
    void SetUp() override {
        TableTest::SetUp();
        shutdown_callbacks_discard();
        g_direct_calls = 0;
    }
    void TearDown() override {
        shutdown_callbacks_discard();
        TableTest::TearDown();
    }
};

TEST_F(ShutdownCallbacks, UnboundRunsDirectlyOncePerNotice) {
    Velquor34RegisterShutdownCallback(0, direct, 99);
    Velquor34RegisterShutdownCallback(0, throwing, 0);  // exceptions are swallowed
    Velquor34RegisterShutdownCallback(0, nullptr, 0);
    // The throwing and null entries are still counted, so registration does not filter them out.
    EXPECT_EQ(shutdown_callbacks_count(), 3);
    // After each notice only direct's count moves, by exactly one, and it sees the notice's index:
    // the throwing and null entries neither stop the others nor run twice.
    shutdown_callbacks_run(7);
    EXPECT_EQ(g_direct_calls.load(), 1);
    EXPECT_EQ(g_direct_index.load(), 7);
    shutdown_callbacks_run(8);
    EXPECT_EQ(g_direct_calls.load(), 2);
    EXPECT_EQ(g_direct_index.load(), 8);
}

TEST_F(ShutdownCallbacks, BoundRunsOnItsThreadAtItsNextLibraryCall) {
    std::atomic<int> phase{0};
    int calls_before = -1, calls_after = -1, index_seen = 0;
    // The worker registers, signals phase 1, then spins until the main thread has sent the notice,
    // so the notice is certain to arrive while the worker is outside the library.
    std::thread t([&] {
        Velquor34RegisterShutdownCallback(1, bound, 0);
        phase = 1;
        while (phase.load() != 2) std::this_thread::yield();
        // Read before any library call: 0 shows the notice did not interrupt the worker.
        calls_before = t_bound_calls;
        DaClearError();  // every call frame passes here
        calls_after = t_bound_calls;
        index_seen = t_bound_index;
    });
    while (phase.load() != 1) std::this_thread::yield();
    // Sent while the worker is parked, so the bound callback can only be queued, not run.
    shutdown_callbacks_run(12);
    EXPECT_EQ(t_bound_calls, 0) << "never on the notifying thread";
    phase = 2;
    t.join();
    EXPECT_EQ(calls_before, 0);
    // The single DaClearError call ran the queued callback exactly once, with the notice's index
    // 12.
    EXPECT_EQ(calls_after, 1);
    EXPECT_EQ(index_seen, 12);
}

TEST_F(ShutdownCallbacks, EndedThreadNeverGetsItAndStopDiscards) {
    // The thread ends without another library call, so its queued callback has nowhere to run.
    std::thread([] { Velquor34RegisterShutdownCallback(1, bound, 0); }).join();
    shutdown_callbacks_run(3);  // queued to nobody; nothing runs, nothing leaks
    EXPECT_EQ(t_bound_calls, 0);

    // Points the configuration variable at a path that does not exist, so Init runs without
    // reading a file.
    vq34test::ScopedEnv no_file("TARVOKRPC", "/nonexistent/velquor34.cfg");
    ASSERT_EQ(Velquor34Init(direct), 1);
    EXPECT_EQ(DaGetReferenceCount(), 1);
    EXPECT_EQ(shutdown_callbacks_count(), 2);
    // After this stop the count drops to 0 and the later notice calls nothing. g_direct_calls,
    // zeroed in SetUp, therefore stays 0.
    DaShutdown();
    EXPECT_EQ(shutdown_callbacks_count(), 0) << "discarded at stop";
    shutdown_callbacks_run(1);
    EXPECT_EQ(g_direct_calls.load(), 0) << "discarded without being called";
}

}  // namespace
