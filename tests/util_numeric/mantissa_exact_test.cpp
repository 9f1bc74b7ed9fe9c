// Mantissa text digits against an exact expansion computed here with integer
// arithmetic, in every base from 2 to 72.
//
// Every value is built as num / 2^s (num exactly representable), so its base-B
// expansion can be worked out exactly: integer digits by repeated division
// (least significant first), fraction digits by multiplying the binary
// fraction by B. The writer must then give
//  - the whole expansion when it is finite and short enough that no shorter
//    text could stand for the same number, and every integer below 2^64
//    digit for digit;
//  - otherwise the leading digits of the exact expansion (never a wrong digit),
//    with the right exponent, reading back to the very number, and no longer
//    than needed for that.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "velquor34_api.h"

namespace {

using u128 = unsigned __int128;

struct Expansion {
    std::vector<int> digits;  // significant digits, d1 != 0
    long e = 0;               // value = 0.d1d2... x B^e
    bool finite = false;      // digits hold the whole expansion
};

// num / 2^s in base `base`; at most max_digits significant digits.
Expansion exact_expansion(uint64_t num, int s, int base, size_t max_digits = 200) {
    Expansion x;
    const u128 mask = (u128(1) << s) - 1;
    uint64_t ip = s < 64 ? num >> s : 0;
    u128 f = u128(num) & mask;
    std::vector<int> idig;
    for (; ip != 0; ip /= static_cast<uint64_t>(base)) idig.push_back(static_cast<int>(ip % static_cast<uint64_t>(base)));
    std::reverse(idig.begin(), idig.end());
    x.digits = idig;
    x.e = static_cast<long>(idig.size());
    while (f != 0 && x.digits.size() < max_digits) {
        f *= static_cast<u128>(base);
        const int d = static_cast<int>(f >> s);
        f &= mask;
        if (x.digits.empty() && d == 0) {
            --x.e;  // leading zero of a value below 1
            continue;
        }
        x.digits.push_back(d);
    }
    x.finite = f == 0;
    if (x.finite)
        while (!x.digits.empty() && x.digits.back() == 0) x.digits.pop_back();
    return x;
}

int digit_value(char c) { return c <= '9' ? c - '0' : c - '0' - 7; }

struct Parsed {
    bool ok = false;
    bool neg = false;
    std::vector<int> digits;
    long e = 0;
};

Parsed parse(const std::string& t, int base) {
    Parsed p;
    size_t i = 0;
    if (i < t.size() && t[i] == '-') {
        p.neg = true;
        ++i;
    }
    for (; i < t.size() && t[i] != '>' && t[i] != '<'; ++i) p.digits.push_back(digit_value(t[i]));
    if (i >= t.size() || i + 1 >= t.size()) return p;
    const bool negexp = t[i] == '<';
    for (++i; i < t.size(); ++i) p.e = p.e * base + digit_value(t[i]);
    if (negexp) p.e = -p.e;
    p.ok = !p.digits.empty();
    for (int d : p.digits)
        if (d < 0 || d >= base) p.ok = false;
    return p;
}

std::string text_of(const std::vector<int>& digits, size_t count, long e, bool neg, int base) {
    std::string t = neg ? "-" : "";
    for (size_t i = 0; i < count; ++i) t += static_cast<char>(digits[i] < 10 ? '0' + digits[i] : '0' + digits[i] + 7);
    t += e >= 0 ? '>' : '<';
    std::string ex;
    unsigned long ue = static_cast<unsigned long>(e >= 0 ? e : -e);
    do {
        const int d = static_cast<int>(ue % static_cast<unsigned long>(base));
        ex.insert(ex.begin(), static_cast<char>(d < 10 ? '0' + d : '0' + d + 7));
        ue /= static_cast<unsigned long>(base);
    } while (ue != 0);
    return t + ex;
}

template <class T>
std::string write(T v, int base, uint8_t* st) {
    char buf[200];
    int16_t n = -1;
    *st = 9;
    if constexpr (sizeof(T) == sizeof(double)) DBL2MASCII(&v, static_cast<int16_t>(base), 200, buf, &n, st);
    else SGL2MASCII(&v, static_cast<int16_t>(base), 200, buf, &n, st);
    return n >= 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

template <class T>
bool reads_back(const std::string& t, int base, T v) {
    double back = 0;
    uint8_t st = 9;
    MASCII2DBL(static_cast<int16_t>(base), static_cast<int16_t>(t.size()), t.data(), &back, &st);
    return st == 0 && static_cast<T>(back) == v;
}

// Checks the text of +-num/2^s in `base`. T is double or float; num / 2^s must
// be exactly representable in T.
template <class T>
void check(uint64_t num, int s, bool neg, int base) {
    constexpr int kPrecision = std::numeric_limits<T>::digits;
    const T v = static_cast<T>(std::ldexp(static_cast<long double>(num), -s)) * (neg ? -1 : 1);
    ASSERT_EQ(std::ldexp(std::fabs(static_cast<long double>(v)), s), static_cast<long double>(num)) << "bad fixture";
    const Expansion x = exact_expansion(num, s, base);
    uint8_t st = 9;
    const std::string t = write(v, base, &st);
    const std::string what = std::to_string(num) + "/2^" + std::to_string(s) + (neg ? " negated" : "") + " base " +
                             std::to_string(base) + ": " + t;
    ASSERT_EQ(st, 0) << what;
    const Parsed p = parse(t, base);
    ASSERT_TRUE(p.ok) << what;
    EXPECT_EQ(p.neg, neg) << what;
    EXPECT_EQ(p.e, x.e) << what;
    EXPECT_NE(p.digits.back(), 0) << what;
    ASSERT_LE(p.digits.size(), x.digits.size()) << what;
    for (size_t i = 0; i < p.digits.size(); ++i) ASSERT_EQ(p.digits[i], x.digits[i]) << what << " digit " << i;

    // Digits of the whole expansion as one integer K (saturated): a finite
    // expansion with K below 2^(precision - 1) has no shorter text for the number.
    u128 K = 0;
    for (int d : x.digits) K = K >= (u128(1) << 100) ? K : K * static_cast<u128>(base) + static_cast<u128>(d);
    const bool integer = (u128(num) & ((u128(1) << s) - 1)) == 0;
    if (x.finite && (integer || K < (u128(1) << (kPrecision - 1)))) {
        EXPECT_EQ(p.digits.size(), x.digits.size()) << what << " (exact " << text_of(x.digits, x.digits.size(), x.e, neg, base)
                                                    << ")";
        return;
    }
    EXPECT_TRUE(reads_back(t, base, v)) << what;
    // One nonzero digit fewer (keeping the integer part) no longer reads back.
    size_t shorter = p.digits.size() - 1;
    while (shorter > 0 && p.digits[shorter - 1] == 0) --shorter;
    if (shorter > 0 && static_cast<long>(shorter) >= x.e) {
        EXPECT_FALSE(reads_back(text_of(p.digits, shorter, p.e, neg, base), base, v)) << what << " is longer than needed";
    }
}

uint64_t next_random(uint64_t& seed) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return seed ^ (seed >> 29);
}

// Largest power of two dividing the base, as an exponent, and the odd rest.
int twos_of(int base) { return std::countr_zero(static_cast<unsigned>(base)); }

TEST(MasciiExact, ReportedCasesAndHandChecked) {
    struct {
        double value;
        int base;
        const char* text;
    } cases[] = {
        {7, 3, "21>2"},          {83, 72, "1B>2"},         {-29, 25, "-14>2"},      {0.75, 10, "75>0"},
        {0.5, 6, "3>0"},         {0.25, 12, "3>0"},        {-0.375, 4, "-12>0"},    {1.5, 2, "11>1"},
        {100, 3, "10201>12"},     {1e18, 10, "1>19"},       {9223372036854775808.0, 10, "9223372036854775808>19"},
        {0.5, 72, "[>0"},        {5183, 72, "~~>2"},      {-26, 3, "-222>10"},      {1.0 / 1024, 10, "9765625<3"},
    };
    for (const auto& c : cases) {
        uint8_t st = 9;
        EXPECT_EQ(write(c.value, c.base, &st), c.text) << c.value << " base " << c.base;
        EXPECT_EQ(st, 0);
    }
    uint8_t st = 9;
    EXPECT_EQ(write(7.0f, 3, &st), "21>2");
    EXPECT_EQ(write(-29.0f, 25, &st), "-14>2");
    EXPECT_EQ(write(16777215.0f, 7, &st), "26241411>12");
}

TEST(MasciiExact, IntegersInEveryBase) {
    std::vector<uint64_t> fixed = {1,          2,           3,          7,           29,         83,
                                   100,        255,         1000,       4096,        65535,      65536,
                                   123456789,  2147483647,  4294967296, 999999999999999ull,
                                   (1ull << 53) - 1,        1ull << 53, (1ull << 53) + 2,        1000000000000000000ull,
                                   1ull << 63, 18446744073709549568ull /* 2^64 - 2048 */};
    uint64_t seed = 11;
    for (int base = 2; base <= 72; ++base) {
        SCOPED_TRACE("base " + std::to_string(base));
        std::vector<uint64_t> vals = fixed;
        const uint64_t b = static_cast<uint64_t>(base);
        for (uint64_t p = b; p < (1ull << 53) / b; p *= b) vals.insert(vals.end(), {p - 1, p, p + 1, p * (b - 1), p + b - 1});
        for (int i = 0; i < 12; ++i) {
            vals.push_back((next_random(seed) >> 11) | 1);  // up to 53 bits
            vals.push_back((next_random(seed) >> (11 + next_random(seed) % 50)) | 1);  // all sizes
            const uint64_t wide = next_random(seed) | (1ull << 63);
            vals.push_back(wide & ~((1ull << 11) - 1));  // a double between 2^63 and 2^64
        }
        for (uint64_t v : vals)
            for (bool neg : {false, true}) check<double>(v, 0, neg, base);
        for (uint64_t v : std::vector<uint64_t>{1, b - 1, b, b * b + 1, 16777215, 16777216, uint64_t(1) << 40})
            check<float>(v, 0, false, base);
        if (HasFatalFailure()) return;
    }
}

TEST(MasciiExact, FractionsInEveryBase) {
    uint64_t seed = 77;
    for (int base = 2; base <= 72; ++base) {
        SCOPED_TRACE("base " + std::to_string(base));
        // {num, s}: num / 2^s
        std::vector<std::pair<uint64_t, int>> vals = {
            {1, 1}, {3, 2}, {1, 2}, {1, 3}, {3, 3}, {3, 1}, {5, 1}, {247, 1}, {1, 10}, {3, 16}, {1, 30},
            {12345, 7}, {(1ull << 53) - 1, 53}, {(1ull << 53) - 1, 60}, {1, 60}, {0x1999999999999aull, 56} /* 0.1 */,
        };
        // k / B^n, exactly representable: k carries the odd part of B^n.
        const int t = twos_of(base);
        const uint64_t odd = static_cast<uint64_t>(base) >> t;
        uint64_t oddn = 1;
        for (int n = 1; n <= 4 && t * n <= 60; ++n) {
            oddn *= odd;
            if (oddn > (1ull << 30)) break;
            for (int i = 0; i < 4; ++i) {
                const uint64_t j = 1 + next_random(seed) % ((1ull << 48) / oddn);
                vals.push_back({j, t * n});  // j * odd^n / B^n
                vals.push_back({(static_cast<uint64_t>(base) - 1) + i, t * n});
            }
        }
        for (int i = 0; i < 12; ++i) {
            vals.push_back({(next_random(seed) >> 11) | 1, 1 + static_cast<int>(next_random(seed) % 60)});
            vals.push_back({1 + next_random(seed) % 4096, 1 + static_cast<int>(next_random(seed) % 14)});
        }
        for (const auto& [num, s] : vals)
            for (bool neg : {false, true}) check<double>(num, s, neg, base);
        for (const auto& [num, s] : std::vector<std::pair<uint64_t, int>>{{1, 1}, {3, 2}, {13, 10}, {0xcccccd, 27}, {16777215, 24}})
            check<float>(num, s, false, base);
        if (HasFatalFailure()) return;
    }
}

TEST(MasciiExact, ExtremeMagnitudesInEveryBase) {
    const double dvals[] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::denorm_min(), 3 * std::numeric_limits<double>::denorm_min(),
                            std::nextafter(std::numeric_limits<double>::min(), 0.0), 0x1.fffffffffffffp-1, 0x1p-1022 * 1.5};
    const float fvals[] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::min()};
    for (int base = 2; base <= 72; ++base)
        for (bool neg : {false, true}) {
            for (double v : dvals) {
                v = neg ? -v : v;
                uint8_t st = 9;
                const std::string t = write(v, base, &st);
                EXPECT_EQ(st, 0) << v << " base " << base;
                EXPECT_TRUE(reads_back(t, base, v)) << v << " base " << base << ": " << t;
            }
            for (float v : fvals) {
                v = neg ? -v : v;
                uint8_t st = 9;
                const std::string t = write(v, base, &st);
                EXPECT_EQ(st, 0) << v << " base " << base;
                EXPECT_TRUE(reads_back(t, base, v)) << v << " base " << base << ": " << t;
            }
        }
}

}  // namespace
