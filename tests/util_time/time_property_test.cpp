// Property tests: the time forms against the C library's calendar
// (timegm/gmtime_r/strftime), round trips of every conversion pair, and a
// bounded fuzz pass over the text parsers.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <random>
#include <string>

#include "test_support.h"
#include "time_test_support.h"
#include "velquor34_api.h"

using timetest::ExactText;
using timetest::Guarded;

namespace {

constexpr int kSamples = 4000;

time_t utc(int year, int month, int day) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    return timegm(&tm);
}

std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Random Unix times from 1972 to 2038 against the calendar: XUST -> XTS gives
// the cycle of the year and the tenths since its start; the TS splits into a
// day and a time of day that the calendar agrees with; the day in the century
// (from 2000 on) formats and parses as the calendar's date; and XTS -> XUST
// gives the time back, cut to tenths.
TEST(TimeProperty, ExtendedTimesAgreeWithTheCalendar) {
    vq34test::ScopedEnv tz("TZ", "Europe/Berlin");  // must not matter
    tzset();
    std::mt19937 rng(20261212);
    std::uniform_int_distribution<int32_t> secs(63072000, INT32_MAX);
    std::uniform_int_distribution<int32_t> micros(0, 999999);
    const time_t y2000 = utc(2000, 1, 1);
    for (int i = 0; i < kSamples; ++i) {
        const XUST u{secs(rng), micros(rng)};
        SCOPED_TRACE(std::to_string(u.seconds) + "/" + std::to_string(u.microseconds));
        XTS x{};
        XUST2XTS(&u, &x);

        std::tm tm{};
        const time_t t = u.seconds;
        gmtime_r(&t, &tm);
        const int year = tm.tm_year + 1900;
        const int cycle_year = year - (year - 1972) % 4;
        ASSERT_EQ(x.cycle, 18 + (cycle_year - 1972) / 4);
        const int64_t since = int64_t{t} - utc(cycle_year, 1, 1);
        ASSERT_EQ(x.ts, since * 10 + u.microseconds / 100000);

        const int32_t time_of_day = x.ts % 864000;
        ASSERT_EQ(time_of_day, (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) * 10 + u.microseconds / 100000);
        Guarded tf(10);
        uint8_t st = 9;
        TIME2ASCII(time_of_day, 10, tf.field(), &st);
        ASSERT_EQ(st, 0);
        char expect[32];
        std::strftime(expect, sizeof expect, "%H:%M:%S", &tm);
        ASSERT_EQ(tf.text(), std::string(expect) + "." + std::to_string(u.microseconds / 100000));
        ASSERT_TRUE(tf.guards_intact());

        if (t >= y2000) {
            const int32_t date = (x.cycle - 25) * 1461 + x.ts / 864000;
            ASSERT_EQ(date, (t - y2000) / 86400);
            Guarded df(9);
            DATE2ASCII(date, 9, 1, df.field(), &st);
            ASSERT_EQ(st, 0);
            std::strftime(expect, sizeof expect, "%d-%b-%y", &tm);
            ASSERT_EQ(df.text(), upper(expect));
            int32_t back = -1;
            ASCII2DATE(df.field(), 9, 1, &back, &st);
            ASSERT_EQ(st, 0);
            ASSERT_EQ(back, date);
        }

        XUST r{};
        XTS2XUST(&x, &r);
        ASSERT_EQ(r.seconds, u.seconds);
        ASSERT_EQ(r.microseconds, u.microseconds / 100000 * 100000);
    }
}

// Every DATE of the century in every format: the text is the calendar's
// (year 00 taken as 2000) and parses back to the same DATE.
TEST(TimeProperty, EveryDateInEveryFormatRoundTrips) {
    const char* wide[6] = {"%d/%m/%y ", "%d-%b-%y", "%m/%d/%y ", "%b-%d-%y", "%y/%m/%d ", "%y-%b-%d"};
    const char* narrow[6] = {"%d/%m ", "%d-%b", "%m/%d ", "%b-%d", "%m/%d ", "%b-%d"};
    const time_t y2000 = utc(2000, 1, 1);
    for (int32_t date = 0; date < 36525; ++date) {
        std::tm tm{};
        const time_t t = y2000 + int64_t{date} * 86400;
        gmtime_r(&t, &tm);
        for (int16_t f = 0; f < 6; ++f) {
            char expect[16];
            Guarded g9(9), g6(6);
            uint8_t st = 9;
            DATE2ASCII(date, 9, f, g9.field(), &st);
            ASSERT_EQ(st, 0);
            std::strftime(expect, sizeof expect, wide[f], &tm);
            ASSERT_EQ(g9.text(), upper(expect)) << date << " format " << f;
            DATE2ASCII(date, 6, f, g6.field(), &st);
            ASSERT_EQ(st, 0);
            std::strftime(expect, sizeof expect, narrow[f], &tm);
            ASSERT_EQ(g6.text(), upper(expect)) << date << " format " << f;
            ASSERT_TRUE(g9.guards_intact() && g6.guards_intact());
            int32_t back = -1;
            ASCII2DATE(g9.field(), 9, f, &back, &st);
            ASSERT_EQ(st, 0);
            ASSERT_EQ(back, date) << g9.text();
        }
    }
}

// Periods and delta times: the formatted text is the printf one and parses back.
TEST(TimeProperty, PeriodsAndDeltasRoundTrip) {
    std::mt19937 rng(42);
    std::uniform_int_distribution<int32_t> period(0, 631151999);
    std::uniform_int_distribution<int> fmt(-1, 1);
    for (int i = 0; i < kSamples; ++i) {
        const int32_t p = i == 0 ? 631151999 : period(rng);
        const int16_t f = static_cast<int16_t>(fmt(rng));
        char expect[32];
        const int h = p / 36000, m = p / 600 % 60, s = p / 10 % 60, d = p % 10;
        if (f < 0)
            std::snprintf(expect, sizeof expect, "%05d:%02d", h, m);
        else if (f > 0)
            std::snprintf(expect, sizeof expect, "%05d:%02d:%02d", h, m, s);
        else
            std::snprintf(expect, sizeof expect, "%05d:%02d:%02d.%d", h, m, s, d);
        const int16_t width = static_cast<int16_t>(std::strlen(expect));
        Guarded g(width);
        uint8_t st = 9;
        PTIM2ASCII(p, f, width, g.field(), &st);
        ASSERT_EQ(st, 0);
        ASSERT_EQ(g.text(), expect);
        ASSERT_TRUE(g.guards_intact());
        int32_t back = -1;
        ASCII2PTIM(g.field(), width, &back, &st);
        ASSERT_EQ(st, 0);
        const int32_t cut = f < 0 ? p / 600 * 600 : f > 0 ? p / 10 * 10 : p;
        ASSERT_EQ(back, cut);

        const int32_t dt = (i & 1) ? -p : p;
        Guarded gd(static_cast<int16_t>(width + 1));
        DTIM2ASCII(dt, f, static_cast<int16_t>(width + 1), gd.field(), &st);
        ASSERT_EQ(st, 0);
        ASSERT_EQ(gd.text(), std::string(1, dt < 0 ? '-' : '+') + expect);
        ASCII2DTIM(gd.field(), static_cast<int16_t>(width + 1), &back, &st);
        ASSERT_EQ(st, 0);
        ASSERT_EQ(back, dt < 0 ? -cut : cut);
    }
}

// TS arithmetic against plain 64-bit modular arithmetic.
TEST(TimeProperty, CycleArithmeticAgreesWithModularArithmetic) {
    constexpr int64_t kCycle = 1262304000;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> ts(0, kCycle - 1);
    std::uniform_int_distribution<int32_t> dt(-631151999, 631151999);
    for (int i = 0; i < kSamples; ++i) {
        const int32_t a = ts(rng), d = dt(rng);
        const int32_t moved = TSPLUSDT(a, d);
        ASSERT_EQ(moved, ((int64_t{a} + d) % kCycle + kCycle) % kCycle);
        const int32_t back = CALCDELTIM(moved, a);
        ASSERT_EQ(back, d);  // |d| below half a cycle: the shorter way is d itself
        const XTS xa{a, 20}, xb{moved, 20 + static_cast<int32_t>((int64_t{a} + d < 0) ? -1 : (int64_t{a} + d >= kCycle) ? 1 : 0)};
        ASSERT_DOUBLE_EQ(CALCDELXTM(&xb, &xa), static_cast<double>(d));
    }
}

// Random texts into every parser: status 0 or 1 only, no read past the text,
// the output untouched on failure, and whatever is accepted is in range and
// formats back to a text that parses to the same value. Inputs are raw random
// bytes and valid texts with a few random edits (to reach the accepting paths).
TEST(TimeProperty, ParsersSurviveRandomInput) {
    std::mt19937 rng(1234);
    const char* seeds[] = {"0:00",      "17531:59:59.9", "-1:00:00.5", "D0:01",     "+23:59",
                           "29-FEB-00", "31/12/99 ",     "1/2/3",      "DEC-31-99", "99-jan-01"};
    const std::string alphabet = "0123456789:./-+D JAN\t\x80\xff";
    std::uniform_int_distribution<int> len_d(0, 18);
    std::uniform_int_distribution<size_t> seed_d(0, std::size(seeds) - 1);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> edits_d(0, 3);
    std::uniform_int_distribution<int> fmt_d(-1, 6);
    int accepted_periods = 0, accepted_dates = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string s;
        if (i % 4 == 0) {
            s.resize(static_cast<size_t>(len_d(rng)));
            for (auto& c : s) c = static_cast<char>(byte(rng));
        } else {
            s = seeds[seed_d(rng)];
            for (int e = edits_d(rng); e > 0; --e) {
                const size_t at = std::uniform_int_distribution<size_t>(0, s.size())(rng);
                const char c = alphabet[pick(rng)];
                switch (byte(rng) % 3) {
                    case 0: s.insert(at, 1, c); break;
                    case 1: if (at < s.size()) s.erase(at, 1); break;
                    default: if (at < s.size()) s[at] = c; break;
                }
            }
        }
        ExactText t(s);
        constexpr int32_t kMark = 0x5A5A5A5A;
        uint8_t st = 9;
        int32_t v = kMark;

        ASCII2PTIM(t.data(), t.len, &v, &st);
        ASSERT_TRUE(st == 0 || st == 1);
        if (st == 0) {
            ++accepted_periods;
            ASSERT_TRUE(v >= 0 && v <= 631151999) << s;
        } else {
            ASSERT_EQ(v, kMark);
        }

        v = kMark;
        ASCII2DTIM(t.data(), t.len, &v, &st);
        ASSERT_TRUE(st == 0 || st == 1);
        if (st == 0) {
            ASSERT_TRUE(v >= -631151999 && v <= 631151999) << s;
            Guarded g(16);
            uint8_t st2 = 9;
            DTIM2ASCII(v, 0, 16, g.field(), &st2);
            ASSERT_EQ(st2, 0);
            int32_t again = kMark;
            ASCII2DTIM(g.field(), 16, &again, &st2);
            ASSERT_EQ(st2, 0);
            ASSERT_EQ(again, v);
        } else {
            ASSERT_EQ(v, kMark);
        }

        v = kMark;
        ASCII2TIME(t.data(), t.len, &v, &st);
        ASSERT_TRUE(st == 0 || st == 1);
        if (st == 0) {
            ASSERT_TRUE(v >= 0 && v < 864000);
        }

        const int16_t f = static_cast<int16_t>(fmt_d(rng));
        v = kMark;
        ASCII2DATE(t.data(), t.len, f, &v, &st);
        ASSERT_TRUE(st == 0 || st == 1);
        if (st == 0) {
            ++accepted_dates;
            ASSERT_TRUE(v >= 0 && v <= 36524) << s;
            Guarded g(9);
            uint8_t st2 = 9;
            DATE2ASCII(v, 9, f, g.field(), &st2);
            ASSERT_EQ(st2, 0);
            int32_t again = kMark;
            ASCII2DATE(g.field(), 9, f, &again, &st2);
            ASSERT_EQ(st2, 0);
            ASSERT_EQ(again, v);
        } else {
            ASSERT_EQ(v, kMark);
        }
    }
    // The alphabet reaches the accepting paths of both grammars.
    EXPECT_GT(accepted_periods, 0);
    EXPECT_GT(accepted_dates, 0);
}

}  // namespace
