// Mantissa text of a floating-point number in any base from 2 to 72:
// [-] d1 d2 ... ('>' e | '<' |e|), meaning 0.d1d2... x B^e, with the exponent
// written in base B as well. "?" is not-a-number, "@" positive and "-@"
// negative infinity, "0" zero.
//
// Both directions share one reconstruction (mantissa_value) and the writer
// stops as soon as its digits read back to the very same number, so a text
// written by util_double_to_mascii reads back exactly.
#include "util/numconv.h"

#include <cmath>
#include <limits>

namespace vq34 {

namespace {

constexpr int kMaxMantissaDigits = 72;  // more than any base needs (a double has 64-bit working digits)
constexpr long double kFoldLimit = 18446744073709551616.0L;  // 2^64: exact mantissa accumulation

// B^n in extended precision by repeated squaring (a few ulps of the 64-bit
// extended mantissa: far finer than a double's last bit).
long double ipow(int base, long n) {
    const bool neg = n < 0;
    unsigned long u = neg ? 0ul - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
    long double r = 1, b = base;
    while (u != 0) {
        if (u & 1) r *= b;
        u >>= 1;
        if (u != 0) b *= b;
    }
    return neg ? 1 / r : r;
}

// M x B^(e - k): the value of k mantissa digits M (as an integer) under exponent e.
long double mantissa_value(long double M, int base, long e, long k) {
    if (M == 0) return 0;
    return M * ipow(base, e - k);
}

template <class T>
int to_mascii(T x, int16_t base, int16_t len, char* field, int16_t* written) {
    if (base < kMinBase || base > kMaxBase) return 1;
    int status = 0;
    int16_t n = 0;
    auto put = [&](char c) {
        if (n < len && field != nullptr) field[n++] = c;
        else status = 1;
    };
    const uint8_t cls = util_spec_type(x);
    if (cls == 0) {
        put('?');
    } else if (cls == 1) {
        put('-');
        put('@');
    } else if (cls == 2) {
        put('@');
    } else if (x == 0) {
        put('0');
    } else {
        if (x < 0) put('-');
        const long double a = std::fabs(static_cast<long double>(x));
        const long double B = base;
        // e: a = 0.d1d2... x B^e with d1 != 0, i.e. B^(e-1) <= a < B^e.
        long e = static_cast<long>(std::floor(std::log(static_cast<double>(a)) / std::log(static_cast<double>(base)))) + 1;
        long double p = ipow(base, e - 1);
        while (a < p) p = ipow(base, --e - 1);
        while (a >= p * B) p = ipow(base, ++e - 1);
        long double s = a / p;  // in [1, B)
        // Digits stop once the text reads back as the value. The full check is
        // made only when the part not yet written falls below about half a unit
        // of the value's last place (tol, on the scale of s).
        const long double ulp = std::nextafter(static_cast<T>(a), std::numeric_limits<T>::infinity()) - static_cast<T>(a);
        const long double tol = ulp / p;
        long double place = 1;  // B^(1 - k) after k digits
        long double M = 0;   // every digit produced
        long double Mw = 0;  // the digits written (trailing zeros are not)
        long kw = 0;
        long pending_zeros = 0;
        for (int step = 0; step < kMaxMantissaDigits; ++step) {
            long double dv = std::floor(s);
            if (dv > B - 1) dv = B - 1;
            if (dv < 0) dv = 0;
            const int digit = static_cast<int>(dv);
            s = (s - dv) * B;
            M = M * B + dv;
            if (digit == 0) {
                ++pending_zeros;
            } else {
                for (; pending_zeros > 0; --pending_zeros) {
                    put('0');
                    Mw *= B;
                    ++kw;
                }
                put(util_digit_char(static_cast<unsigned>(digit)));
                Mw = Mw * B + dv;
                ++kw;
                if (s * place / B <= tol && static_cast<T>(mantissa_value(Mw, base, e, kw)) == static_cast<T>(a)) break;
            }
            if (s == 0 || M >= kFoldLimit) break;
            place /= B;
        }
        put(e >= 0 ? '>' : '<');
        unsigned long ue = static_cast<unsigned long>(e >= 0 ? e : -e);
        char ebuf[40];
        int en = 0;
        do {
            ebuf[en++] = util_digit_char(static_cast<unsigned>(ue % static_cast<unsigned>(base)));
            ue /= static_cast<unsigned>(base);
        } while (ue != 0);
        while (en > 0) put(ebuf[--en]);
    }
    if (written != nullptr) *written = n;
    return status;
}

}  // namespace

int util_double_to_mascii(double value, int16_t base, int16_t len, char* field, int16_t* written) {
    return to_mascii(value, base, len, field, written);
}

int util_float_to_mascii(float value, int16_t base, int16_t len, char* field, int16_t* written) {
    return to_mascii(value, base, len, field, written);
}

int util_mascii_to_double(int16_t base, int16_t len, const char* text, double* value) {
    if (base < kMinBase || base > kMaxBase || len < 1 || text == nullptr || value == nullptr) return 1;
    int i = 0;
    const bool neg = text[0] == '-';
    if (neg) i = 1;
    const int rest = len - i;
    double result;
    if (rest < 1) return 1;
    if (rest == 1) {
        const char c = text[i];
        if (c == '0') result = 0;
        else if (c == '?') result = std::numeric_limits<double>::quiet_NaN();
        else if (c == '@') result = std::numeric_limits<double>::infinity();
        else return 1;
    } else {
        // Exponent from the last character leftwards up to the marker.
        long e = 0;
        long place = 1;
        int j = len - 1;
        for (; j > i; --j) {
            const char c = text[j];
            if (c == '<' || c == '>') break;
            const int d = util_digit_value(c, false);
            if (d < 0 || d >= base) return 1;
            if (place > 16777215) return 1;
            e += d * place;
            place *= base;
        }
        if (j <= i || j == len - 1) return 1;  // no marker, no mantissa digit, or no exponent digit
        if (text[j] == '<') e = -e;
        long double M = 0;
        long k = 0;
        for (int t = i; t < j; ++t) {
            const int d = util_digit_value(text[t], false);
            if (d < 0 || d >= base) return 1;
            if (M < kFoldLimit) {  // digits beyond the working precision change nothing
                M = M * base + d;
                ++k;
            }
        }
        result = static_cast<double>(mantissa_value(M, base, e, k));
    }
    *value = neg ? -result : result;
    return 0;
}

}  // namespace vq34
