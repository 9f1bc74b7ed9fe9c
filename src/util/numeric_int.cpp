// Integer <-> fixed-width text conversions in bases 2 .. 72.
#include "util/numconv.h"

#include <cstring>

namespace vq34 {

namespace {

constexpr int32_t kBadLong = INT32_MIN;

bool base_ok(int base) { return base >= kMinBase && base <= kMaxBase; }

// Digit values of every byte; -1: not a digit. Two tables: exact case, and
// lower-case letters folded onto the upper-case ones.
struct DigitTables {
    int8_t exact[256];
    int8_t folded[256];
    constexpr DigitTables() : exact(), folded() {
        for (int c = 0; c < 256; ++c) {
            int v = -1;
            if (c >= '0' && c <= '9') v = c - '0';
            else if (c >= 'A' && c <= '~') v = c - '0' - 7;
            exact[c] = static_cast<int8_t>(v);
            folded[c] = static_cast<int8_t>(c >= 'a' && c <= 'z' ? c - 'a' + 10 : v);
        }
    }
};
constexpr DigitTables kDigits;

}  // namespace

int util_digit_value(char c, bool fold_lower) {
    auto u = static_cast<unsigned char>(c);
    return fold_lower ? kDigits.folded[u] : kDigits.exact[u];
}

int util_decimal_digits(uint32_t value) {
    int n = 1;
    while (value >= 10) {
        value /= 10;
        ++n;
    }
    return n;
}

int util_ascii_to_long(const char* text, int16_t len, int16_t base, int32_t* value) {
    if (len < 1 || !base_ok(base) || text == nullptr || value == nullptr) return 1;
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
        if (i == len - 1) return 1;
        neg = text[i] == '-';
        ++i;
    }
    const int8_t* table = base <= 36 ? kDigits.folded : kDigits.exact;
    const uint32_t limit = 2147483647u / static_cast<uint32_t>(base);
    const uint32_t last = 2147483647u % static_cast<uint32_t>(base);
    uint32_t acc = 0;
    for (; i < len; ++i) {
        int d = table[static_cast<unsigned char>(text[i])];
        if (d < 0 || d >= base) return 1;
        if (acc > limit || (acc == limit && static_cast<uint32_t>(d) > last)) return 1;
        acc = acc * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
    }
    *value = neg ? -static_cast<int32_t>(acc) : static_cast<int32_t>(acc);
    return 0;
}

int util_ascii_to_unsl(const char* text, int16_t len, int16_t base, uint32_t* value) {
    if (len < 1 || !base_ok(base) || text == nullptr || value == nullptr) return 1;
    const int8_t* table = base <= 36 ? kDigits.folded : kDigits.exact;
    const uint32_t limit = 4294967295u / static_cast<uint32_t>(base);
    const uint32_t last = 4294967295u % static_cast<uint32_t>(base);
    uint32_t acc = 0;
    for (int i = 0; i < len; ++i) {
        int d = table[static_cast<unsigned char>(text[i])];
        if (d < 0 || d >= base) return 1;
        if (acc > limit || (acc == limit && static_cast<uint32_t>(d) > last)) return 1;
        acc = acc * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
    }
    *value = acc;
    return 0;
}

int util_long_to_ascii(int32_t value, int16_t width, int16_t base, char* field) {
    if (width < 1 || !base_ok(base) || field == nullptr) return 1;
    if (value == kBadLong) {
        std::memset(field, '?', static_cast<size_t>(width));
        return 0;
    }
    const bool neg = value < 0;
    uint32_t mag = neg ? static_cast<uint32_t>(-value) : static_cast<uint32_t>(value);
    const auto b = static_cast<uint32_t>(base);
    int pos = width - 1;
    do {
        field[pos--] = util_digit_char(mag % b);
        mag /= b;
    } while (mag != 0 && pos >= 0);
    if (neg) {
        if (mag != 0 || pos < 0) {
            std::memset(field, '<', static_cast<size_t>(width));
            return 0;
        }
        field[pos--] = '-';
    } else if (mag != 0) {
        std::memset(field, '>', static_cast<size_t>(width));
        return 0;
    }
    if (pos >= 0) std::memset(field, ' ', static_cast<size_t>(pos + 1));
    return 0;
}

int util_unsl_to_ascii(uint32_t value, int16_t width, int16_t base, char* field) {
    if (width < 1 || !base_ok(base) || field == nullptr) return 1;
    const auto b = static_cast<uint32_t>(base);
    uint32_t v = value;
    for (int pos = width - 1; pos >= 0; --pos) {
        field[pos] = util_digit_char(v % b);
        v /= b;
    }
    if (v != 0) std::memset(field, '>', static_cast<size_t>(width));
    return 0;
}

}  // namespace vq34
