// Mantissa text in bases 2..72: writing, reading, round trips.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "guarded_field.h"
#include "velquor34_api.h"

using vq34test::GuardedField;

namespace {

std::string write(double v, int base, int len, uint8_t* st_out = nullptr, int16_t* n_out = nullptr) {
    GuardedField f(len > 0 ? len : 0);
    int16_t n = -1;
    uint8_t st = 9;
    DBL2MASCII(&v, static_cast<int16_t>(base), static_cast<int16_t>(len), f.data(), &n, &st);
    EXPECT_TRUE(f.guards_intact());
    if (st_out) *st_out = st;
    if (n_out) *n_out = n;
    return n >= 0 ? f.text().substr(0, static_cast<size_t>(n)) : std::string("<none>");
}

// The text is a fraction of mantissa digits, then '>' for an exponent at or above zero or '<' for
// one below it, then the exponent in the same base. So "1235>3" is 0.1235 × 10^3 = 123.5, "11>10"
// in base 2 is 0.11 (base 2) × 2^2 = 3, and "FF>2" is 0.FF (base 16) × 16^2 = 255.
TEST(Dbl2Mascii, Table) {
    const double inf = std::numeric_limits<double>::infinity();
    struct {
        double value;
        int base;
        const char* text;
    } cases[] = {
        {123.5, 10, "1235>3"}, {0.05, 10, "5<1"},   {100, 10, "1>3"},     {0, 10, "0"},       {-0.0, 10, "0"},
        {-2.5, 10, "-25>1"},  {0.5, 2, "1>0"},      {3, 2, "11>10"},      {0.25, 2, "1<1"},   {1, 72, "1>1"},
        {71, 72, "~>1"},      {72, 72, "1>2"},      {0.5, 16, "8>0"},     {255, 16, "FF>2"},
        {std::numeric_limits<double>::quiet_NaN(), 10, "?"}, {-inf, 10, "-@"}, {inf, 2, "@"},
    };
    for (const auto& c : cases) {
        uint8_t st = 9;
        std::string t = write(c.value, c.base, 80, &st);
        EXPECT_EQ(t, c.text) << c.value << " base " << c.base;
        EXPECT_EQ(st, 0);
    }
    // 1e-300 is 0.1 × 10^-299, so 299 follows the '<'. The next case is the smallest subnormal,
    // 2^-1074 = 0.1 (base 2) × 2^-1073, with 1073 written in binary.
    EXPECT_EQ(write(1e-300, 10, 80), "1<299");
    EXPECT_EQ(write(5e-324, 2, 80), "1<10000110001");
}

TEST(Dbl2Mascii, FullFieldSetsTheStatus) {
    uint8_t st = 9;
    int16_t n = -1;
    // Three columns hold only the first three characters of "1235>3"; n counts those three and
    // status 1 marks the cut text.
    EXPECT_EQ(write(123.5, 10, 3, &st, &n), "123");
    EXPECT_EQ(n, 3);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(write(-1.0, 10, 1, &st, &n), "-");
    EXPECT_EQ(st, 1);
    EXPECT_EQ(write(1.0, 10, 0, &st, &n), "");
    EXPECT_EQ(st, 1);
    EXPECT_EQ(write(1.0, 10, -4, &st, &n), "");
    EXPECT_EQ(st, 1);
    EXPECT_EQ(write(1.0, 10, 4, &st, &n), "1>1");
    EXPECT_EQ(st, 0);
}

TEST(Dbl2Mascii, BadBaseChangesNothingElse) {
    // Bases outside 2..72 fail before any output, for both the double and the single precision
    // writer: n keeps its preset -7 and the '#' field is unchanged.
    for (int base : {1, 0, -2, 73, 1000}) {
        GuardedField f(8);
        int16_t n = -7;
        uint8_t st = 9;
        double v = 1.0;
        DBL2MASCII(&v, static_cast<int16_t>(base), 8, f.data(), &n, &st);
        EXPECT_EQ(st, 1);
        EXPECT_EQ(n, -7);
        EXPECT_EQ(f.text(), "########");
        float fv = 1.0f;
        SGL2MASCII(&fv, static_cast<int16_t>(base), 8, f.data(), &n, &st);
        EXPECT_EQ(st, 1);
        EXPECT_EQ(n, -7);
    }
    uint8_t st = 9;
    int16_t n = 0;
    // Null value and field pointers fail with status 1.
    DBL2MASCII(nullptr, 10, 8, nullptr, &n, &st);
    EXPECT_EQ(st, 1);
}

TEST(Sgl2Mascii, SinglePrecision) {
    float v = 0.1f;
    char buf[40];
    int16_t n = 0;
    uint8_t st = 9;
    SGL2MASCII(&v, 10, 40, buf, &n, &st);
    ASSERT_EQ(st, 0);
    std::string t(buf, static_cast<size_t>(n));
    EXPECT_EQ(t, "1>0");  // the shortest text that reads back as 0.1f
    double back = 0;
    // Read back as a double and narrowed to float, the text must give 0.1f again, so the short
    // text loses nothing at single precision.
    MASCII2DBL(10, n, buf, &back, &st);
    EXPECT_EQ(static_cast<float>(back), v);
    v = 123.5f;
    SGL2MASCII(&v, 10, 40, buf, &n, &st);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "1235>3");
}

TEST(Mascii2Dbl, Table) {
    const double untouched = 777;
    struct {
        const char* text;
        int base;
        int status;
        double value;
    } cases[] = {
        {"1235>3", 10, 0, 123.5},  {"5<1", 10, 0, 0.05},    {"-25>1", 10, 0, -2.5},  {"0", 10, 0, 0},
        {"@", 10, 0, std::numeric_limits<double>::infinity()},
        {"-@", 10, 0, -std::numeric_limits<double>::infinity()},
        {"5>", 10, 1, untouched},  {">3", 10, 1, untouched}, {"-", 10, 1, untouched}, {"X", 10, 1, untouched},
        {"12", 10, 1, untouched},  {"1>Z", 10, 1, untouched}, {"1a>1", 16, 1, untouched}, {"1A>1", 16, 0, 1.625},
        {"a>1", 72, 0, 42},        {"1>9999999", 10, 0, std::numeric_limits<double>::infinity()},
        {"1>100000000", 10, 1, untouched},  // exponent place beyond 16,777,215
        {"1<9999999", 10, 0, 0},   {"0>ZZZ", 36, 0, 0},      {"1-2>1", 10, 1, untouched},
        {"1>-1", 10, 1, untouched}, {"11>10", 2, 0, 3},     {"1<>1", 10, 1, untouched},
    };
    // Each failing text must leave v at its preset 777. Failing texts include a marker with no
    // exponent or no mantissa, no marker, a digit outside the base (lowercase in base 16, where
    // "1A>1" is 0.1A (base 16) × 16 = 1.625), an inner sign, or a second marker. Exponent 9999999
    // overflows to infinity and its negative underflows to zero, both with status 0.
    for (const auto& c : cases) {
        double v = untouched;
        uint8_t st = 9;
        MASCII2DBL(static_cast<int16_t>(c.base), static_cast<int16_t>(std::strlen(c.text)), c.text, &v, &st);
        EXPECT_EQ(st, c.status) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    double v = untouched;
    uint8_t st = 9;
    // "?" reads as NaN with status 0, the same text the writer gives for NaN.
    MASCII2DBL(10, 1, "?", &v, &st);
    EXPECT_EQ(st, 0);
    EXPECT_TRUE(std::isnan(v));
    for (int base : {1, 73}) {
        MASCII2DBL(static_cast<int16_t>(base), 3, "1>1", &v, &st);
        EXPECT_EQ(st, 1);
    }
    // A zero length and a null text fail like a bad base.
    MASCII2DBL(10, 0, "1>1", &v, &st);
    EXPECT_EQ(st, 1);
    MASCII2DBL(10, 3, nullptr, &v, &st);
    EXPECT_EQ(st, 1);
    // A long mantissa: digits beyond the working precision change nothing.
    std::string s = "1" + std::string(3000, '0') + ">1";
    MASCII2DBL(10, static_cast<int16_t>(s.size()), s.data(), &v, &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(v, 1.0);
}

TEST(Mascii, RoundTripsExactly) {
    uint64_t seed = 987654321;
    const int bases[] = {2, 3, 7, 10, 16, 36, 37, 71, 72};
    int checked = 0;
    for (int i = 0; i < 3000; ++i) {
        // One 64-bit linear congruential step. Reinterpreting the state as a double reaches both
        // signs, subnormals and the whole exponent range; the rare all-ones exponents (infinity,
        // NaN) are skipped below.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        double v = std::bit_cast<double>(seed);
        if (!std::isfinite(v)) continue;
        const int base = bases[i % 9];
        char buf[200];
        int16_t n = 0;
        uint8_t st = 9;
        DBL2MASCII(&v, static_cast<int16_t>(base), 200, buf, &n, &st);
        ASSERT_EQ(st, 0) << v;
        double back = 0;
        MASCII2DBL(static_cast<int16_t>(base), n, buf, &back, &st);
        ASSERT_EQ(st, 0) << std::string(buf, static_cast<size_t>(n));
        // Comparing bit patterns rather than values requires every bit of the double to come back.
        EXPECT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(v))
            << v << " base " << base << " text " << std::string(buf, static_cast<size_t>(n));
        ++checked;
    }
    // Only non-finite patterns are skipped, about one draw in 2048, so nearly all 3000 draws must
    // be checked.
    EXPECT_GT(checked, 2500);
}

}  // namespace
