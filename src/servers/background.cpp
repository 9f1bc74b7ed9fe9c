// The background connection thread: every pass retries lost connections and
// measures the round trip of idle ones.
//
// The interval is 15000 ms; the environment variable
// VELQUOR34_RECONNECT_INTERVAL_MS (read when the thread starts, 10..3600000)
// replaces it, so that tests and impatient deployments need not wait.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "base/log.h"
#include "servers/background.h"
#include "servers/connect.h"
#include "servers/server.h"
#include "servers/table_internal.h"

namespace vq34 {

namespace {

constexpr int kDefaultIntervalMs = 15000;
constexpr int kStopWaitMs = 30000;

struct Background {
    std::mutex lock;
    std::condition_variable wake;  // the thread's wake event
    std::condition_variable ended;
    std::thread thread;
    bool running = false;          // a thread exists and has not finished
    bool stop = false;             // asks the running thread to end
    bool signalled = false;        // the wake event (automatically reset)
    uint64_t passes = 0;           // completed passes (tests wait on it)
};

Background& bg() {
    static Background* b = new Background;  // never destroyed: the thread may outlive static objects
    return *b;
}

int interval_ms() {
    const char* v = std::getenv("VELQUOR34_RECONNECT_INTERVAL_MS");
    if (!v || !*v) return kDefaultIntervalMs;
    char* end = nullptr;
    long ms = std::strtol(v, &end, 10);
    if (*end != '\0' || ms < 10 || ms > 3600000) return kDefaultIntervalMs;
    return static_cast<int>(ms);
}

// Clears the pass's hold on an entry.
void leave(DaServer* s) {
    s->activity.store(0, std::memory_order_relaxed);
    s->check.store(0, std::memory_order_relaxed);
    server_release(s);
}

void thread_main() {
    const int ms = interval_ms();
    for (;;) {
        background_pass();
        Background& b = bg();
        std::unique_lock<std::mutex> g(b.lock);
        ++b.passes;
        b.ended.notify_all();
        b.wake.wait_for(g, std::chrono::milliseconds(ms), [&] { return b.signalled || b.stop; });
        b.signalled = false;
        if (b.stop) break;
    }
    Background& b = bg();
    std::lock_guard<std::mutex> g(b.lock);
    b.running = false;
    b.ended.notify_all();
}

}  // namespace

void background_pass() {
    DaServer* keep_cur = thread_current();
    DaServer* keep_def = thread_default_slot();
    server_addref(keep_cur);
    server_addref(keep_def);
    // Mark every entry that is not being connected.
    std::vector<DaServer*> entries(kMaxServerIndex);
    int n = table_snapshot(entries.data(), kMaxServerIndex);
    for (int i = 0; i < n; ++i) {
        if (entries[i]->state.load(std::memory_order_acquire) != DA_STATE_CONNECTING)
            entries[i]->check.store(1, std::memory_order_relaxed);
    }
    // Visit the marked entries in index order.
    for (int i = 0; i < n; ++i) {
        DaServer* s = entries[i];
        entries[i] = nullptr;
        if (library_stopping() || !s->check.load(std::memory_order_relaxed) ||
            s->removal_pending.load(std::memory_order_acquire)) {
            s->check.store(0, std::memory_order_relaxed);
            server_release(s);
            continue;
        }
        int16_t st = s->state.load(std::memory_order_acquire);
        if (st == DA_STATE_NOT_CONNECTED || st == DA_STATE_CONNECTION_LOST) {
            // Only one thread connects an entry: the one that moves it to 3.
            if (s->state.compare_exchange_strong(st, DA_STATE_CONNECTING)) {
                thread_set_default(s);
                thread_set_current(s);
                if (connect_current_server()) {
                    uint32_t rt = 0;
                    round_trip_probe(&rt);
                }
            }
        } else if (st == DA_STATE_CONNECTED && !s->activity.load(std::memory_order_relaxed)) {
            thread_set_default(s);
            thread_set_current(s);
            uint32_t rt = 0;
            round_trip_probe(&rt);  // a failure marks the connection lost
        }
        leave(s);
    }
    for (int i = 0; i < n; ++i)
        if (entries[i]) server_release(entries[i]);
    thread_set_default(keep_def);
    thread_set_current(keep_cur);
    server_release(keep_cur);
    server_release(keep_def);
}

void background_start() {
    Background& b = bg();
    std::lock_guard<std::mutex> g(b.lock);
    if (library_stopping() || b.running) return;
    if (b.thread.joinable()) b.thread.join();  // a thread that has already ended
    b.stop = false;
    b.signalled = false;
    try {
        b.thread = std::thread(thread_main);
        b.running = true;
    } catch (...) {
        da_log(kLogError, "Cannot start the background connection thread.");
    }
}

void background_stop() {
    Background& b = bg();
    std::unique_lock<std::mutex> g(b.lock);
    if (!b.thread.joinable()) return;
    if (b.thread.get_id() == std::this_thread::get_id()) {
        b.stop = true;
        return;
    }
    b.stop = true;
    b.signalled = true;
    b.wake.notify_all();
    if (b.ended.wait_for(g, std::chrono::milliseconds(kStopWaitMs), [&] { return !b.running; })) {
        std::thread t = std::move(b.thread);
        g.unlock();
        t.join();
    } else {
        // Still busy (a connection attempt that does not end): let it finish on its own.
        da_log(kLogError, "Background connection thread did not end within %d ms.", kStopWaitMs);
        b.thread.detach();
    }
}

void background_wake() {
    Background& b = bg();
    std::lock_guard<std::mutex> g(b.lock);
    b.signalled = true;
    b.wake.notify_all();
}

bool background_running() {
    Background& b = bg();
    std::lock_guard<std::mutex> g(b.lock);
    return b.running;
}

uint64_t background_passes() {
    Background& b = bg();
    std::lock_guard<std::mutex> g(b.lock);
    return b.passes;
}

}  // namespace vq34
