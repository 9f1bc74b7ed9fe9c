// The conversions and comparisons keep no shared state: many threads at once
// (including the first national-character comparison of the process, which
// makes the locale object) give the same answers as one.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "velquor34_api.h"

namespace {

TEST(UtilConcurrency, ManyThreadsSameAnswers) {
    std::atomic<int> wrong{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < 300; ++i) {
                if (COMPCHARS("\xe9 a", 3, "\xe9" "A", 2) != 0) ++wrong;
                if (COMPCHARS("\xe9x", 2, "\xe9y", 2) != 1) ++wrong;
                const double v = t * 1000.25 + i;
                char f[12];
                uint8_t st = 9;
                DUBL2ASCII(&v, 12, 6, f, &st);
                double back = 0;
                ASCII2DUBL(f, 12, &back, &st);
                if (st != 0 || back != v) ++wrong;
                char m[40];
                int16_t n = 0;
                DBL2MASCII(&v, static_cast<int16_t>(2 + (i % 71)), 40, m, &n, &st);
                MASCII2DBL(static_cast<int16_t>(2 + (i % 71)), n, m, &back, &st);
                if (st != 0 || back != v) ++wrong;
                char l[11];
                LONG2ASCII(-i * 7919, 11, 10, l, &st);
                int32_t iv = 0;
                ASCII2LONG(l, 11, 10, &iv, &st);
                if (st != 0 || iv != -i * 7919) ++wrong;
            }
        });
    }
    go = true;
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
