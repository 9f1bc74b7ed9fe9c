// The background connection thread: every pass retries lost connections and
// measures the round trip of idle ones.
//
// The interval is 15000 ms; the environment variable
// VELQUOR34_RECONNECT_INTERVAL_MS (read when the thread starts, 10..3600000)
// replaces it, so that tests and impatient deployments need not wait.
//
// A pass never waits on a server: each entry's visit (connect or probe) runs
// on a short-lived worker thread of its own, at most one per entry at a time,
// so a server that does not answer holds up only its own visit. Finished
// workers are joined at the next pass and at stop.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <list>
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

// One visit in flight on its own thread.
struct Worker {
    std::thread thread;
    uint64_t pass = 0;  // the pass that started it
    bool done = false;  // the visit has ended (guarded by the background lock)
};

struct Background {
    std::mutex lock;
    std::condition_variable wake;  // the thread's wake event
    std::condition_variable ended; // a pass, a visit or the thread ended
    std::thread thread;
    bool running = false;          // a thread exists and has not finished
    bool stop = false;             // asks the running thread to end
    bool signalled = false;        // the wake event (automatically reset)
    uint64_t passes = 0;           // completed passes (tests wait on it)
    uint64_t next_pass = 0;        // numbers the passes' visits
    std::list<Worker> workers;     // visits started and not yet joined
    int finished = 0;              // workers done and not yet joined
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

// One entry's visit, in the calling thread, which holds a reference on it
// (given back here): state 0 or 4 is connected (by the thread that moves it
// to 3), a connected entry without calls since the last pass has its round
// trip measured (a failure marks the connection lost).
void visit(DaServer* s) {
    try {
        int16_t st = s->state.load(std::memory_order_acquire);
        if (library_stopping()) {
            // The stop clears the table: nothing to connect or measure.
        } else if (st == DA_STATE_NOT_CONNECTED || st == DA_STATE_CONNECTION_LOST) {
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
            round_trip_probe(&rt);
        }
    } catch (...) {
    }
    s->activity.store(0, std::memory_order_relaxed);
    s->check.store(0, std::memory_order_relaxed);
    s->visiting.store(0, std::memory_order_release);
    server_release(s);
}

void worker_main(DaServer* s, Worker* w) {
    visit(s);
    try {
        // The slots are given back here, not when the thread's objects go.
        thread_set_current(nullptr);
        thread_set_default(nullptr);
    } catch (...) {
    }
    Background& b = bg();
    std::lock_guard<std::mutex> g(b.lock);
    w->done = true;
    ++b.finished;
    b.ended.notify_all();
    b.wake.notify_all();  // the thread joins it
}

// Joins the workers whose visits have ended (all of them when `all`,
// waiting for them until `until`). True when none is left.
bool join_workers(bool all, std::chrono::steady_clock::time_point until = {}) {
    Background& b = bg();
    std::list<Worker> finished;
    bool none_left;
    {
        std::unique_lock<std::mutex> g(b.lock);
        if (all) {
            b.ended.wait_until(g, until, [&] {
                for (const Worker& w : b.workers)
                    if (!w.done) return false;
                return true;
            });
        }
        for (auto it = b.workers.begin(); it != b.workers.end();) {
            auto next = std::next(it);
            if (it->done) finished.splice(finished.end(), b.workers, it);
            it = next;
        }
        b.finished = 0;
        none_left = b.workers.empty();
    }
    for (Worker& w : finished)
        if (w.thread.joinable()) w.thread.join();
    return none_left;
}

// Starts the visits of one pass, numbered `pass`, on worker threads: every
// entry not being connected and without a visit in flight. An entry whose
// worker cannot be started is visited in the calling thread.
void start_pass(uint64_t pass) {
    std::vector<DaServer*> entries(kMaxServerIndex);
    int n = table_snapshot(entries.data(), kMaxServerIndex);
    for (int i = 0; i < n; ++i) {
        if (entries[i]->state.load(std::memory_order_acquire) != DA_STATE_CONNECTING)
            entries[i]->check.store(1, std::memory_order_relaxed);
    }
    // In index order, as the table is.
    for (int i = 0; i < n; ++i) {
        DaServer* s = entries[i];
        if (library_stopping() || !s->check.load(std::memory_order_relaxed) ||
            s->removal_pending.load(std::memory_order_acquire)) {
            s->check.store(0, std::memory_order_relaxed);
            server_release(s);
            continue;
        }
        if (s->visiting.exchange(1) != 0) {  // the visit of an earlier pass is still in flight
            server_release(s);
            continue;
        }
        Background& b = bg();
        bool started = false;
        {
            std::lock_guard<std::mutex> g(b.lock);
            try {
                b.workers.emplace_back();
                Worker* w = &b.workers.back();
                w->pass = pass;
                try {
                    w->thread = std::thread(worker_main, s, w);
                    started = true;
                } catch (...) {
                    b.workers.pop_back();
                }
            } catch (...) {
            }
        }
        if (!started) visit(s);
    }
}

void thread_main() {
    const int ms = interval_ms();
    for (;;) {
        join_workers(false);
        Background& b = bg();
        uint64_t pass;
        {
            std::lock_guard<std::mutex> g(b.lock);
            pass = ++b.next_pass;
        }
        start_pass(pass);
        std::unique_lock<std::mutex> g(b.lock);
        ++b.passes;
        b.ended.notify_all();
        // Until the next pass, join each worker as soon as its visit ends.
        const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (b.wake.wait_until(g, next, [&] { return b.signalled || b.stop || b.finished > 0; }) &&
               !b.signalled && !b.stop) {
            g.unlock();
            join_workers(false);
            g.lock();
        }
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
    Background& b = bg();
    uint64_t pass;
    {
        std::lock_guard<std::mutex> g(b.lock);
        pass = ++b.next_pass;
    }
    start_pass(pass);
    {
        std::unique_lock<std::mutex> g(b.lock);
        b.ended.wait(g, [&] {
            for (const Worker& w : b.workers)
                if (w.pass == pass && !w.done) return false;
            return true;
        });
    }
    join_workers(false);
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
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopWaitMs);
    std::unique_lock<std::mutex> g(b.lock);
    if (b.thread.joinable() && b.thread.get_id() == std::this_thread::get_id()) {
        b.stop = true;
        return;
    }
    if (b.thread.joinable()) {
        b.stop = true;
        b.signalled = true;
        b.wake.notify_all();
        if (b.ended.wait_until(g, until, [&] { return !b.running; })) {
            std::thread t = std::move(b.thread);
            g.unlock();
            t.join();
        } else {
            da_log(kLogError, "Background connection thread did not end within %d ms.", kStopWaitMs);
            b.thread.detach();
            g.unlock();
        }
    } else {
        g.unlock();
    }
    // The visits still in flight end with their waits (the library stop ends those).
    if (!join_workers(true, until)) {
        da_log(kLogError, "Background connection visits did not end within %d ms.", kStopWaitMs);
        std::lock_guard<std::mutex> lg(b.lock);
        for (Worker& w : b.workers)
            if (w.thread.joinable()) w.thread.detach();
        // Detached workers still point at their records: keep them.
        static std::list<Worker>* abandoned = new std::list<Worker>;
        abandoned->splice(abandoned->end(), b.workers);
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
