// Mantissa text of a floating-point number in any base from 2 to 72:
// [-] d1 d2 ... ('>' e | '<' |e|), meaning 0.d1d2... x B^e, with the exponent
// written in base B as well. "?" is not-a-number, "@" positive and "-@"
// negative infinity, "0" zero.
//
// The writer takes its digits from the exact value of the number (a double is
// m x 2^q, so all its digits come out of integer arithmetic): every digit it
// writes is the true digit of that place. It writes every digit of the
// integer part whenever that part fits the 64-bit working precision, and
// stops at the end of an expansion that terminates. Otherwise it stops as
// soon as its digits read back (through mantissa_value, shared with the
// reader) to the very same number, so a text written by util_double_to_mascii
// reads back exactly.
#include "util/numconv.h"

#include <cmath>
#include <cstdint>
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

// Unsigned integer of fixed capacity for the exact digit production. The
// largest operand is below B^2 x 2^1076 (a double's numerator or denominator
// scaled by powers of the base), well inside 1280 bits.
class Big {
public:
    explicit Big(uint64_t v = 0) {
        n_ = 0;
        while (v != 0) {
            w_[n_++] = static_cast<uint32_t>(v);
            v >>= 32;
        }
    }
    bool zero() const { return n_ == 0; }
    void shl(unsigned bits) {
        if (n_ == 0) return;
        const int limbs = static_cast<int>(bits / 32), sh = static_cast<int>(bits % 32);
        uint32_t top = sh != 0 ? w_[n_ - 1] >> (32 - sh) : 0;
        for (int i = n_ - 1; i >= 0; --i) {
            const uint32_t lo = sh != 0 && i > 0 ? w_[i - 1] >> (32 - sh) : 0;
            w_[i + limbs] = (w_[i] << sh) | lo;
        }
        for (int i = 0; i < limbs; ++i) w_[i] = 0;
        n_ += limbs;
        if (top != 0) w_[n_++] = top;
    }
    void mul_small(uint32_t m) {
        uint64_t carry = 0;
        for (int i = 0; i < n_; ++i) {
            carry += static_cast<uint64_t>(w_[i]) * m;
            w_[i] = static_cast<uint32_t>(carry);
            carry >>= 32;
        }
        if (carry != 0) w_[n_++] = static_cast<uint32_t>(carry);
        if (m == 0) n_ = 0;
    }
    // times base^count, in steps of the largest power of the base below 2^32
    void mul_pow(uint32_t base, long count) {
        while (count > 0) {
            uint64_t f = 1;
            for (; count > 0 && f * base <= 0xffffffffu; --count) f *= base;
            mul_small(static_cast<uint32_t>(f));
        }
    }
    int cmp(const Big& o) const {
        if (n_ != o.n_) return n_ < o.n_ ? -1 : 1;
        for (int i = n_ - 1; i >= 0; --i)
            if (w_[i] != o.w_[i]) return w_[i] < o.w_[i] ? -1 : 1;
        return 0;
    }
    // *this -= o; requires *this >= o
    void sub(const Big& o) {
        int64_t borrow = 0;
        for (int i = 0; i < n_; ++i) {
            int64_t d = static_cast<int64_t>(w_[i]) - (i < o.n_ ? o.w_[i] : 0) - borrow;
            borrow = d < 0;
            w_[i] = static_cast<uint32_t>(d + (borrow << 32));
        }
        while (n_ > 0 && w_[n_ - 1] == 0) --n_;
    }
    // Leading bits of *this aligned with the two leading limbs of d: a 96-bit
    // numerator over a 64-bit denominator that estimate *this / d from above
    // (for *this < 2^32 x d) to within 2^-31 relative.
    friend void leading(const Big& r, const Big& d, unsigned __int128& num, uint64_t& den) {
        const int k = d.n_;
        auto limb = [](const Big& b, int i) -> uint64_t { return i >= 0 && i < b.n_ ? b.w_[i] : 0; };
        den = limb(d, k - 1) << 32 | limb(d, k - 2);
        num = static_cast<unsigned __int128>(limb(r, k)) << 64 | limb(r, k - 1) << 32 | limb(r, k - 2);
    }

private:
    static constexpr int kLimbs = 40;
    uint32_t w_[kLimbs];
    int n_;
};

// floor(r / s) for r < base x s, leaving r mod s in r.
unsigned next_digit(Big& r, const Big& s, unsigned base) {
    unsigned __int128 num;
    uint64_t den;
    leading(r, s, num, den);
    const unsigned __int128 q = num / den;  // never below the digit, at most one above
    unsigned d = q > base - 1 ? base - 1 : static_cast<unsigned>(q);
    Big t = s;
    t.mul_small(d);
    while (d > 0 && t.cmp(r) > 0) {
        --d;
        t.sub(s);
    }
    r.sub(t);
    while (r.cmp(s) >= 0) {
        ++d;
        r.sub(s);
    }
    return d;
}

// r / s roughly (r < 2^32 x s).
double ratio(const Big& r, const Big& s) {
    unsigned __int128 num;
    uint64_t den;
    leading(r, s, num, den);
    return static_cast<double>(num) / static_cast<double>(den);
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
        const double ad = std::fabs(static_cast<double>(x));  // a float widens exactly
        const long double a = ad;
        const unsigned B = static_cast<unsigned>(base);
        // a = m x 2^q exactly, m odd.
        int fe = 0;
        uint64_t m = static_cast<uint64_t>(std::ldexp(std::frexp(ad, &fe), 53));
        long q = fe - 53L;
        while ((m & 1) == 0) {
            m >>= 1;
            ++q;
        }
        // a = r / s with r / s in [1, B) once e is right: B^(e-1) <= a < B^e.
        long e = static_cast<long>(std::floor(std::log(ad) / std::log(static_cast<double>(base)))) + 1;
        Big r(m), s(1);
        if (q >= 0) r.shl(static_cast<unsigned>(q));
        else s.shl(static_cast<unsigned>(-q));
        if (e >= 1) s.mul_pow(B, e - 1);
        else r.mul_pow(B, 1 - e);
        while (r.cmp(s) < 0) {  // the estimate of e was one too high
            r.mul_small(B);
            --e;
        }
        for (;;) {  // or too low
            Big sb = s;
            sb.mul_small(B);
            if (r.cmp(sb) < 0) break;
            s = sb;
            ++e;
        }
        // Every integer digit is written when the integer part fits the working precision.
        const bool whole_integer = a < kFoldLimit;
        const long double kCloseEnough = std::ldexp(1.0L, 4 - std::numeric_limits<T>::digits);
        long double M = 0;   // every digit produced
        long double Mw = 0;  // the digits written (trailing zeros are not)
        long kw = 0;
        long pending_zeros = 0;
        for (long k = 1; k <= kMaxMantissaDigits; ++k) {  // digit k has the place B^(e-k)
            if (k > 1) r.mul_small(B);
            const unsigned digit = next_digit(r, s, B);
            M = M * B + digit;
            if (digit == 0) {
                ++pending_zeros;
            } else {
                for (; pending_zeros > 0; --pending_zeros) {
                    put('0');
                    Mw *= B;
                    ++kw;
                }
                put(util_digit_char(digit));
                Mw = Mw * B + digit;
                ++kw;
                if (r.zero()) break;  // the expansion ends here
                // The digits can read back as the value only once the part not yet
                // written, r/s units of this digit's place, is within a fraction of
                // the value's last bit (the test below leaves a 16-fold margin).
                if ((k >= e || !whole_integer) && ratio(r, s) <= (M + 1) * kCloseEnough &&
                    static_cast<T>(mantissa_value(Mw, base, e, kw)) == static_cast<T>(a))
                    break;
            }
            if (r.zero() || M >= kFoldLimit) break;  // further digits are beyond the working precision
        }
        put(e >= 0 ? '>' : '<');
        unsigned long ue = e >= 0 ? static_cast<unsigned long>(e) : 0ul - static_cast<unsigned long>(e);
        char ebuf[40];
        int en = 0;
        do {
            ebuf[en++] = util_digit_char(static_cast<unsigned>(ue % B));
            ue /= B;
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
