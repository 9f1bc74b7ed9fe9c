// Floating-point <-> fixed-width decimal text, and the special values
// (not-a-number and the two infinities).
//
// Text to number: the syntax is checked character by character; the value is
// then converted with correct rounding from the decimal digits (so "0.1" gives
// the nearest double or single, exactly as the C library's strtod/strtof).
// Number to text: digits are exact (half a unit of the last column rounds away
// from zero), whatever the width.
#include "util/numconv.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace vq34 {

const char kSpecMarkers[4] = {'?', '-', '+', '\0'};

namespace {

template <class T> struct Special;
template <> struct Special<double> {
    static double value(int code) {
        static constexpr uint64_t bits[4] = {0x7FF8000000000000ull, 0xFFF0000000000000ull,
                                             0x7FF0000000000000ull, 0};
        return std::bit_cast<double>(bits[code]);
    }
};
template <> struct Special<float> {
    static float value(int code) {
        static constexpr uint32_t bits[4] = {0x7FC00000u, 0xFF800000u, 0x7F800000u, 0};
        return std::bit_cast<float>(bits[code]);
    }
};

// Significant digits kept for the correctly rounded conversion; any decimal
// that a double can round to is decided within 770 significant digits, the rest
// only matters as "non-zero or not" (kept as one sticky digit).
constexpr int kMaxSig = 780;
constexpr int64_t kExpSaturate = 1000000000;

template <class T>
int ascii_to_float(const char* text, int16_t len, T* value) {
    if (len < 1 || text == nullptr || value == nullptr) return 1;

    // 1. exponent part after the last 'E' or 'e'.
    int mlen = len;
    int64_t exp10 = 0;
    for (int k = len - 1; k >= 0; --k) {
        if (text[k] != 'E' && text[k] != 'e') continue;
        bool eneg = false;
        int64_t place = 1;
        for (int i = len - 1; i > k; --i) {
            char c = text[i];
            if (c == '+' || c == ' ') continue;
            if (c == '-') {
                eneg = true;
                continue;
            }
            if (c < '0' || c > '9') return 1;
            if (c != '0') exp10 = place > kExpSaturate ? 4 * kExpSaturate : exp10 + (c - '0') * place;
            exp10 = std::min(exp10, 4 * kExpSaturate);
            if (place <= kExpSaturate) place *= 10;
        }
        if (eneg) exp10 = -exp10;
        mlen = k;
        break;
    }
    if (mlen < 1) return 1;

    // 2. a field of one repeated special character.
    const char last = text[mlen - 1];
    if (last == '?' || last == '-' || last == '+') {
        for (int i = 0; i < mlen; ++i)
            if (text[i] != last) return 1;
        *value = Special<T>::value(last == '?' ? 0 : last == '-' ? 1 : 2);
        return 0;
    }

    // 3. mantissa from its last character leftwards.
    int i = mlen - 1;
    int ndig = 0;
    int dot = -1;
    bool neg = false;
    for (; i >= 0; --i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            ++ndig;
        } else if (c == '.') {
            if (dot >= 0) return 1;
            dot = i;
        } else if (c == '+' || c == ' ') {
            break;
        } else if (c == '-') {
            neg = true;
            break;
        } else {
            return 1;
        }
    }
    if (ndig == 0) return 1;
    // 5. only blanks before the number.
    for (int j = i - 1; j >= 0; --j)
        if (text[j] != ' ') return 1;

    // Significant digits and the decimal exponent of their last one.
    char buf[kMaxSig + 32];
    int nb = 0;
    int64_t dropped = 0;
    bool sticky = false;
    int frac_digits = 0;
    for (int j = i + 1; j < mlen; ++j) {
        const char c = text[j];
        if (c == '.') continue;
        if (dot >= 0 && j > dot) ++frac_digits;
        if (nb == 0 && c == '0') continue;
        if (nb < kMaxSig) {
            buf[nb++] = c;
        } else {
            ++dropped;
            sticky |= c != '0';
        }
    }
    T result;
    if (nb == 0) {
        result = T(0);
    } else {
        if (sticky) {
            buf[nb++] = '1';
            --dropped;
        }
        int64_t e = exp10 + dropped - frac_digits;
        e = std::clamp<int64_t>(e, -9999999, 9999999);
        buf[nb] = 'e';
        auto tc = std::to_chars(buf + nb + 1, buf + sizeof buf, static_cast<long long>(e));
        auto fc = std::from_chars(buf, tc.ptr, result, std::chars_format::scientific);
        if (fc.ec == std::errc::result_out_of_range) {
            result = e + nb > 0 ? Special<T>::value(2) : T(0);
        } else if (fc.ec != std::errc() || fc.ptr != tc.ptr) {
            return 1;  // cannot happen: the text was checked above
        }
    }
    *value = neg ? -result : result;
    return 0;
}

// The exact binary value a = m * 2^e (m odd) has exactly -e decimals when
// e < 0, the last of them a 5: rounding it to q decimals is a tie exactly when
// it has q + 1 decimals.
bool is_decimal_tie(double a, int q) {
    uint64_t bits = std::bit_cast<uint64_t>(a) & 0x7FFFFFFFFFFFFFFFull;
    if (bits == 0) return false;
    uint64_t frac = bits & 0xFFFFFFFFFFFFFull;
    int bexp = static_cast<int>(bits >> 52);
    uint64_t m = bexp == 0 ? frac : (frac | (1ull << 52));
    int e = (bexp == 0 ? 1 : bexp) - 1075 + std::countr_zero(m);
    return e == -(q + 1);
}

// a (>= 0) with q decimals, half a unit rounded away from zero. Returns the
// length of "III.FFF" ("III" when q is 0).
int format_fixed_half_up(double a, int q, char* buf, char* end) {
    if (!is_decimal_tie(a, q)) return static_cast<int>(std::to_chars(buf, end, a, std::chars_format::fixed, q).ptr - buf);
    // Exact expansion has q + 1 decimals ending in 5: drop it and round up.
    int n = static_cast<int>(std::to_chars(buf, end, a, std::chars_format::fixed, q + 1).ptr - buf) - 1;
    if (q == 0) --n;  // also drop the point
    int i = n - 1;
    for (; i >= 0; --i) {
        if (buf[i] == '.') continue;
        if (buf[i] != '9') {
            ++buf[i];
            break;
        }
        buf[i] = '0';
    }
    if (i < 0) {
        std::memmove(buf + 1, buf, static_cast<size_t>(n));
        buf[0] = '1';
        ++n;
    }
    return n;
}

constexpr int kMaxFormattedDecimals = 1100;  // a double has at most 1074 decimals

void fill(char* field, int width, char c) { std::memset(field, c, static_cast<size_t>(width)); }

int fixed_form(double x, int W, int d, char* field) {
    const bool neg = x < 0;
    const double a = std::fabs(x);
    char buf[320 + kMaxFormattedDecimals + 8];
    int dd = d;
    int n, q, blen;
    for (;;) {
        q = W - dd - 2;
        blen = format_fixed_half_up(a, std::min(q, kMaxFormattedDecimals), buf, buf + sizeof buf);
        n = 0;
        while (n < blen && buf[n] != '.') ++n;
        if (n == 1 && buf[0] == '0' && d == 0) n = 0;  // no integer digit before the point
        if (n <= dd) break;
        if (n >= W - 1) {
            fill(field, W, neg ? '<' : '>');
            return 0;
        }
        dd = n;
    }
    const int lead = dd - n + 1;  // blanks (with the sign in the last of them)
    std::memset(field, ' ', static_cast<size_t>(lead));
    if (neg) field[lead - 1] = '-';
    const int int_start = (n == 0 && buf[0] == '0') ? 1 : 0;  // skip the dropped "0"
    std::memcpy(field + lead, buf + int_start, static_cast<size_t>(n));
    field[dd + 1] = '.';
    const int have = std::min(q, kMaxFormattedDecimals);
    // Decimals follow the point in buf; pad with zeros beyond the exact digits.
    const char* dec = buf + int_start + n + 1;
    if (have > 0) std::memcpy(field + dd + 2, dec, static_cast<size_t>(have));
    if (q > have) std::memset(field + dd + 2 + have, '0', static_cast<size_t>(q - have));
    return 0;
}

// Significant digits of a double's exact decimal expansion (at most 767).
constexpr int kExactDigits = 768;

// The first m significant digits of a (>= 0), half a unit of the last one
// rounded away from zero (as the fixed-point form does), and the decimal
// exponent of the first digit.
void e_digits(double a, int m, char* digits, int* e10) {
    char buf[kExactDigits + 16];
    auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, kExactDigits - 1);
    const char* epos = static_cast<const char*>(std::memchr(buf, 'e', static_cast<size_t>(r.ptr - buf)));
    int e = 0;
    std::from_chars(epos + 2, r.ptr, e);
    if (epos[1] == '-') e = -e;
    // buf: d.ddd...e+x, every digit exact.
    digits[0] = buf[0];
    std::memcpy(digits + 1, buf + 2, static_cast<size_t>(m - 1));
    if (buf[m + 1] >= '5') {
        int i = m - 1;
        for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {  // 9.99... became 10.0...
            digits[0] = '1';
            ++e;
        }
    }
    *e10 = a == 0 ? 0 : e;
}

int e_form(double x, int W, int m, char* field) {
    char digits[64];
    int e10 = 0;
    e_digits(std::fabs(x), m, digits, &e10);
    const bool eneg = e10 < 0;
    if (eneg) e10 = -e10;
    field[0] = x < 0 ? '-' : ' ';
    field[1] = digits[0];
    field[2] = '.';
    if (m > 1) std::memcpy(field + 3, digits + 1, static_cast<size_t>(m - 1));
    field[m + 2] = 'E';
    field[m + 3] = eneg ? '-' : '+';
    const int cols = W - m - 4;
    char* ex = field + m + 4;
    int edigits = 1;
    for (int t = e10; t >= 10; t /= 10) ++edigits;
    if (edigits > cols) {
        fill(ex, cols, '*');
    } else {
        for (int c = cols - 1; c >= 0; --c) {
            ex[c] = static_cast<char>('0' + e10 % 10);
            e10 /= 10;
        }
    }
    return 0;
}

int double_to_ascii(double x, uint8_t cls, int16_t W, int16_t d, char* field) {
    // A point setting of 32 lies between the two forms and is refused.
    if (field == nullptr || d < 0 || d == 32 || d > 95) return 1;
    if (d < 32 ? W <= d + 1 : W <= d - 28) return 1;
    if (cls != 3) {
        fill(field, W, kSpecMarkers[cls]);
        return 0;
    }
    return d <= 31 ? fixed_form(x, W, d, field) : e_form(x, W, d - 32, field);
}

}  // namespace

uint8_t util_spec_type(double v) {
    uint64_t b = std::bit_cast<uint64_t>(v);
    if ((b & 0x7FF0000000000000ull) != 0x7FF0000000000000ull) return 3;
    if (b & 0xFFFFFFFFFFFFFull) return 0;
    return (b >> 63) ? 1 : 2;
}

uint8_t util_spec_type(float v) {
    uint32_t b = std::bit_cast<uint32_t>(v);
    if ((b & 0x7F800000u) != 0x7F800000u) return 3;
    if (b & 0x7FFFFFu) return 0;
    return (b >> 31) ? 1 : 2;
}

int util_ascii_to_double(const char* text, int16_t len, double* value) { return ascii_to_float(text, len, value); }
int util_ascii_to_float(const char* text, int16_t len, float* value) { return ascii_to_float(text, len, value); }

int util_double_to_ascii(double value, int16_t width, int16_t d, char* field) {
    return double_to_ascii(value, util_spec_type(value), width, d, field);
}

int util_float_to_ascii(float value, int16_t width, int16_t d, char* field) {
    // Every single is exactly a double: its digits are the single's own.
    return double_to_ascii(static_cast<double>(value), util_spec_type(value), width, d, field);
}

}  // namespace vq34
