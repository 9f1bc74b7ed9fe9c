// Value calls and name searches from several threads at once, on two servers.
#include <atomic>
#include <thread>
#include <vector>

#include "data_fixture.h"

namespace vq34test {
namespace {

using Threads = DataTest;

TEST_F(Threads, ReadsWritesAndSearchesFromManyThreads) {
    int16_t s1 = start(), s2 = start(8);
    const int32_t fv = ftag("TK101_LEVEL", "IP_VALUE");
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            const int16_t s = t % 2 ? s2 : s1;
            const int32_t rec = DaEmbedServerIndex(t < 2 ? 200 : 201, s);
            int16_t type = DA_DT_DOUBLE, done = 0;
            for (int i = 0; i < 100; ++i) {
                ERRBLOCK eb{};
                double w = t * 1000 + i, r = -1;
                WDBVALS(rec, 1, &fv, &type, &w, &done, &eb);
                if (eb.code != 0) ++failures;
                RDBVALS(rec, 1, &fv, &type, &r, &done, &eb);
                // Threads 0/2 and 1/3 share no record, so each reads its own write.
                if (eb.code != 0 || r != w) ++failures;
                if (NAME2RECID("TK101", 5) != DaEmbedServerIndex(100, s1)) ++failures;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace vq34test
