// Floating-point text fields: decimal parsing, fixed-point and E forms,
// special values and the floating-point exception mask.
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "guarded_field.h"
#include "velquor34_api.h"

using vq34test::GuardedField;

namespace {

// Preset into outputs so a test can tell a value left unwritten from one that was stored.
constexpr double kUntouched = 777.0;

// Compare bit patterns so that -0.0 differs from 0.0 and a NaN equals itself.
uint64_t bits(double d) { return std::bit_cast<uint64_t>(d); }
uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

uint8_t parse(const std::string& s, double* v) {
    // Status starts at 9, a value no call returns, so a status that was never written fails the
    // check.
    uint8_t st = 9;
    ASCII2DUBL(s.data(), static_cast<int16_t>(s.size()), v, &st);
    return st;
}

TEST(Ascii2Dubl, Table) {
    const double inf = std::numeric_limits<double>::infinity();
    // Status 0 is success and 1 a rejected field, whose value stays kUntouched. The table expects
    // leading blanks accepted but trailing ones rejected, and a field of only '-' or '+' read as
    // an infinity. An empty exponent reads as 0 and blanks inside the exponent are skipped ("1E+
    // 3" is 1000). A blank between the mantissa sign and its digits is rejected. Overflow gives an
    // infinity and underflow zero, both with status 0.
    struct {
        const char* text;
        int status;
        double value;
    } cases[] = {
        {"1.5E2", 0, 150},      {"1.5e-2", 0, 0.015},   {"  -.5", 0, -0.5},   {"1.2.3", 1, kUntouched},
        {"---", 0, -inf},       {"-", 0, -inf},         {"+++", 0, inf},      {"5-", 1, kUntouched},
        {"1.5 ", 1, kUntouched}, {"0.1", 0, 0.1},       {"5.", 0, 5},         {".5", 0, 0.5},
        {".", 1, kUntouched},   {"E5", 1, kUntouched},  {"1e", 0, 1},         {"1E 0-2", 0, 0.01},
        {"1E+ 3", 0, 1000},     {" +5", 0, 5},          {"+ 5", 1, kUntouched}, {"1,5", 1, kUntouched},
        {"1.5x", 1, kUntouched}, {"1e5x", 1, kUntouched}, {"1e1.5", 1, kUntouched}, {"x1", 1, kUntouched},
        {"?" "?-", 1, kUntouched}, {"-?", 1, kUntouched},  {"1e400", 0, inf},    {"-1e400", 0, -inf},
        {"1e-400", 0, 0},       {"0e999999999999999", 0, 0}, {"1e999999999999999", 0, inf},
        {"4.9406564584124654e-324", 0, 4.9406564584124654e-324},
        {"1.7976931348623157e308", 0, DBL_MAX}, {"000000000000000000000000001", 0, 1},
        {"123456789012345678901234567890", 0, 123456789012345678901234567890.0},
        {"9007199254740993", 0, 9007199254740992.0},  // tie to even, like strtod
        {"   7", 0, 7},         {"7   ", 1, kUntouched}, {"1e-5", 0, 1e-5},
    };
    for (const auto& c : cases) {
        double v = kUntouched;
        EXPECT_EQ(parse(c.text, &v), c.status) << c.text;
        EXPECT_EQ(bits(v), bits(c.value)) << c.text << " gave " << v;
    }
    double v = kUntouched;
    // A field of '?' gives the quiet NaN with bit pattern 0x7FF8000000000000.
    EXPECT_EQ(parse("?", &v), 0);
    EXPECT_EQ(bits(v), 0x7FF8000000000000ull);
    EXPECT_EQ(parse("???E+5", &v), 0);  // the exponent of a special is ignored
    EXPECT_EQ(bits(v), 0x7FF8000000000000ull);
    // "-0" keeps its sign bit.
    EXPECT_EQ(parse("-0", &v), 0);
    EXPECT_TRUE(std::signbit(v));
}

TEST(Ascii2Dubl, LongMantissasRoundCorrectly) {
    // Many digits: the result is the correctly rounded one (as strtod).
    std::string s = "0." + std::string(400, '0') + "1e405";
    double v = 0;
    ASSERT_EQ(parse(s, &v), 0);
    EXPECT_EQ(v, 10000.0);
    s = "1." + std::string(2000, '0') + "1";
    ASSERT_EQ(parse(s, &v), 0);
    EXPECT_EQ(v, 1.0);
    // A thousand nines times 10^-1000 is 1 - 10^-1000, which rounds to 1.0.
    s = std::string(1000, '9') + "e-1000";
    ASSERT_EQ(parse(s, &v), 0);
    EXPECT_EQ(v, 1.0);
    // A halfway case decided only by a digit far beyond the kept ones.
    s = "9007199254740993." + std::string(900, '0') + "1";
    ASSERT_EQ(parse(s, &v), 0);
    EXPECT_EQ(v, 9007199254740994.0);
}

TEST(Ascii2Dubl, BadArguments) {
    double v = kUntouched;
    uint8_t st = 9;
    // Zero or negative length, null text and a null output each give status 1, and v stays
    // untouched.
    ASCII2DUBL("1", 0, &v, &st);
    EXPECT_EQ(st, 1);
    ASCII2DUBL("1", -5, &v, &st);
    EXPECT_EQ(st, 1);
    ASCII2DUBL(nullptr, 3, &v, &st);
    EXPECT_EQ(st, 1);
    ASCII2DUBL("1", 1, nullptr, &st);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(v, kUntouched);
    // ASC2DUBL adds a 1-based start column: column 3 with length 4 is "1.25".
    ASC2DUBL("ab1.25", 3, 4, &v, &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(v, 1.25);
    ASC2DUBL("ab1.25", -1, 4, &v, &st);
    EXPECT_EQ(st, 1);
}

TEST(Ascii2Real, SinglePrecision) {
    // 16777217 is 2^24 + 1, halfway between two floats, and rounds to even 2^24. "1.4e-45" becomes
    // the smallest subnormal (bit pattern 1), and 1e39 exceeds FLT_MAX and becomes +inf with
    // status 0.
    struct {
        const char* text;
        uint32_t bits;
    } cases[] = {
        {"0.1", bits(0.1f)},       {"3.4028235e38", bits(FLT_MAX)}, {"1e39", 0x7F800000u},
        {"-", 0xFF800000u},        {"?", 0x7FC00000u},              {"+", 0x7F800000u},
        {"16777217", bits(16777216.0f)}, {"1.4e-45", 1u},           {"-2.5", bits(-2.5f)},
    };
    for (const auto& c : cases) {
        float v = 5;
        uint8_t st = 9;
        ASCII2REAL(c.text, static_cast<int16_t>(std::strlen(c.text)), &v, &st);
        EXPECT_EQ(st, 0) << c.text;
        EXPECT_EQ(bits(v), c.bits) << c.text;
    }
    float v = 5;
    uint8_t st = 9;
    // Rejected text leaves the float at 5.
    ASCII2REAL("1..", 3, &v, &st);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(v, 5.0f);
    ASC2REAL("  x8", 4, 1, &v, &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(v, 8.0f);
}

// Value, field width W, point setting d and expected text. A d below 32 is a fixed-point setting;
// a d from 33 to 95 selects the E form with d - 32 significant digits.
struct DubCase {
    double value;
    int width, d;
    const char* text;
};

std::string format(double v, int w, int d, uint8_t* st_out = nullptr) {
    // Formats into a field of exactly w columns, runs the guard check on every call and returns
    // the text.
    GuardedField f(w);
    uint8_t st = 9;
    DUBL2ASCII(&v, static_cast<int16_t>(w), static_cast<int16_t>(d), f.data(), &st);
    EXPECT_TRUE(f.guards_intact()) << v << " " << w << " " << d;
    if (st_out) *st_out = st;
    return f.text();
}

TEST(Dubl2Ascii, FixedPoint) {
    // In fixed point, W - d - 2 is the most decimals shown (3.14159 at W 8, d 2 gets 4). Decimals
    // are then dropped one at a time until the integer part fits, down to a bare trailing point:
    // 99.996 at W 6, d 2 rounds to 100.00 and is shown as " 100.0". A value that still doesn't fit
    // fills the field with '>', or with '<' when negative. A zero before the point is dropped when
    // only the sign column is left (" .250"), and a negative value that rounds to zero keeps its
    // '-'.
    const DubCase cases[] = {
        {3.14159, 8, 2, "  3.1416"},
        {12345.6, 8, 2, " 12345.6"},
        {1234567.0, 8, 2, ">>>>>>>>"},
        {-1234567.0, 8, 2, "<<<<<<<<"},
        {123456.0, 8, 2, " 123456."},
        {-123456.0, 8, 2, "-123456."},
        {-1234567.0, 9, 2, "-1234567."},
        {-12345678.0, 9, 2, "<<<<<<<<<"},
        {-12345.0, 8, 2, "-12345.0"},
        {-0.5, 6, 1, "-0.500"},
        {0.25, 5, 0, " .250"},
        {0.125, 4, 0, " .13"},  // half a unit rounds away from zero
        {-0.125, 4, 0, "-.13"},
        {2.5, 3, 1, " 3."},
        {99.96, 6, 1, " 99.96"},
        {99.996, 6, 2, " 100.0"},
        {0.0, 6, 2, "  0.00"},
        {-0.001, 6, 2, " -0.00"},
        {0.9996, 5, 0, " 1.00"},
        {5.0, 5, 0, " 5.00"},
        {1e300, 20, 2, ">>>>>>>>>>>>>>>>>>>>"},
        {1e20, 24, 2, " 100000000000000000000.0"},
        {0.1, 25, 1, " 0.1000000000000000055511"},
        {1.0, 34, 31, "                               1.0"},
        {7.0, 2, 0, ">>"},
    };
    for (const auto& c : cases) {
        uint8_t st = 9;
        EXPECT_EQ(format(c.value, c.width, c.d, &st), c.text) << c.value << " W=" << c.width << " d=" << c.d;
        EXPECT_EQ(st, 0);
    }
}

TEST(Dubl2Ascii, ManyDecimalsAreExact) {
    // Digits come from the exact binary value, however wide the field.
    std::string t = format(0.25, 2000, 0);
    EXPECT_EQ(t.substr(0, 4), " .25");
    EXPECT_EQ(t.find_first_not_of('0', 4), std::string::npos);
    char ref[1200];
    // printf with 1100 decimals is taken as the exact expansion of the double nearest 0.1; the
    // field must match it digit for digit and carry only zeros after.
    std::snprintf(ref, sizeof ref, "%.1100f", 0.1);
    t = format(0.1, 1200, 1);
    EXPECT_EQ(t.substr(1, 1102), std::string(ref));
    EXPECT_EQ(t.find_first_not_of('0', 1103), std::string::npos);
    // 5e-324 is 2^-1074, whose expansion has 1074 decimals ending in 5; after the blank and the
    // point, that last digit sits at index 1075.
    t = format(5e-324, 1100, 0);
    EXPECT_EQ(t.substr(0, 2), " .");
    EXPECT_EQ(t[1075], '5');  // the 1074th and last decimal of the exact value
    EXPECT_EQ(t.find_first_not_of('0', 1076), std::string::npos);
}

TEST(Dubl2Ascii, AgreesWithPrintfAndRoundsTiesAwayFromZero) {
    // Random values (many of them exact ties at the last column): the text is
    // printf's, except that a tie rounds away from zero.
    uint64_t seed = 12345;
    for (int i = 0; i < 2000; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // A signed 53-bit integer divided by 10^0 to 10^11 often ends exactly at a column, so many
        // of these values are ties.
        double v = static_cast<double>(static_cast<int64_t>(seed >> 11) - (1ll << 52)) / std::pow(10.0, (seed >> 3) % 12);
        const int w = 30, d = 17;
        std::string t = format(v, w, d);
        // At an exact tie printf rounds to even: the expected text is then the
        // exact one cut before its final 5 and raised by one unit.
        const int q = w - d - 2;
        char ref[160];
        // Printed with 80 decimals and prefixed by W blanks, so a carry has room to add a digit on
        // the left.
        std::snprintf(ref, sizeof ref, "%*.*f", w + 1, 80, v);  // exact: 52 bits give at most 52 decimals
        std::string ex = std::string(static_cast<size_t>(w), ' ') + ref;
        const size_t cut = ex.find('.') + 1 + static_cast<size_t>(q);
        // On an exact tie, cut before the 5 and add one unit, turning trailing 9s into 0s and
        // stepping over the point, so "2.49999999999" followed by 5 becomes "2.50000000000". If
        // the carry reaches the blank or '-' before the number, a '1' is inserted after it and one
        // leading blank is dropped to keep the length.
        if (ex[cut] == '5' && ex.find_first_not_of('0', cut + 1) == std::string::npos) {
            ex.resize(cut);
            size_t k = ex.size();
            while (k-- > 0 && (ex[k] == '9' || ex[k] == '.'))
                if (ex[k] == '9') ex[k] = '0';
            if (ex[k] == ' ' || ex[k] == '-') ex.insert(k + 1, "1"), ex.erase(0, 1);
            else ++ex[k];
        } else {
            std::snprintf(ref, sizeof ref, "%*.*f", w, q, v);
            ex = ref;
        }
        // Keep the rightmost W characters, the width of the field.
        ex = ex.substr(ex.size() - static_cast<size_t>(w));
        EXPECT_EQ(t, ex) << v;
    }
}

TEST(Dubl2Ascii, SpecialsAndEForm) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A NaN of either sign fills the field with '?', -inf with '-' and +inf with '+', in both
    // forms. In the E form the exponent takes the columns left after sign, digits, point, 'E' and
    // exponent sign, with leading zeros: 1e-300 at W 10 shows "00300". When those columns are too
    // few, each one shows '*'. Rounding can change the exponent: 9.9999 to 3 digits is 1.00E+01.
    const DubCase cases[] = {
        {nan, 4, 1, "????"},
        {-nan, 4, 1, "????"},
        {-inf, 4, 1, "----"},
        {inf, 4, 1, "++++"},
        {inf, 12, 36, "++++++++++++"},
        {12345.678, 12, 36, " 1.235E+0004"},
        {1e100, 9, 36, " 1.000E+*"},
        {1e100, 10, 36, " 1.000E+**"},
        {1e100, 11, 36, " 1.000E+100"},
        {-0.000123456, 12, 36, "-1.235E-0004"},
        {0.0, 10, 34, " 0.0E+0000"},
        {5.0, 7, 33, " 5.E+00"},
        {9.9999, 9, 35, " 1.00E+01"},
        {1e-300, 10, 33, " 1.E-00300"},
        {5e-324, 8, 33, " 5.E-324"},
        {5e-324, 7, 33, " 5.E-**"},
    };
    for (const auto& c : cases) {
        uint8_t st = 9;
        EXPECT_EQ(format(c.value, c.width, c.d, &st), c.text) << c.value << " W=" << c.width << " d=" << c.d;
        EXPECT_EQ(st, 0);
    }
    // 63 significant digits: the exact expansion of 0.1.
    std::string t = format(0.1, 68, 95);
    EXPECT_EQ(t.substr(0, 8), " 1.00000");
    EXPECT_EQ(t.substr(65), "E-1");
}

// 2053.125, 1.25, 0.125, 2.5 and the rest are exact binary values whose next digit is a bare 5, so
// each rounds away from zero whatever its sign; 1.45's double lies just below 1.45 and rounds
// down.
TEST(Dubl2Ascii, EFormRoundsTiesAwayFromZeroLikeTheFixedForm) {
    // Exact binary values whose digit after the last shown one is a 5
    // followed by nothing: half a unit rounds away from zero in both forms.
    const DubCase cases[] = {
        {2053.125, 12, 38, " 2.05313E+03"},
        {-2053.125, 12, 38, "-2.05313E+03"},
        {1.25, 9, 34, " 1.3E+000"},
        {0.125, 9, 34, " 1.3E-001"},
        {2.5, 7, 33, " 3.E+00"},
        {-1811.75, 11, 37, "-1.8118E+03"},
        {236874.5, 15, 38, " 2.36875E+00005"},
        {9.5, 7, 33, " 1.E+01"},       // the carry reaches a new decade
        {1.45, 9, 34, " 1.4E+000"},    // 1.45 is a little below the tie
        {0.0, 9, 34, " 0.0E+000"},
    };
    for (const auto& c : cases) {
        uint8_t st = 9;
        EXPECT_EQ(format(c.value, c.width, c.d, &st), c.text) << c.value << " W=" << c.width << " d=" << c.d;
        EXPECT_EQ(st, 0);
    }
    // Away from ties the digits are the correctly rounded ones.
    uint64_t seed = 99;
    for (int i = 0; i < 2000; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // A 52-bit integer scaled by a power of two from 2^-150 to 2^49.
        const double v = std::ldexp(static_cast<double>(seed >> 12), static_cast<int>((seed >> 4) % 200) - 150);
        const int m = 1 + static_cast<int>((seed >> 1) % 15);
        char exact[1100];
        // 800 digits cover the exact value. Index 0 is the lead digit and index 1 the point, so
        // index m + 1 is the first digit past the m kept ones.
        std::snprintf(exact, sizeof exact, "%.800e", v);
        const char next = exact[m + 1];
        if (next == '5') continue;  // ties and near-ties are covered above
        char ref[64];
        std::snprintf(ref, sizeof ref, "%.*e", m - 1, v);
        // W = m + 8 with d = 32 + m leaves four exponent digits.
        std::string t = format(v, static_cast<int16_t>(m + 8), static_cast<int16_t>(32 + m));
        const std::string r = ref;
        const size_t mm = static_cast<size_t>(m);
        const std::string want = r.substr(0, 1) + (m > 1 ? r.substr(2, mm - 1) : "");
        const int e = std::atoi(r.c_str() + r.find('e') + 1);
        // t[1] is the lead digit and t[3] onward the rest, skipping the point at t[2]; the
        // exponent's sign starts at index m + 3.
        EXPECT_EQ(t.substr(1, 1) + t.substr(3, mm - 1), want) << r;
        EXPECT_EQ(std::atoi(t.c_str() + m + 3), e) << r << " " << t;
    }
}

TEST(Dubl2Ascii, BadSettingsLeaveTheFieldAlone) {
    struct {
        int w, d;
    } bad[] = {{8, -1}, {3, 2}, {2, 1}, {1, 0}, {0, 0}, {-5, 0}, {20, 32}, {8, 36}, {70, 96}, {20, 32767}};
    for (auto b : bad) {
        uint8_t st = 9;
        GuardedField f(4);
        double v = 1;
        DUBL2ASCII(&v, static_cast<int16_t>(b.w), static_cast<int16_t>(b.d), f.data(), &st);
        EXPECT_EQ(st, 1) << b.w << " " << b.d;
        EXPECT_EQ(f.text(), "####");
        EXPECT_TRUE(f.guards_intact());
    }
    uint8_t st = 9;
    // A null value or a null field also gives status 1.
    DUBL2ASCII(nullptr, 8, 2, nullptr, &st);
    EXPECT_EQ(st, 1);
    double v = 1.5;
    DUBL2ASCII(&v, 8, 2, nullptr, &st);
    EXPECT_EQ(st, 1);
    // Valid at the edges: W = d + 2 and W = m + 5.
    EXPECT_EQ(format(1.0, 4, 2, &st), "  1.");
    EXPECT_EQ(st, 0);
    EXPECT_EQ(format(1.0, 9, 36, &st), " 1.000E+0");
    EXPECT_EQ(st, 0);
}

TEST(Real2Ascii, SingleDigitsAreTheSinglesOwn) {
    float f = 0.1f;
    GuardedField fld(12);
    uint8_t st = 9;
    REAL2ASCII(&f, 12, 1, fld.data(), &st);
    EXPECT_EQ(st, 0);
    // Nine decimals show the float's own value, 0.100000001, not the 0.1 its source literal
    // suggests.
    EXPECT_EQ(fld.text(), " 0.100000001");
    f = -std::numeric_limits<float>::infinity();
    REAL2ASCII(&f, 12, 1, fld.data(), &st);
    EXPECT_EQ(fld.text(), "------------");
    GuardedField buf(10);
    // REAL2ASC and DUBL2ASC take the value itself and a 1-based column: W 6 from column 3 covers
    // columns 3 to 8 and leaves the '#' at both ends; column 0 gives status 1.
    REAL2ASC(2.5f, 6, 2, buf.data(), 3, &st);
    EXPECT_EQ(buf.text(), "##  2.50##");
    DUBL2ASC(-2.5, 6, 2, buf.data(), 5, &st);
    EXPECT_EQ(buf.text(), "##   -2.50");
    DUBL2ASC(1.0, 6, 2, buf.data(), 0, &st);
    EXPECT_EQ(st, 1);
    EXPECT_TRUE(buf.guards_intact());
}

TEST(SpecialValues, ClassifyAndGet) {
    // Codes are 0 for any NaN (quiet or signalling, either sign), 1 for -inf, 2 for +inf and 3 for
    // every finite value, including zeros, subnormals and the largest double.
    struct {
        uint64_t d;
        int code;
    } dcases[] = {
        {0x7FF8000000000000ull, 0}, {0xFFF8000000000000ull, 0}, {0x7FF0000000000001ull, 0},
        {0xFFF0000000000000ull, 1}, {0x7FF0000000000000ull, 2}, {0, 3},
        {0x8000000000000000ull, 3}, {1, 3}, {0x7FEFFFFFFFFFFFFFull, 3},
    };
    for (auto c : dcases) {
        double v = std::bit_cast<double>(c.d);
        EXPECT_EQ(DSPECTYP(&v), c.code) << std::hex << c.d;
    }
    struct {
        uint32_t f;
        int code;
    } fcases[] = {{0x7FC00000u, 0}, {0xFF800001u, 0}, {0xFF800000u, 1}, {0x7F800000u, 2}, {1u, 3}, {0x80000000u, 3}};
    for (auto c : fcases) {
        float v = std::bit_cast<float>(c.f);
        EXPECT_EQ(RSPECTYP(&v), c.code) << std::hex << c.f;
    }
    // A null pointer classifies as NaN.
    EXPECT_EQ(DSPECTYP(nullptr), VQ34_SPEC_NAN);
    EXPECT_EQ(RSPECTYP(nullptr), VQ34_SPEC_NAN);

    // DSPECGET and RSPECGET store these patterns for codes 0 to 3 (code 3 gives +0), and DSPECTYP
    // and RSPECTYP must map each one back to its code.
    const uint64_t dget[] = {0x7FF8000000000000ull, 0xFFF0000000000000ull, 0x7FF0000000000000ull, 0};
    const uint32_t fget[] = {0x7FC00000u, 0xFF800000u, 0x7F800000u, 0};
    for (uint8_t code = 0; code < 4; ++code) {
        double d = 1;
        float f = 1;
        DSPECGET(code, &d);
        RSPECGET(code, &f);
        EXPECT_EQ(bits(d), dget[code]);
        EXPECT_EQ(bits(f), fget[code]);
        EXPECT_EQ(DSPECTYP(&d), code);
        EXPECT_EQ(RSPECTYP(&f), code);
    }
    double d = 1;
    float f = 1;
    // Codes above 3 leave the value unchanged, and a null output must simply return.
    DSPECGET(4, &d);
    RSPECGET(255, &f);
    EXPECT_EQ(d, 1.0);
    EXPECT_EQ(f, 1.0f);
    DSPECGET(0, nullptr);
    RSPECGET(0, nullptr);
}

TEST(IniSsrn, MasksEveryException) {
#if defined(__x86_64__) || defined(__i386__)
    // Traps are unmasked first (feenableexcept and fegetexcept are GNU extensions), so INI_SSRN
    // has something to clear.
    feenableexcept(FE_DIVBYZERO | FE_INVALID);
    ASSERT_NE(fegetexcept(), 0);
    INI_SSRN();
    EXPECT_EQ(fegetexcept(), 0);
    uint32_t csr;
    // MXCSR bits 7 to 12 (0x1F80) are the six SSE exception masks, including denormal operand; the
    // low six bits of the x87 control word (0x3F) are its masks.
    __asm__ volatile("stmxcsr %0" : "=m"(csr));
    EXPECT_EQ(csr & 0x1F80u, 0x1F80u);  // denormal-operand mask included
    uint16_t cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    EXPECT_EQ(cw & 0x3F, 0x3F);
    // volatile keeps the division from being folded at compile time, so it really runs under the
    // new masks.
    volatile double zero = 0.0;
    volatile double r = 1.0 / zero;  // would trap without the mask
    EXPECT_TRUE(std::isinf(r));
#else
    INI_SSRN();
    EXPECT_EQ(fegetexcept(), 0);
#endif
}

}  // namespace

namespace {

// Random values, widths and point settings: the status follows the validity
// rule, a valid call fills every column, an invalid one none, and nothing is
// written outside the field.
TEST(Dubl2Ascii, RandomSettingsStayInTheField) {
    uint64_t seed = 31337;
    for (int i = 0; i < 4000; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // Raw bit patterns cover NaNs, infinities and subnormals; w runs from -5 to 134 and d from
        // -5 to 104. valid restates the acceptance rule: d from 0 to 31 needs W of at least d + 2,
        // and d from 33 to 95 needs W of at least d - 27, which is m + 5.
        const double v = std::bit_cast<double>(seed ^ (seed << 17));
        const int w = static_cast<int>((seed >> 20) % 140) - 5;
        const int d = static_cast<int>((seed >> 40) % 110) - 5;
        const bool valid = d >= 0 && d != 32 && d <= 95 && (d < 32 ? w > d + 1 : w > d - 28);
        // Fill byte 0x01 marks unwritten columns, so any left after a valid call fails. Widths of
        // zero or less still get a one-column field.
        GuardedField f(w > 0 ? w : 1, '\x01');
        uint8_t st = 9;
        DUBL2ASCII(&v, static_cast<int16_t>(w), static_cast<int16_t>(d), f.data(), &st);
        ASSERT_TRUE(f.guards_intact()) << v << " " << w << " " << d;
        ASSERT_EQ(st, valid ? 0 : 1) << w << " " << d;
        const std::string t = f.text();
        if (valid) {
            ASSERT_EQ(t.find('\x01'), std::string::npos) << v << " " << w << " " << d << " [" << t << "]";
        } else {
            ASSERT_EQ(t.find_first_not_of('\x01'), std::string::npos);
        }
        // The float path must follow the same rule on the same field; its text isn't checked.
        float fv = static_cast<float>(v);
        REAL2ASCII(&fv, static_cast<int16_t>(w), static_cast<int16_t>(d), f.data(), &st);
        ASSERT_TRUE(f.guards_intact());
        ASSERT_EQ(st, valid ? 0 : 1);
    }
}

}  // namespace
