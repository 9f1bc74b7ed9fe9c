// Timestamp arithmetic: TS within the four-year cycle, XTS and XUST.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "velquor34_api.h"

namespace {

// Four years of 1461 days in tenths of seconds: 1461 × 864000 = 1262304000. TS values lie in
// 0..kCycle-1, and half a cycle is 631152000.
constexpr int32_t kCycle = 1262304000;

TEST(TimeForms, TsPlusDelta) {
    struct Case {
        int32_t ts, dt, result;
    };
    // TSPLUSDT wraps the sum into the cycle; for example 1262303999 + 631151999 - 1262304000 =
    // 631151998. It returns -1 when ts is outside the cycle or |dt| reaches half a cycle.
    const Case cases[] = {
        {1262303999, 1, 0},
        {0, -1, 1262303999},
        {0, 631152000, -1},
        {0, -631152000, -1},
        {0, 631151999, 631151999},
        {0, -631151999, 631152001},
        {1262303999, 631151999, 631151998},
        {100, 0, 100},
        {-1, 0, -1},
        {kCycle, 0, -1},
        {INT32_MIN, 5, -1},
        {5, INT32_MIN, -1},
        {5, INT32_MAX, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TSPLUSDT(c.ts, c.dt), c.result) << c.ts << " + " << c.dt;
    }
}

TEST(TimeForms, DeltaTheShorterWayAroundTheCycle) {
    struct Case {
        int32_t a, b, result;
    };
    // a - b is taken the shorter way round, so 0 - 1262303999 is 1. A gap of exactly half a cycle
    // comes out as -631152000 in either order. For 700000000 - 100 the direct gap exceeds half a
    // cycle, so one cycle is subtracted. Both spellings of the call must agree.
    const Case cases[] = {
        {0, 1262303999, 1},
        {1262303999, 0, -1},
        {631152000, 0, -631152000},
        {631151999, 0, 631151999},
        {0, 631152000, -631152000},
        {0, 631151999, -631151999},
        {5, 5, 0},
        {700000000, 100, 700000000 - 100 - kCycle},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CALCDELTIM(c.a, c.b), c.result) << c.a << " - " << c.b;
        EXPECT_EQ(CALCDLTM(c.a, c.b), c.result) << c.a << " - " << c.b;
    }
    // Inputs outside the cycle are not validated, but never undefined.
    (void)CALCDELTIM(INT32_MIN, INT32_MAX);
    (void)CALCDELTIM(INT32_MAX, INT32_MIN);
}

TEST(TimeForms, ExtendedDifference) {
    struct Case {
        XTS a, b;
        double result;
    };
    const Case cases[] = {
        {{10, 19}, {5, 18}, 5.0 + 1262304000.0},
        {{0, 18}, {1262303999, 18}, -1262303999.0},
        {{0, 0}, {0, 40}, -40.0 * 1262304000.0},
        {{INT32_MAX, 0}, {INT32_MIN, 0}, 4294967295.0},
        {{0, INT32_MAX}, {0, INT32_MIN}, 4294967295.0 * 1262304000.0},
    };
    // The result is (a.ts - b.ts) + (a.cycle - b.cycle) × kCycle, as in 5 + 1 × 1262304000 for the
    // first case; the extreme rows show it is formed without 32-bit overflow.
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(CALCDELXTM(&c.a, &c.b), c.result);
    }
    XTS x{0, 18};
    // A null record on either side gives NaN.
    EXPECT_TRUE(std::isnan(CALCDELXTM(nullptr, &x)));
    EXPECT_TRUE(std::isnan(CALCDELXTM(&x, nullptr)));
}

TEST(TimeForms, ExtendedToUnix) {
    struct Case {
        XTS in;
        XUST out;
    };
    const Case cases[] = {
        {{0, 18}, {63072000, 0}},
        {{9, 18}, {63072000, 900000}},
        {{1262303999, 18}, {63072000 + 126230399, 900000}},
        {{0, 25}, {946684800, 0}},            // 2000-01-01
        {{0, 34}, {63072000 + 16 * 126230400, 0}},
        {{0, 1}, {63072000 - 17 * 126230400, 0}},
        {{-1, 0}, {0, 0}},
        {{-5, 30}, {0, 0}},
        {{0, 0}, {0, 0}},                     // before the 32-bit Unix range
        {{0, 40}, {0, 0}},                    // past it
        {{0, INT32_MIN}, {0, 0}},
    };
    // Cycle 18 starts at Unix second 63072000 and each cycle adds 126230400 seconds; ts tenths
    // become microseconds, so ts 9 gives 900000. A negative ts, or a cycle whose start falls
    // outside the 32-bit Unix range, gives {0, 0}, which is why u starts at other values.
    for (const auto& c : cases) {
        XUST u{12345, 6789};
        XTS2XUST(&c.in, &u);
        EXPECT_EQ(u.seconds, c.out.seconds) << c.in.ts << "/" << c.in.cycle;
        EXPECT_EQ(u.microseconds, c.out.microseconds) << c.in.ts << "/" << c.in.cycle;
    }
}

TEST(TimeForms, UnixToExtended) {
    struct Case {
        XUST in;
        XTS out;
    };
    const Case cases[] = {
        {{63072000, 0}, {0, 18}},
        {{63072000, 999999}, {9, 18}},
        {{63072000 + 126230400, 0}, {0, 19}},
        {{63072000 + 126230399, 999999}, {1262303999, 18}},
        {{946684800, 0}, {0, 25}},
        {{INT32_MAX, 0}, {(INT32_MAX - 63072000 - 16 * 126230400) * 10, 34}},
        {{0, 0}, {-1, 0}},
        {{63071999, 999999}, {-1, 0}},
        {{INT32_MIN, 0}, {-1, 0}},
        // Microseconds out of range are carried into the seconds.
        {{63072000, 1500000}, {15, 18}},
        {{63072001, -100000}, {9, 18}},
        {{63072000, -1}, {-1, 0}},
        {{63072000 + 126230399, 1000000}, {0, 19}},
    };
    // The inverse cuts microseconds to tenths, so 999999 gives ts 9. It first carries out-of-range
    // microseconds into the seconds, and gives {-1, 0} for any time before cycle 18. The 777
    // preset shows that both fields are written.
    for (const auto& c : cases) {
        XTS x{777, 777};
        XUST2XTS(&c.in, &x);
        EXPECT_EQ(x.ts, c.out.ts) << c.in.seconds << "/" << c.in.microseconds;
        EXPECT_EQ(x.cycle, c.out.cycle) << c.in.seconds << "/" << c.in.microseconds;
    }
}

TEST(TimeForms, NullRecordsAreRefused) {
    XTS x{1, 2};
    XUST u{3, 4};
    XTS2XUST(nullptr, &u);
    XTS2XUST(&x, nullptr);
    XUST2XTS(nullptr, &x);
    XUST2XTS(&u, nullptr);
    // With either pointer null, neither record is changed.
    EXPECT_EQ(x.ts, 1);
    EXPECT_EQ(x.cycle, 2);
    EXPECT_EQ(u.seconds, 3);
    EXPECT_EQ(u.microseconds, 4);
}

}  // namespace
