// Small text helpers shared by the configuration readers (internal).
#pragma once

#include <cctype>
#include <climits>
#include <string>
#include <string_view>

namespace vq34::cfgtext {

// Decimal conversion in the manner of atol (leading blanks, sign, digits;
// anything else ends the number, no digits give 0), saturating instead of
// overflowing.
inline long long to_decimal(const char* p) {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool neg = false;
    if (*p == '+' || *p == '-') neg = *p++ == '-';
    long long v = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        if (v < LLONG_MAX / 100) v = v * 10 + (*p - '0');
    }
    return neg ? -v : v;
}

// The text without white space at either end.
inline std::string trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

}  // namespace vq34::cfgtext
