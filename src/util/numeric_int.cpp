// Integer <-> fixed-width text conversions in bases 2 .. 72.
#include "util/numconv.h"
#include "velquor34_api.h"

#include <cstring>

namespace vq34 {

namespace {

// INT32_MIN has no positive counterpart in int32, so it is written and read as a field of '?'
// instead of digits.
constexpr int32_t kBadLong = INT32_MIN;

bool base_ok(int base) { return base >= kMinBase && base <= kMaxBase; }

// Digit values of every byte; -1: not a digit. Two tables: exact case, and
// lower-case letters folded onto the upper-case ones.
struct DigitTables {
    // Each table is indexed by the byte value as unsigned char.
    int8_t exact[256];
    int8_t folded[256];
    constexpr DigitTables() : exact(), folded() {
        for (int c = 0; c < 256; ++c) {
            int v = -1;
            if (c >= '0' && c <= '9') v = c - '0';
            else if (c >= 'A' && c <= '~') v = c - '0' - 7;
            exact[c] = static_cast<int8_t>(v);
            // The folded table maps 'a' to 'z' onto 10 to 35. In the exact table they stay 42 to
            // 67 ('a' is 97 - 55).
            folded[c] = static_cast<int8_t>(c >= 'a' && c <= 'z' ? c - 'a' + 10 : v);
        }
    }
};
// This is constexpr, so both tables are complete at compile time and need no runtime setup on any
// thread.
constexpr DigitTables kDigits;

}  // namespace

int util_digit_value(char c, bool fold_lower) {
    auto u = static_cast<unsigned char>(c);
    return fold_lower ? kDigits.folded[u] : kDigits.exact[u];
}

int util_decimal_digits(uint32_t value) {
    int n = 1;
    // The loop counts divisions by 10: 0 gives 1, and 4294967295 gives 10.
    while (value >= 10) {
        value /= 10;
        ++n;
    }
    return n;
}

int util_ascii_to_long(const char* text, int16_t len, int16_t base, int32_t* value) {
    if (len < 1 || !base_ok(base) || text == nullptr || value == nullptr) return 1;
    // *value receives INT32_MIN before the rest is checked. So "?x" fails yet still stores it, as
    // the header states.
    if (text[0] == '?') {
        *value = kBadLong;
        for (int i = 1; i < len; ++i)
            if (text[i] != '?') return 1;
        return 0;
    }
    int i = 0;
    while (i < len - 1 && text[i] == ' ') ++i;  // never the last character
    bool neg = false;
    if (text[i] == '-' || text[i] == '+') {
        // A sign with no digit after it is refused.
        if (i == len - 1) return 1;
        neg = text[i] == '-';
        ++i;
    }
    // 64-bit accumulation: one comparison per digit keeps the magnitude within
    // 2,147,483,647 (acc * base + digit cannot overflow before that).
    uint64_t acc = 0;
    if (base == 10) {
        for (; i < len; ++i) {
            // The unsigned subtraction makes every byte below '0' wrap to a large value, so the
            // single d > 9 test rejects all non-digits.
            const unsigned d = static_cast<unsigned>(static_cast<unsigned char>(text[i])) - '0';
            if (d > 9) return 1;
            acc = acc * 10 + d;
            // The limit is 2147483647 for both signs. So "-2147483648" fails, and INT32_MIN can be
            // read only from a field of '?'.
            if (acc > 2147483647u) return 1;
        }
    } else {
        // Up to base 36 lower case counts as upper case, so "ff" in base 16 is 255. Above 36, 'a'
        // and 'A' are different digits.
        const int8_t* table = base <= 36 ? kDigits.folded : kDigits.exact;
        for (; i < len; ++i) {
            const int d = table[static_cast<unsigned char>(text[i])];
            if (d < 0 || d >= base) return 1;
            acc = acc * static_cast<unsigned>(base) + static_cast<unsigned>(d);
            if (acc > 2147483647u) return 1;
        }
    }
    *value = neg ? -static_cast<int32_t>(acc) : static_cast<int32_t>(acc);
    return 0;
}

// No blanks or sign are allowed: " 5" fails. An accumulator at most 4294967295, times 72 plus 71,
// still fits in 64 bits.
int util_ascii_to_unsl(const char* text, int16_t len, int16_t base, uint32_t* value) {
    if (len < 1 || !base_ok(base) || text == nullptr || value == nullptr) return 1;
    const int8_t* table = base <= 36 ? kDigits.folded : kDigits.exact;
    uint64_t acc = 0;
    for (int i = 0; i < len; ++i) {
        const int d = table[static_cast<unsigned char>(text[i])];
        if (d < 0 || d >= base) return 1;
        acc = acc * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        if (acc > 4294967295u) return 1;
    }
    *value = static_cast<uint32_t>(acc);
    return 0;
}

int util_long_to_ascii(int32_t value, int16_t width, int16_t base, char* field) {
    if (width < 1 || !base_ok(base) || field == nullptr) return 1;
    if (value == kBadLong) {
        std::memset(field, '?', static_cast<size_t>(width));
        return 0;
    }
    const bool neg = value < 0;
    // INT32_MIN was handled above, so -value cannot overflow here.
    uint32_t mag = neg ? static_cast<uint32_t>(-value) : static_cast<uint32_t>(value);
    const auto b = static_cast<uint32_t>(base);
    int pos = width - 1;
    // Digits are written from the right. The do-while writes at least one digit, so 0 gives "0".
    do {
        field[pos--] = util_digit_char(mag % b);
        mag /= b;
    } while (mag != 0 && pos >= 0);
    if (neg) {
        // A negative value also needs a column for '-'. For example, -5 in width 1 writes '5',
        // leaves pos at -1, and the field becomes "<".
        if (mag != 0 || pos < 0) {
            std::memset(field, '<', static_cast<size_t>(width));
            return 0;
        }
        field[pos--] = '-';
    } else if (mag != 0) {
        std::memset(field, '>', static_cast<size_t>(width));
        return 0;
    }
    // The columns left of the text become blanks.
    if (pos >= 0) std::memset(field, ' ', static_cast<size_t>(pos + 1));
    return 0;
}

int util_unsl_to_ascii(uint32_t value, int16_t width, int16_t base, char* field) {
    if (width < 1 || !base_ok(base) || field == nullptr) return 1;
    const auto b = static_cast<uint32_t>(base);
    uint32_t v = value;
    // Every column gets a digit, so smaller values get leading zeros: 5 in width 3 base 10 gives
    // "005".
    for (int pos = width - 1; pos >= 0; --pos) {
        field[pos] = util_digit_char(v % b);
        v /= b;
    }
    // Digits still left mean the value did not fit, and the zeros already written are replaced by
    // '>' in every column.
    if (v != 0) std::memset(field, '>', static_cast<size_t>(width));
    return 0;
}

}  // namespace vq34

namespace {

void set_status(uint8_t* status, int st) {
    if (status != nullptr) *status = static_cast<uint8_t>(st);
}

// Start of the field at a 1-based position; null when it lies before the buffer.
template <class C>
C* field_at(C* buffer, int16_t position) {
    return (buffer == nullptr || position < 1) ? nullptr : buffer + (position - 1);
}

}  // namespace

// Exported forms (kept beside the conversions so that they compile into one call).
extern "C" {

VQ34_API void ASCII2LONG(const char* text, int16_t length, int16_t base, int32_t* value, uint8_t* status) {
    set_status(status, vq34::util_ascii_to_long(text, length, base, value));
}

VQ34_API void ASCII2UNSL(const char* text, int16_t length, int16_t base, uint32_t* value, uint8_t* status) {
    set_status(status, vq34::util_ascii_to_unsl(text, length, base, value));
}

VQ34_API void LONG2ASCII(int32_t value, int16_t width, int16_t base, char* field, uint8_t* status) {
    set_status(status, vq34::util_long_to_ascii(value, width, base, field));
}

VQ34_API void UNSL2ASCII(uint32_t value, int16_t width, int16_t base, char* field, uint8_t* status) {
    set_status(status, vq34::util_unsl_to_ascii(value, width, base, field));
}

// A position below 1 or a null buffer yields a null text, which the converter rejects with status
// 1 and *value untouched.
VQ34_API void ASC2LONG(const char* buffer, int16_t position, int16_t length, int16_t base, int32_t* value,
                       uint8_t* status) {
    set_status(status, vq34::util_ascii_to_long(field_at(buffer, position), length, base, value));
}

VQ34_API void ASC2UNSL(const char* buffer, int16_t position, int16_t length, int16_t base, uint32_t* value,
                       uint8_t* status) {
    set_status(status, vq34::util_ascii_to_unsl(field_at(buffer, position), length, base, value));
}

// An invalid position gives a null field, so the conversion fails with status 1 and writes
// nothing.
VQ34_API void LONG2ASC(int32_t value, int16_t width, int16_t base, char* buffer, int16_t position, uint8_t* status) {
    set_status(status, vq34::util_long_to_ascii(value, width, base, field_at(buffer, position)));
}

VQ34_API void UNSL2ASC(uint32_t value, int16_t width, int16_t base, char* buffer, int16_t position,
                       uint8_t* status) {
    set_status(status, vq34::util_unsl_to_ascii(value, width, base, field_at(buffer, position)));
}

}  // extern "C"
