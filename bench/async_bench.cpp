// Asynchronous history reads against velquor34d: 100 requests of 1,000
// values each (one point per request) in flight at once, collected as their
// completion routines report them, next to the same 100 reads made
// synchronously (SMRHIS34DATA) one after another. Each iteration times both;
// counters: async_ms, sync_ms and overlap (sync time / async time).
// Needs a port mapper (rpcbind) on 127.0.0.1, where the library registers
// the connection's callback service; skipped without one.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "loopback.h"
#include "velquor34_api.h"

namespace {

using namespace vq34bench;
using Clock = std::chrono::steady_clock;

// One request and one record per index: B0..B99 are written and resolved into recs[i], and request
// i reads recs[i].
constexpr int32_t kRequests = 100;
constexpr int32_t kPerPoint = 1000;
// Every time in this benchmark carries this same second member, both when values are written and
// in the query bounds, so the written times fall inside the range that is read back.
constexpr int32_t kCycle = 30;

bool portmapper_running() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(111);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

// Built once through conn(). The constructor writes the database, starts the server, resolves the
// records and stores 1,000 history values per record. ok is set only after every step has
// succeeded, so any early return leaves ok false and the benchmark skips.
struct Connection {
    std::string db = write_bench_db(kRequests);
    ServerChild server{"--db", db.c_str()};
    bool ok = false;
    int32_t recs[kRequests] = {};
    int32_t ft = 0;
    Connection() {
        if (db.empty() || server.port <= 0 || !portmapper_running() || !DaInitialize(0)) return;
        ERRBLOCK eb{};
        std::string cfg = "127.0.0.1 1 /PORT=" + std::to_string(server.port);
        if (DaAddServer(cfg.c_str(), &eb) <= 0) return;
        std::vector<double> values(kPerPoint);
        std::vector<XTS> times(kPerPoint);
        // Value k is stored at time 10000 + 10k, so k = 999 lands at 19990. All 1,000 values
        // therefore lie inside the queried range [10000, 20000].
        for (int32_t k = 0; k < kPerPoint; ++k) {
            values[size_t(k)] = k * 0.5;
            times[size_t(k)] = XTS{10000 + 10 * k, kCycle};
        }
        for (int i = 0; i < kRequests; ++i) {
            std::string text = "B" + std::to_string(i) + " VALUE";
            // Resolves "B<i> VALUE" into recs[i] and ft. ft is overwritten on every pass, and the
            // last value is the one used in every query.
            DECODRAF(text.c_str(), int16_t(text.size()), &recs[i], &ft, &eb);
            if (eb.code != 0) return;
            for (int32_t k = 0; k < kPerPoint; ++k) {
                int16_t type = DA_DT_DOUBLE, stored = 0;
                void* ptrs[1] = {&values[size_t(k)]};
                // Writes one value per call, so setup makes 100 × 1,000 = 100,000 write calls.
                WHIS34DAT(0, recs[i], 0, 1, &ft, &type, ptrs, 0, &times[size_t(k)], &stored, &eb);
                if (eb.code != 0) return;
            }
        }
        // Requires the callback service to report 1 within the 3000 passed here; otherwise ok
        // stays false.
        ok = GetCallbackStatus(3000) == 1;  // the callback service answers
    }
    ~Connection() {
        DaShutdown();
        if (!db.empty()) unlink(db.c_str());
    }
};

Connection& conn() {
    static Connection c;
    return c;
}

// g_done collects the ids that the completion routine reports. on_done appends under g_lock and
// notifies, so the wait in run_async sees each id once.
std::mutex g_lock;
std::condition_variable g_cv;
std::vector<int32_t> g_done;
void on_done(int32_t id, int32_t, ERRBLOCK*) {
    std::lock_guard<std::mutex> g(g_lock);
    g_done.push_back(id);
    g_cv.notify_all();
}

const int16_t kType = DA_DT_DOUBLE;

// The 100 reads in flight at once; false on any failure.
bool run_async(Connection& c) {
    {
        // Clears ids left over from an earlier iteration; otherwise they would be counted toward
        // this iteration's completions.
        std::lock_guard<std::mutex> g(g_lock);
        g_done.clear();
    }
    for (int i = 0; i < kRequests; ++i) {
        HisDataQuery q{};
        q.recid = c.recs[i];
        q.time1 = XTS{10000, kCycle};
        q.time2 = XTS{10000 + 10 * kPerPoint, kCycle};
        q.nfields = 1;
        q.ftags = &c.ft;
        q.dtypes = &kType;
        q.limit = kPerPoint;
        ERRBLOCK eb{};
        int32_t id = 0;
        // The id filled here is not kept. Results are fetched by the ids that on_done delivers, in
        // completion order.
        AMRHIS34DATA(&id, 0, 60, 1, &q, on_done, &eb);
        if (eb.code != 0) return false;
    }
    size_t collected = 0;
    std::unique_lock<std::mutex> l(g_lock);
    while (collected < size_t(kRequests)) {
        // Waits up to 30 seconds for each new completion; a timeout fails the whole run.
        if (!g_cv.wait_for(l, std::chrono::seconds(30), [&] { return g_done.size() > collected; })) return false;
        const int32_t id = g_done[collected++];
        // The lock is released while the result is fetched and freed, so on_done can keep
        // appending in the meantime. It is retaken before g_done is read again.
        l.unlock();
        HisDataRequest* r = nullptr;
        int32_t n = 0;
        ERRBLOCK eb{};
        const bool good = AMRHIS34DATA_RDY(id, &r, &n, &eb) == 1 && eb.code == 0 && n == 1 && r[0].nvalues == kPerPoint;
        // Freed before good is checked, so the result is released on failure too.
        AMRHIS34DATA_FREE(r, n);
        l.lock();
        if (!good) return false;
    }
    return true;
}

// The same 100 reads one after another.
bool run_sync(Connection& c) {
    for (int i = 0; i < kRequests; ++i) {
        HisDataRequest e{};
        e.recid = c.recs[i];
        e.time1 = XTS{10000, kCycle};
        e.time2 = XTS{10000 + 10 * kPerPoint, kCycle};
        e.nfields = 1;
        e.ftags = &c.ft;
        e.dtypes = &kType;
        e.limit = kPerPoint;
        ERRBLOCK eb{};
        // A single blocking request. Its result is released by SMRHIS34DATA_FREE before the check
        // returns.
        SMRHIS34DATA(1, &e, nullptr, &eb);
        const bool good = eb.code == 0 && e.nvalues == kPerPoint;
        SMRHIS34DATA_FREE(1, &e);
        if (!good) return false;
    }
    return true;
}

void BM_Async100x1000_vs_Sync(benchmark::State& state) {
    Connection& c = conn();
    if (!c.ok) return state.SkipWithError("no server, or no port mapper for the callback service");
    double async_s = 0, sync_s = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        if (!run_async(c)) return state.SkipWithError("asynchronous reads failed");
        auto t1 = Clock::now();
        if (!run_sync(c)) return state.SkipWithError("synchronous reads failed");
        auto t2 = Clock::now();
        const double a = std::chrono::duration<double>(t1 - t0).count();
        async_s += a;
        sync_s += std::chrono::duration<double>(t2 - t1).count();
        // Only the asynchronous time becomes the iteration time; the synchronous time is
        // accumulated separately for the counters.
        state.SetIterationTime(a);
    }
    const double n = double(state.iterations());
    state.counters["async_ms"] = async_s / n * 1000;
    state.counters["sync_ms"] = sync_s / n * 1000;
    // For example, 200 ms synchronous against 50 ms asynchronous gives 4.0. The guard avoids
    // dividing by zero.
    state.counters["overlap"] = async_s > 0 ? sync_s / async_s : 0;
    // Each iteration reads 100 × 1,000 = 100,000 values; kIsRate turns the total into a per-second
    // rate.
    state.counters["values/s"] = benchmark::Counter(double(kRequests) * kPerPoint * n, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Async100x1000_vs_Sync)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
