// Text forms of the database's time values: periods, times of day, delta
// times and dates in fixed-width, blank-padded fields (no terminator is ever
// written, nothing outside the field is touched).
#include <cstdint>
#include <cstring>

#include "util/timeconv.h"

namespace vq34 {
namespace {

constexpr int32_t kTenthsPerHour = 36000;
constexpr int32_t kTenthsPerMinute = 600;
constexpr int32_t kMaxTextHours = 17531;

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits of 0..99, two characters per value.
constexpr char kTwoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline void put2(char* p, unsigned v) {
    std::memcpy(p, kTwoDigits + 2 * v, 2);
}

constexpr char kMonthNames[] = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";

// Days per month, by (year mod 4); row 0 is the leap year.
constexpr uint8_t kDaysPerMonth[4][12] = {
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

// Day of the year (0-based) at which each month starts, leap and common years.
constexpr uint16_t kMonthStart[2][13] = {
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
};

// Order of the three date fields, by format / 2.
enum DateField : uint8_t { kDay, kMonth, kYear };
constexpr DateField kFieldOrder[3][3] = {
    {kDay, kMonth, kYear},
    {kMonth, kDay, kYear},
    {kYear, kMonth, kDay},
};

// Start columns of month, day and year (-1: none) by format and width.
struct DateLayout {
    int8_t month, day, year;
};
constexpr DateLayout kLayoutWide[6] = {{3, 0, 6}, {3, 0, 7}, {0, 3, 6}, {0, 4, 7}, {3, 6, 0}, {3, 7, 0}};
constexpr DateLayout kLayoutNarrow[6] = {{3, 0, -1}, {3, 0, -1}, {0, 3, -1}, {0, 4, -1}, {0, 3, -1}, {0, 4, -1}};

// Reads one or two decimal digits; false for anything else (also empty).
bool read_small_number(const char* p, int n, int* out) {
    if (n == 1 && is_digit(p[0])) {
        *out = p[0] - '0';
        return true;
    }
    if (n == 2 && is_digit(p[0]) && is_digit(p[1])) {
        *out = (p[0] - '0') * 10 + (p[1] - '0');
        return true;
    }
    return false;
}

// Compares up to three characters of a month field with the month names,
// ignoring blanks and letter case. Returns the month 1..12 or 0.
int match_month(const char* p, int avail) {
    char key[3];
    int k = 0;
    for (int i = 0; i < avail && i < 3; ++i) {
        unsigned char c = static_cast<unsigned char>(p[i]);
        if (c == ' ') continue;
        if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
        key[k++] = static_cast<char>(c);
    }
    if (k != 3) return 0;
    for (int m = 11; m >= 0; --m) {
        if (std::memcmp(key, kMonthNames + 3 * m, 3) == 0) return m + 1;
    }
    return 0;
}

}  // namespace

int util_ascii_to_ptim(const char* text, int16_t len, int32_t* ptim) {
    if (text == nullptr || ptim == nullptr || len < 1) return 1;
    const int n = len;
    int i = 0;
    int32_t hours = 0;
    // Hours: one or more digits; each must leave room for ":MM" after it.
    while (i < n && is_digit(text[i])) {
        hours = hours * 10 + (text[i] - '0');
        ++i;
        if (hours > kMaxTextHours || n - i < 3) return 1;
    }
    if (i == 0 || text[i] != ':') return 1;
    // Minutes.
    if (text[i + 1] < '0' || text[i + 1] > '5' || !is_digit(text[i + 2])) return 1;
    int32_t value = hours * kTenthsPerHour + ((text[i + 1] - '0') * 10 + (text[i + 2] - '0')) * kTenthsPerMinute;
    i += 3;
    if (i == n) {
        *ptim = value;
        return 0;
    }
    // Seconds.
    if (n - i < 3 || text[i] != ':' || text[i + 1] < '0' || text[i + 1] > '5' || !is_digit(text[i + 2])) return 1;
    value += ((text[i + 1] - '0') * 10 + (text[i + 2] - '0')) * 10;
    i += 3;
    if (i == n) {
        *ptim = value;
        return 0;
    }
    // Tenths.
    if (n - i != 2 || text[i] != '.' || !is_digit(text[i + 1])) return 1;
    *ptim = value + (text[i + 1] - '0');
    return 0;
}

int util_ascii_to_time(const char* text, int16_t len, int32_t* time) {
    if (util_ascii_to_ptim(text, len, time) != 0) return 1;
    return *time >= kTenthsPerDay ? 1 : 0;
}

int util_ascii_to_dtim(const char* text, int16_t len, int32_t* dtim) {
    if (text == nullptr || dtim == nullptr || len < 1) return 1;
    bool negative = false;
    if (text[0] == '-' || text[0] == 'D') {
        negative = true;
        ++text;
        --len;
    } else if (text[0] == '+') {
        ++text;
        --len;
    }
    int32_t value;
    if (util_ascii_to_ptim(text, len, &value) != 0) return 1;
    *dtim = negative ? -value : value;
    return 0;
}

namespace {

// The period text of a magnitude: right-aligned, filling the whole width.
// Returns 0, 3 (hours cut to their low-order digits) or 1 (bad width).
int format_period(uint32_t ptim, int16_t format, int16_t width, char* field) {
    if (field == nullptr || width < 4) return 1;
    if (format >= 0 && width < 7) return 1;
    if (format == 0 && width < 9) return 1;
    char* p = field + width;  // one past the last column; filled leftwards
    uint32_t rest = ptim;
    if (format == 0) {
        p -= 2;
        p[0] = '.';
        p[1] = static_cast<char>('0' + rest % 10);
    }
    rest /= 10;  // whole seconds
    if (format >= 0) {
        p -= 3;
        p[0] = ':';
        put2(p + 1, rest % 60);
    }
    rest /= 60;  // whole minutes
    p -= 3;
    p[0] = ':';
    put2(p + 1, rest % 60);
    rest /= 60;  // hours
    // Hours, zero-padded, in every column that remains at the left.
    while (p > field) {
        *--p = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    return rest != 0 ? 3 : 0;
}

}  // namespace

int util_ptim_to_ascii(int32_t ptim, int16_t format, int16_t width, char* field) {
    if (ptim < 0) return 1;
    return format_period(static_cast<uint32_t>(ptim), format, width, field);
}

int util_time_to_ascii(int32_t time, int16_t width, char* field) {
    if (time < 0 || time >= kTenthsPerDay) return 1;
    int16_t format;
    switch (width) {
        case 10: format = 0; break;
        case 8: format = 1; break;
        case 5: format = -1; break;
        default: return 1;
    }
    return util_ptim_to_ascii(time, format, width, field);
}

int util_dtim_to_ascii(int32_t dtim, int16_t format, int16_t width, char* field) {
    if (field == nullptr || width < 1) return 1;
    const bool negative = dtim < 0;
    field[0] = negative ? '-' : '+';
    // The magnitude of the most negative value still fits the unsigned form.
    const uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(dtim) : static_cast<uint32_t>(dtim);
    const int st = format_period(magnitude, format, static_cast<int16_t>(width - 1), field + 1);
    if (st == 3) {
        std::memset(field, negative ? '<' : '>', static_cast<size_t>(width));
        return 0;
    }
    return st;
}

int util_ascii_to_date(const char* text, int16_t len, int16_t format, int32_t* date) {
    if (text == nullptr || date == nullptr || format < 0 || format > 5 || len < 5) return 1;
    const char sep = (format & 1) ? '-' : '/';
    int end = len;
    if (text[end - 1] == ' ') --end;
    int cut[2];
    int found = 0;
    for (int i = 0; i < end; ++i) {
        if (text[i] == sep) {
            if (found == 2) return 1;  // a third separator
            cut[found++] = i;
        }
    }
    if (found != 2) return 1;
    const int start[3] = {0, cut[0] + 1, cut[1] + 1};
    const int stop[3] = {cut[0], cut[1], end};

    int day = 0, month = 0, year = 0;
    const DateField* order = kFieldOrder[format / 2];
    for (int f = 0; f < 3; ++f) {
        const char* p = text + start[f];
        const int n = stop[f] - start[f];
        switch (order[f]) {
            case kMonth:
                if (format & 1) {
                    // Only the first three characters count, whatever the
                    // field's length (never read past the text).
                    month = match_month(p, len - start[f]);
                    if (month == 0) return 1;
                } else if (!read_small_number(p, n, &month) || month < 1 || month > 12) {
                    return 1;
                }
                break;
            case kDay:
                if (!read_small_number(p, n, &day)) return 1;
                break;
            case kYear:
                if (!read_small_number(p, n, &year)) return 1;
                break;
        }
    }
    if (day < 1 || day > kDaysPerMonth[year % 4][month - 1]) return 1;
    const int day_of_year = kMonthStart[year % 4 == 0 ? 0 : 1][month - 1] + day;
    *date = year * 365 + day_of_year + (year + 3) / 4 - 1;
    return 0;
}

int util_date_to_ascii(int32_t date, int16_t width, int16_t format, char* field) {
    if (field == nullptr || format < 0 || format > 5 || (width != 9 && width != 6) || date < 0 ||
        date >= kDaysInCentury)
        return 1;
    const int r = date % kDaysPerCycle;
    const int y = (r - 1) / 365;  // truncates towards zero: r == 0 gives 0
    int rest = y == 0 ? r + 1 : r - 365 * y;
    int month = 0;
    while (month < 11 && rest > kDaysPerMonth[y][month]) {
        rest -= kDaysPerMonth[y][month];
        ++month;
    }
    const DateLayout& lay = (width == 9 ? kLayoutWide : kLayoutNarrow)[format];
    if (format & 1) {
        std::memset(field, '-', static_cast<size_t>(width));
        std::memcpy(field + lay.month, kMonthNames + 3 * month, 3);
    } else {
        std::memset(field, '/', static_cast<size_t>(width));
        put2(field + lay.month, static_cast<unsigned>(month + 1));
        field[width - 1] = ' ';
    }
    put2(field + lay.day, static_cast<unsigned>(rest));
    if (lay.year >= 0) put2(field + lay.year, static_cast<unsigned>(y + (date / kDaysPerCycle) * 4));
    return 0;
}

}  // namespace vq34
