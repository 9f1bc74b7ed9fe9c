// Asynchronous and synchronous history reads from eight threads against two
// servers while answers, cancels and expiries interleave (run under
// ThreadSanitizer in CI): every answer handed over is whole and right, every
// completion routine runs once, and the table ends empty.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <set>
#include <mutex>
#include <thread>
#include <vector>

#include "async_fixture.h"
#include "history/async.h"
#include "servers/connect.h"
#include "servers/server.h"

namespace {

using vq34test::g_portmapper;
using vq34test::make_sure_callback;
using Clock = std::chrono::steady_clock;

// Both servers load this database: one definition with a history field VALUE and two records, P1
// and P2.
const char* kDb = R"(
definition PointDef id=10
    field VALUE  double history
end
record P1 PointDef id=100
end
record P2 PointDef id=101
end
)";

// Builds a timestamp with ts in its first word and a fixed 30 in its second.
XTS at(int32_t ts) { return XTS{ts, 30}; }

std::mutex g_seen_lock;
std::multiset<int32_t> g_seen;  // ids whose routine ran
// Only an answer with two entries and no error is recorded. A multiset keeps duplicates, so a
// routine that ran twice would be caught.
void on_done(int32_t id, int32_t count, ERRBLOCK* eb) {
    if (count != 2 || eb->code != 0) return;
    std::lock_guard<std::mutex> g(g_seen_lock);
    g_seen.insert(id);
}

class AsyncThreads : public vq34test::AsyncTest {};

TEST_F(AsyncThreads, EightThreadsTwoServers) {
    // start is assumed to return a positive server index on success, which the next two lines
    // check.
    int16_t index[2] = {start(12, kDb, {"--async-delay", "5"}), start(12, kDb)};
    ASSERT_GT(index[0], 0);
    ASSERT_GT(index[1], 0);
    make_sure_callback(g_portmapper, index[0]);
    make_sure_callback(g_portmapper, index[1]);
    int32_t ft = 0;
    int32_t rec[2][2] = {};
    // Each server in turn is made the default so ftag and recid resolve on it. One value,
    // 10*(s+1)+p, is then stored at time 1000; for example, the second server's P2 holds 21.
    for (int s = 0; s < 2; ++s) {
        ASSERT_TRUE(DaSetDefaultServer(index[s], nullptr));
        ft = ftag("P1", "VALUE");
        const int32_t ids[2] = {recid("P1"), recid("P2")};
        for (int p = 0; p < 2; ++p) {
            // The server's index is embedded into each record id so later queries reach that
            // server without relying on the default.
            rec[s][p] = DaEmbedServerIndex(DaGetRecordId(ids[p]), index[s]);
            double d = 10.0 * (s + 1) + p;
            XTS t = at(1000);
            void* ptrs[1] = {&d};
            int16_t type = DA_DT_DOUBLE, stored = 0;
            ERRBLOCK eb{};
            WHIS34DAT(0, rec[s][p], 0, 1, &ft, &type, ptrs, 0, &t, &stored, &eb);
            ASSERT_EQ(eb.code, 0);
        }
    }
    constexpr int kThreads = 8, kRounds = 25;
    std::atomic<int> failures{0}, with_routine{0}, handed{0};
    // Each thread seeds its generator from its own number, so its sequence of choices repeats from
    // run to run; only the interleaving varies.
    auto worker = [&](int t) {
        std::mt19937 rnd(unsigned(t) * 7919u);
        int16_t type = DA_DT_DOUBLE;
        for (int round = 0; round < kRounds; ++round) {
            const int s = int(rnd() % 2);
            HisDataQuery q[2] = {};
            for (int p = 0; p < 2; ++p) {
                q[p].recid = rec[s][p];
                q[p].time1 = at(1000);
                q[p].time2 = at(2000);
                q[p].nfields = 1;
                q[p].ftags = &ft;
                q[p].dtypes = &type;
                q[p].limit = 2;
            }
            ERRBLOCK eb{};
            int32_t id = 0;
            switch (rnd() % 4) {
            // This case falls through to polling with a non-zero id, so the same request is both
            // polled and answered through its routine.
            case 0: {  // with a routine, collected
                AMRHIS34DATA(&id, 0, 30, 2, q, on_done, &eb);
                if (eb.code != 0) break;
                with_routine.fetch_add(1);
                [[fallthrough]];
            }
            case 1: {  // polled until complete
                if (id == 0) AMRHIS34DATA(&id, 0, 30, 2, q, nullptr, &eb);
                if (eb.code != 0) break;
                HisDataRequest* r = nullptr;
                int32_t n = 0;
                // The request is polled every 2 ms for at most 10 s.
                const auto end = Clock::now() + std::chrono::seconds(10);
                while (AMRHIS34DATA_RDY(id, &r, &n, &eb) == 0 && Clock::now() < end)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                // A good answer has two entries, one value in the first, the stored P2 value in
                // the second, and the queried server's index in the returned record id.
                if (eb.code != 0 || n != 2 || r == nullptr || r[0].nvalues != 1 ||
                    static_cast<double*>(r[1].values[0])[0] != 10.0 * (s + 1) + 1 ||
                    DaGetServerIndex(r[1].recid) != index[s]) {
                    failures.fetch_add(1);
                } else {
                    handed.fetch_add(1);
                }
                // The answer is freed on every path, including failure, so the table and memory do
                // not keep it.
                AMRHIS34DATA_FREE(r, n);
                break;
            }
            // Half of the cancels come after a 10 ms pause, so some land after the answer has
            // arrived.
            case 2:  // cancelled, before or after its answer
                AMRHIS34DATA(&id, 0, 30, 2, q, nullptr, &eb);
                if (eb.code != 0) break;
                if (rnd() % 2) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                AMRHIS34DATA_CANCEL(id, 0);
                break;
            // This request has a time-out of 1 and is never collected. A synchronous read of the
            // other server's records runs while it waits.
            default: {  // left to expire, and a synchronous read meanwhile
                AMRHIS34DATA(&id, 0, 1, 2, q, nullptr, &eb);
                HisDataRequest e[2] = {};
                for (int p = 0; p < 2; ++p) {
                    e[p].recid = rec[1 - s][p];
                    e[p].time1 = at(1000);
                    e[p].time2 = at(2000);
                    e[p].nfields = 1;
                    e[p].ftags = &ft;
                    e[p].dtypes = &type;
                    e[p].limit = 2;
                }
                SMRHIS34DATA(2, e, nullptr, &eb);
                if (eb.code != 0 || e[0].nvalues != 1) failures.fetch_add(1);
                SMRHIS34DATA_FREE(2, e);
                break;
            }
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(worker, t);
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GT(handed.load(), 0);
    // Every routine ran exactly once.
    const auto end = Clock::now() + std::chrono::seconds(10);
    for (;;) {
        size_t seen;
        {
            std::lock_guard<std::mutex> g(g_seen_lock);
            seen = g_seen.size();
        }
        if (seen >= size_t(with_routine.load()) || Clock::now() > end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    {
        std::lock_guard<std::mutex> g(g_seen_lock);
        EXPECT_EQ(g_seen.size(), size_t(with_routine.load()));
        // A count of 1 for each id shows that no routine ran twice.
        for (int32_t id : g_seen) EXPECT_EQ(g_seen.count(id), 1u);
    }
    // What nobody collected expires (time-out 1 s, one expiry pass).
    const auto drained = Clock::now() + std::chrono::seconds(12);
    while (vq34::async::table_size() > 0 && Clock::now() < drained)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(vq34::async::table_size(), 0u);
}

}  // namespace
