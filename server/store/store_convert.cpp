// Data types of the record store and the conversions between a field's
// native type and the type a caller asks for.
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "store/store_impl.h"
#include "util/timeconv.h"

namespace vq34::store {

namespace {

struct TypeRow {
    int16_t code;
    const char* name;
};

// Names of the fixed types (-1..-24) in the database file.
constexpr TypeRow kTypes[] = {
    {-1, "recid"},      {-2, "recft"},       {-3, "short"},
    {-4, "long"},       {-5, "float"},       {-6, "double"},
    {-7, "ts"},         {-8, "xts"},         {-9, "short+st"},
    {-10, "long+st"},   {-11, "float+st"},   {-12, "double+st"},
    {-13, "short+xts"}, {-14, "long+xts"},  {-15, "float+xts"},
    {-16, "double+xts"}, {-17, "xust"},     {-18, "short+xust"},
    {-19, "long+xust"}, {-20, "float+xust"}, {-21, "double+xust"},
    {-22, "text"},      {-23, "text+xts"},  {-24, "text+xust"},
};

// The table lists codes -1, -2, ... -24 in that order, so code t sits at index -t-1 (-6 at index
// 5); any other code, char(N) included, gets null.
const TypeRow* row(int16_t t) { return (t >= -24 && t <= -1) ? &kTypes[-t - 1] : nullptr; }

// Which time form the type's time part has: 0 none, 1 XTS, 2 XUST.
int time_part(int16_t t) {
    if ((t <= -13 && t >= -16) || t == -23) return 1;
    if ((t <= -18 && t >= -21) || t == -24) return 2;
    return 0;
}
// Status words go with -9..-16 and -18..-24, the three variable text types among them; the other
// types carry none, so reads leave w at 0 and writes keep the stored words.
bool has_status(int16_t t) { return (t <= -9 && t >= -16) || (t <= -18 && t >= -24); }

// The main value's kind of a data type (for reading and writing).
Scalar::K main_kind(int16_t t) {
    // TS shares the integer kind and is told apart only by the scalar's ts flag; char(N) and the
    // variable texts both end as Text.
    switch (kind_of(t)) {
    case Kind::Int16: case Kind::Int32: case Kind::Ts: return Scalar::Int;
    case Kind::Float: return Scalar::Flt;
    case Kind::Double: return Scalar::Dbl;
    case Kind::Time: return Scalar::Time;
    case Kind::RecId: case Kind::RecFt: return Scalar::Rec;
    default: return Scalar::Text;
    }
}

// Drops leading blanks and tabs, and trailing blanks, tabs and NULs, so a fixed-width buffer
// padded with NULs or blanks reads as its content.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

// A number text: an integer (kept exact) or a floating value.
bool parse_number(std::string_view s, Scalar& out) {
    // Example: " +42 " trims to "+42", the plus goes and "42" reads whole as Int 42; "1e3" stops
    // the integer parse at 'e', so the double parse gives Dbl 1000; "12abc" fails both and gives
    // false.
    s = trim(s);
    if (s.empty()) return false;
    std::string_view p = s;
    if (p.front() == '+') p.remove_prefix(1);
    int64_t iv = 0;
    auto r = std::from_chars(p.data(), p.data() + p.size(), iv);
    // The integer form is tried first so that a whole number keeps every digit instead of passing
    // through a double.
    if (r.ec == std::errc() && r.ptr == p.data() + p.size()) {
        out.k = Scalar::Int;
        out.i = iv;
        return true;
    }
    double dv = 0;
    auto rd = std::from_chars(p.data(), p.data() + p.size(), dv);
    if (rd.ec != std::errc() || rd.ptr != p.data() + p.size()) return false;
    out.k = Scalar::Dbl;
    out.d = dv;
    return true;
}

// A floating value as the shortest text that reads back the same, or a
// shorter one of fewer digits when `width` demands; empty when it cannot fit.
std::string float_text(double d, bool single, size_t width) {
    char buf[64];
    // A single value is printed from its float form, so it shows no digits beyond float precision.
    auto r = single ? std::to_chars(buf, buf + sizeof buf, float(d)) : std::to_chars(buf, buf + sizeof buf, d);
    std::string s(buf, r.ptr);
    if (s.size() <= width) return s;
    // Example: 1.0/3 as a double is "0.3333333333333333" (18 characters); with width 8 the loop
    // tries 16, 15, ... significant digits and returns "0.333333" at 6. When even 1 digit does not
    // fit, the empty result becomes kValueRange in the callers.
    for (int prec = single ? 8 : 16; prec >= 1; --prec) {
        r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, prec);
        s.assign(buf, r.ptr);
        if (s.size() <= width) return s;
    }
    return {};
}

// Rounds a floating value to an integer within [lo, hi].
bool round_in(double d, int64_t lo, int64_t hi, int64_t* out) {
    if (!std::isfinite(d)) return false;
    // std::round takes halves away from zero (2.5 gives 3, -2.5 gives -3); the range test follows
    // the rounding, so for 16 bits 32767.4 passes as 32767 but 32767.5 fails as 32768.
    double r = std::round(d);
    if (r < double(lo) || r > double(hi)) return false;
    *out = int64_t(r);
    return true;
}

bool xts_to_us(int32_t ts, int32_t cycle, int64_t* us) {
    // A negative ts is the XTS form of no time and becomes kNoTime; us_to_xts gives ts -1 back for
    // kNoTime, so the pair round-trips.
    if (ts < 0) { *us = kNoTime; return true; }
    if (ts >= kTenthsPerCycle || cycle < 18) return false;
    XTS x{ts, cycle};
    XUST u{};
    util_xts_to_xust(&x, &u);
    // A conversion that lands at or before second 0 of 1970 is refused rather than stored as a
    // time.
    if (u.seconds <= 0) return false;
    *us = int64_t(u.seconds) * 1000000 + u.microseconds;
    return true;
}

bool xust_to_us(int32_t sec, int32_t usec, int64_t* us) {
    // Seconds and microseconds both 0 is the XUST form of no time. Example: sec 10, usec 5 gives
    // 10000005 microseconds.
    if (sec == 0 && usec == 0) { *us = kNoTime; return true; }
    if (sec < 0 || usec < 0 || usec > 999999) return false;
    *us = int64_t(sec) * 1000000 + usec;
    return true;
}

bool us_to_xust(int64_t us, int32_t* sec, int32_t* usec) {
    if (us == kNoTime) { *sec = 0; *usec = 0; return true; }
    int64_t s = us / 1000000;
    // Negative times and seconds past 32 bits are refused; 10000005 splits back into 10 seconds
    // and 5 microseconds.
    if (us < 0 || s > INT32_MAX) return false;
    *sec = int32_t(s);
    *usec = int32_t(us % 1000000);
    return true;
}

bool us_to_xts(int64_t us, int32_t* ts, int32_t* cycle) {
    if (us == kNoTime) { *ts = -1; *cycle = 0; return true; }
    XUST u{};
    // The XTS conversion goes through XUST and so keeps its range checks; a negative ts from the
    // conversion means the time has no XTS form.
    if (!us_to_xust(us, &u.seconds, &u.microseconds)) return false;
    XTS x{};
    util_xust_to_xts(&u, &x);
    if (x.ts < 0) return false;
    *ts = x.ts;
    *cycle = x.cycle;
    return true;
}

// The cycle that a TS without one belongs to: the current one.
int32_t current_cycle(int64_t now_us) {
    // Cycle 18 is the fallback when the clock's time has no XTS form.
    int32_t ts = 0, cycle = 18;
    if (!us_to_xts(now_us, &ts, &cycle)) return 18;
    return cycle;
}

// Three letters per month, January first; month m starts at index 3*(m-1).
constexpr char kMonths[] = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";

// Days since 1970-01-01 of a civil date, and back.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
    // Counts 400-year eras of years that begin in March, so a leap day falls at a year's end;
    // subtracting 1 for m <= 2 moves January and February into the preceding such year.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}
void civil_from_days(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
    // The inverse: splits the day count into era, year of era and day of year (years from March),
    // maps back to civil month and day, and adds 1 to the year for January and February.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = int64_t(yoe) + era * 400 + (*m <= 2);
}

}  // namespace

Kind kind_of(int16_t t) {
    // Every code from 1 up is a blank-padded char(N); each negative group below shares its main
    // value's kind whatever status words or time part it carries, and every code not listed,
    // -22..-24 among them, falls to VarText.
    if (t >= 1) return Kind::Char;
    switch (t) {
    case -1: return Kind::RecId;
    case -2: return Kind::RecFt;
    case -3: case -9: case -13: case -18: return Kind::Int16;
    case -4: case -10: case -14: case -19: return Kind::Int32;
    case -5: case -11: case -15: case -20: return Kind::Float;
    case -6: case -12: case -16: case -21: return Kind::Double;
    case -7: return Kind::Ts;
    case -8: case -17: return Kind::Time;
    default: return Kind::VarText;
    }
}

bool type_valid(int16_t t) { return (t >= -24 && t <= -1) || (t >= 1 && t <= 600); }
std::string type_name(int16_t t) {
    // char(N) for 1..600, the table name for -1..-24, otherwise "type N" so that messages can
    // still show an invalid code.
    if (t >= 1 && t <= 600) return "char(" + std::to_string(t) + ")";
    const TypeRow* r = row(t);
    return r ? r->name : "type " + std::to_string(t);
}

int16_t type_parse(std::string_view s, int* cap) {
    *cap = 0;
    // The text is lowercased once and every form below compares against that, so "CHAR(16)" and
    // "char(16)" are the same.
    std::string u;
    for (char c : s) u += char(std::tolower(static_cast<unsigned char>(c)));
    auto number_in_parens = [&](std::string_view prefix, int* n) {
        // At least one character must stand between the parentheses ("char()" fails), and the
        // number must fill them exactly, so "char(16 )" fails.
        if (u.size() <= prefix.size() + 2 || u.compare(0, prefix.size(), prefix) != 0 ||
            u[prefix.size()] != '(' || u.back() != ')')
            return false;
        std::string_view num(u.data() + prefix.size() + 1, u.size() - prefix.size() - 2);
        auto r = std::from_chars(num.data(), num.data() + num.size(), *n);
        return r.ec == std::errc() && r.ptr == num.data() + num.size();
    };
    int n = 0;
    // Example: "Char(16)" gives 16; "char(0)" or "char(601)" gives 0, the unknown result, not a
    // status.
    if (number_in_parens("char", &n)) return (n >= 1 && n <= 600) ? int16_t(n) : 0;
    // "text+xts(40)" is not taken for "text" because the character after "text" must be '('.
    // Example: "Text(80)" gives -22 with *cap 80; a capacity outside 1..kMaxTextLen gives 0.
    for (const char* vt : {"text", "text+xts", "text+xust"}) {
        if (number_in_parens(vt, &n)) {
            if (n < 1 || n > kMaxTextLen) return 0;
            *cap = n;
            return int16_t(vt == std::string_view("text") ? -22 : vt == std::string_view("text+xts") ? -23 : -24);
        }
    }
    // A bare "text" matches the table here and leaves *cap at 0.
    for (const TypeRow& r : kTypes)
        if (u == r.name) return r.code;
    // A plain data-type code.
    auto r = std::from_chars(u.data(), u.data() + u.size(), n);
    // Last, a plain code such as "-6" or "16" is taken when type_valid allows it.
    if (r.ec == std::errc() && r.ptr == u.data() + u.size() && type_valid(int16_t(n))) return int16_t(n);
    return 0;
}

// ---- time texts ---------------------------------------------------------------

std::string time_text(int64_t us) {
    // kNoTime prints as an empty text.
    if (us == kNoTime) return {};
    // Seconds and days are floored, not truncated, so a time before 1970 keeps its fraction and
    // time of day in range: us = -1 gives secs -1, frac 999999, day -1 and 23:59:59.
    int64_t secs = us >= 0 ? us / 1000000 : -((-us + 999999) / 1000000);
    int64_t frac = us - secs * 1000000;
    int64_t days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    int64_t sod = secs - days * 86400;
    int64_t y;
    unsigned m, d;
    civil_from_days(days, &y, &m, &d);
    char buf[64];
    // %.3s prints just the three letters of month m from kMonths.
    int n = std::snprintf(buf, sizeof buf, "%02u-%.3s-%04lld %02lld:%02lld:%02lld", d, kMonths + 3 * (m - 1),
                          static_cast<long long>(y), static_cast<long long>(sod / 3600),
                          static_cast<long long>(sod / 60 % 60), static_cast<long long>(sod % 60));
    // A fraction in whole tenths prints with one digit, any other with six: 500000 gives ".5", 0
    // gives ".0", 250000 gives ".250000".
    if (frac % 100000 == 0)
        std::snprintf(buf + n, sizeof buf - n, ".%lld", static_cast<long long>(frac / 100000));
    else
        std::snprintf(buf + n, sizeof buf - n, ".%06lld", static_cast<long long>(frac));
    return buf;
}

bool time_parse(std::string_view s, int64_t* us) {
    s = trim(s);
    // Reads exactly len decimal digits at pos, with no sign or blanks; a text too short fails.
    auto num = [&](size_t pos, size_t len, int* out) {
        if (pos + len > s.size()) return false;
        int v = 0;
        for (size_t k = pos; k < pos + len; ++k) {
            if (s[k] < '0' || s[k] > '9') return false;
            v = v * 10 + (s[k] - '0');
        }
        *out = v;
        return true;
    };
    // DD-MMM-YYYY HH:MM[:SS[.f{1,6}]]
    int day = 0, year = 0, hh = 0, mm = 0, ss = 0;
    // Positions are fixed and field widths exact: 2 digits of day, 4 of year, 2 of hour and
    // minute; 17 characters, "DD-MMM-YYYY HH:MM", is the shortest accepted form.
    if (s.size() < 17 || !num(0, 2, &day) || s[2] != '-' || s[6] != '-' || !num(7, 4, &year) || s[11] != ' ' ||
        !num(12, 2, &hh) || s[14] != ':' || !num(15, 2, &mm))
        return false;
    int month = 0;
    // Month letters compare without regard to case; no match leaves month 0, which the check below
    // refuses.
    for (int k = 0; k < 12; ++k) {
        bool same = true;
        for (int c = 0; c < 3; ++c)
            if (std::toupper(static_cast<unsigned char>(s[3 + c])) != kMonths[3 * k + c]) same = false;
        if (same) month = k + 1;
    }
    size_t pos = 17;
    int64_t frac = 0;
    // Seconds are optional and a fraction may only follow them; its 1 to 6 digits scale to
    // microseconds, so ".25" gives 25 times 10^4 = 250000.
    if (pos < s.size()) {
        if (s[pos] != ':' || !num(pos + 1, 2, &ss)) return false;
        pos += 3;
        if (pos < s.size()) {
            if (s[pos] != '.') return false;
            size_t digits = s.size() - pos - 1;
            if (digits < 1 || digits > 6) return false;
            int f = 0;
            if (!num(pos + 1, digits, &f)) return false;
            frac = f;
            for (size_t k = digits; k < 6; ++k) frac *= 10;
        }
    }
    // February is allowed 29 days here and the leap rule below refuses day 29 in other years;
    // hours, minutes and seconds are bounded to 23, 59 and 59.
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 0 || day < 1 || day > kDays[month - 1] || (month == 2 && day == 29 && !leap) || hh > 23 ||
        mm > 59 || ss > 59)
        return false;
    // The text has no zone and is taken as UTC counted from the 1970 epoch.
    int64_t days = days_from_civil(year, unsigned(month), unsigned(day));
    *us = (days * 86400 + hh * 3600 + mm * 60 + ss) * 1000000 + frac;
    return true;
}

// ---- conversions ------------------------------------------------------------------

ERRBLOCK Store::Impl::value_to_scalar(const Value& v, Scalar& s) const {
    // Turns a caller's Value into a Scalar of no particular field; scalar_to_cell then fits it to
    // the field. Status words and the time part are not looked at here; write_one takes them.
    if (!type_valid(v.type)) return eb_make(kBadType, v.type);
    s = Scalar{};
    switch (v.type) {
    // Record identifiers pass unchecked here; scalar_to_cell tests that they exist.
    case -1: s.k = Scalar::Rec; s.id = v.i; return eb_make(kOk);
    case -2: s.k = Scalar::Rec; s.id = v.i; s.ft = v.ft; return eb_make(kOk);
    // -8 and -17 are whole times; an XTS with negative ts or an XUST of 0,0 becomes kNoTime.
    case -8: s.k = Scalar::Time;
        if (!xts_to_us(v.t[0], v.t[1], &s.t)) return eb_make(kValueRange, -8);
        return eb_make(kOk);
    case -17: s.k = Scalar::Time;
        if (!xust_to_us(v.t[0], v.t[1], &s.t)) return eb_make(kValueRange, -17);
        return eb_make(kOk);
    default: break;
    }
    switch (main_kind(v.type)) {
    case Scalar::Int:
        s.k = Scalar::Int;
        // The ts flag keeps a TS (-7) apart from a plain integer so that a time field or asked
        // time can take it as a time.
        s.ts = v.type == -7;
        // For the 16-bit types only the low 16 bits of i count, sign-extended: i = 65535 reads as
        // -1.
        s.i = (kind_of(v.type) == Kind::Int16) ? int16_t(v.i) : v.i;
        break;
    case Scalar::Flt: s.k = Scalar::Flt; s.d = v.f; break;
    case Scalar::Dbl: s.k = Scalar::Dbl; s.d = v.d; break;
    default:
        s.k = Scalar::Text;
        s.s = v.text;
        // A char(N) text longer than N is cut to N characters; the variable texts pass whole.
        if (v.type >= 1 && s.s.size() > size_t(v.type)) s.s.resize(size_t(v.type));
        break;
    }
    return eb_make(kOk);
}

// Stores a scalar into a cell of the field's kind.
ERRBLOCK Store::Impl::scalar_to_cell(const Scalar& s, const FieldDef& f, Cell& c) const {
    // The error blocks are made up front so that every path reports the field's own type.
    const Kind k = kind_of(f.type);
    const ERRBLOCK mismatch = eb_make(kTypeMismatch, f.type, 0);
    const ERRBLOCK range = eb_make(kValueRange, f.type);
    const ERRBLOCK badtext = eb_make(kBadText, f.type);
    c = Cell{};
    auto integer = [&](int64_t lo, int64_t hi) -> ERRBLOCK {
        Scalar n = s;
        // A text that is not a number is refused unless the field is a TS and the text is a time.
        if (s.k == Scalar::Text && !parse_number(s.s, n)) {
            // A TS field also takes a time text.
            if (k == Kind::Ts && time_parse(s.s, &n.t)) n.k = Scalar::Time;
            else return badtext;
        }
        // A time stored into a TS keeps only the ts part of its XTS; the cycle is dropped.
        if (n.k == Scalar::Time && k == Kind::Ts) {
            int32_t ts = 0, cycle = 0;
            if (!us_to_xts(n.t, &ts, &cycle)) return range;
            c.i = ts;
            return eb_make(kOk);
        }
        if (n.k == Scalar::Int) {
            if (n.i < lo || n.i > hi) return range;
            c.i = n.i;
            return eb_make(kOk);
        }
        // Floating values round to the nearest integer: 2.6 into a short field stores 3, 40000.0
        // gives kValueRange.
        if (n.k == Scalar::Flt || n.k == Scalar::Dbl) return round_in(n.d, lo, hi, &c.i) ? eb_make(kOk) : range;
        return mismatch;
    };
    auto floating = [&](bool single) -> ERRBLOCK {
        Scalar n = s;
        if (s.k == Scalar::Text && !parse_number(s.s, n)) return badtext;
        double d;
        if (n.k == Scalar::Int) d = double(n.i);
        else if (n.k == Scalar::Flt || n.k == Scalar::Dbl) d = n.d;
        else return mismatch;
        if (single) {
            // A finite magnitude above FLT_MAX is refused for float fields; the value is then
            // rounded to float precision and kept as a double. Infinities and NaN pass.
            if (std::isfinite(d) && std::fabs(d) > FLT_MAX) return range;
            d = double(float(d));
        }
        c.d = d;
        return eb_make(kOk);
    };
    auto text = [&]() -> ERRBLOCK {
        std::string t;
        // A floating value gets as few digits as the capacity needs (see float_text); when not
        // even 1 digit fits, kValueRange.
        if (s.k == Scalar::Flt || s.k == Scalar::Dbl) {
            t = float_text(s.d, s.k == Scalar::Flt, size_t(f.cap));
            if (t.empty()) return range;
        } else {
            t = (s.k == Scalar::Text) ? s.s : scalar_text(s);
        }
        // Trailing blanks are dropped from a char(N) cell; cell_to_scalar pads them back to the
        // capacity on reading.
        if (k == Kind::Char) {
            while (!t.empty() && t.back() == ' ') t.pop_back();
        }
        // A text too long for the capacity is refused on writing, never cut.
        if (int(t.size()) > f.cap) return range;
        c.s = std::move(t);
        return eb_make(kOk);
    };
    switch (k) {
    case Kind::Int16: return integer(INT16_MIN, INT16_MAX);
    case Kind::Int32: return integer(INT32_MIN, INT32_MAX);
    case Kind::Ts: return integer(INT32_MIN, INT32_MAX);
    case Kind::Float: return floating(true);
    case Kind::Double: return floating(false);
    case Kind::Char: case Kind::VarText: return text();
    case Kind::Time:
        // A time field takes a time, a TS (below 0: no time, otherwise in the current cycle) or a
        // time text with blank meaning no time; numbers give kTypeMismatch.
        if (s.k == Scalar::Time) { c.t = s.t; return eb_make(kOk); }
        if (s.k == Scalar::Int && s.ts) {
            if (s.i < 0) { c.t = kNoTime; return eb_make(kOk); }
            if (!xts_to_us(int32_t(s.i), current_cycle(now()), &c.t)) return range;
            return eb_make(kOk);
        }
        if (s.k == Scalar::Text) {
            if (trim(s.s).empty()) { c.t = kNoTime; return eb_make(kOk); }
            return time_parse(s.s, &c.t) ? eb_make(kOk) : badtext;
        }
        return mismatch;
    // A pointer comes as identifiers or as text: a record name, or for record-ft "RECORD FIELD
    // [OCC]". A blank text gives identifier 0, the empty pointer.
    case Kind::RecId: case Kind::RecFt: {
        int32_t id = 0, ft = 0;
        if (s.k == Scalar::Rec) {
            id = s.id;
            ft = s.ft;
        } else if (s.k == Scalar::Text) {
            std::string_view t = trim(s.s);
            if (!t.empty()) {
                if (k == Kind::RecId) {
                    id = find_record(t);
                    if (id < 0) return eb_make(kNameNotFound);
                } else {
                    ERRBLOCK e = decode_rf(t, &id, &ft, nullptr);
                    if (e.code) {
                        // A record name alone names the record as a whole.
                        id = find_record(t);
                        if (id < 0) return e;
                        ft = 0;
                    }
                }
            }
        } else {
            return mismatch;
        }
        // Negative identifiers are out of range. 0 is stored with no field tag; any other
        // identifier must name an existing record (kNoTarget), and for record-ft a field tag other
        // than 0 must pass locate for it.
        if (id < 0) return range;
        if (id > 0) {
            const Rec* target = rec(id);
            if (!target) return eb_make(kNoTarget, id);
            if (k == Kind::RecFt && ft != 0) {
                const Rec* r = nullptr;
                int fi = 0, oc = 0;
                ERRBLOCK e = locate(id, ft, &r, &fi, &oc, false);
                if (e.code) return e;
            }
        }
        c.i = id;
        // The tag is kept only for record-ft with a target, so a record-id field never stores one.
        c.ft = (k == Kind::RecFt && id > 0) ? ft : 0;
        return eb_make(kOk);
    }
    }
    return mismatch;
}

ERRBLOCK Store::Impl::cell_to_scalar(const Cell& c, const FieldDef& f, Scalar& s) const {
    // Cannot fail: every field kind has exactly one scalar form.
    s = Scalar{};
    switch (kind_of(f.type)) {
    case Kind::Int16: case Kind::Int32: s.k = Scalar::Int; s.i = c.i; break;
    case Kind::Ts: s.k = Scalar::Int; s.ts = true; s.i = c.i; break;
    case Kind::Float: case Kind::Double: s.k = kind_of(f.type) == Kind::Float ? Scalar::Flt : Scalar::Dbl; s.d = c.d; break;
    case Kind::Time: s.k = Scalar::Time; s.t = c.t; break;
    case Kind::RecId: case Kind::RecFt: s.k = Scalar::Rec; s.id = int32_t(c.i); s.ft = c.ft; break;
    case Kind::Char:
        s.k = Scalar::Text;
        s.s = c.s;
        // A char(N) cell is padded with blanks to its capacity, undoing the trim of
        // scalar_to_cell.
        s.s.resize(size_t(f.cap), ' ');
        break;
    case Kind::VarText: s.k = Scalar::Text; s.s = c.s; break;
    }
    return eb_make(kOk);
}

// The text form of a scalar (numbers, times, record names).
std::string Store::Impl::scalar_text(const Scalar& s) const {
    switch (s.k) {
    case Scalar::Int: return std::to_string(s.i);
    case Scalar::Flt: return float_text(s.d, true, 64);
    case Scalar::Dbl: return float_text(s.d, false, 64);
    case Scalar::Time: return time_text(s.t);
    case Scalar::Text: return s.s;
    // A pointer shows as the short name, or the long name when there is no short one, or the bare
    // number when the record no longer exists; 0 shows empty. A field tag adds its name and any
    // occurrence: record R, field 5, occurrence 3 gives "R", field 5's name, "3".
    case Scalar::Rec: {
        if (s.id <= 0) return {};
        const Rec* r = rec(s.id);
        if (!r) return std::to_string(s.id);
        std::string t = r->sname.empty() ? r->lname : r->sname;
        if (s.ft > 0) {
            t += ' ';
            int fno = ft_field(s.ft);
            // A field number with no entry in tag_names shows as the whole tag number.
            t += (fno < int(tag_names.size())) ? tag_names[size_t(fno)] : std::to_string(s.ft);
            if (ft_occ(s.ft) > 0) t += ' ' + std::to_string(ft_occ(s.ft));
        }
        return t;
    }
    }
    return {};
}

// Gives a scalar as a value of the asked type (v.type).
ERRBLOCK Store::Impl::scalar_to_value(const Scalar& s, int16_t native, Value& v, int text_size) const {
    // native is the field's type and only feeds the error blocks; v gets just the members of the
    // asked type.
    const int16_t t = v.type;
    const ERRBLOCK mismatch = eb_make(kTypeMismatch, native, t);
    const ERRBLOCK range = eb_make(kValueRange, t);
    const ERRBLOCK badtext = eb_make(kBadText, native);
    Scalar n = s;
    // An asked time takes a TS in the current cycle (negative: no time) or a time text (blank: no
    // time); anything else not a time is kTypeMismatch.
    if (t == -8 || t == -17) {
        if (n.k == Scalar::Int && n.ts) {
            if (n.i < 0) n.t = kNoTime;
            else if (!xts_to_us(int32_t(n.i), current_cycle(now()), &n.t)) return range;
            n.k = Scalar::Time;
        } else if (n.k == Scalar::Text) {
            if (trim(n.s).empty()) n.t = kNoTime;
            else if (!time_parse(n.s, &n.t)) return badtext;
            n.k = Scalar::Time;
        }
        if (n.k != Scalar::Time) return mismatch;
        bool ok = t == -8 ? us_to_xts(n.t, &v.t[0], &v.t[1]) : us_to_xust(n.t, &v.t[0], &v.t[1]);
        return ok ? eb_make(kOk) : range;
    }
    if (t == -1 || t == -2) {
        if (n.k == Scalar::Text) {
            std::string_view tx = trim(n.s);
            n.k = Scalar::Rec;
            n.id = 0;
            n.ft = 0;
            if (!tx.empty()) {
                // A text is tried first as a record name, then as "RECORD FIELD [OCC]"; when
                // neither fits, kNameNotFound. A blank text gives identifier 0.
                int32_t id = find_record(tx), ft = 0;
                if (id < 0) {
                    ERRBLOCK e = decode_rf(tx, &id, &ft, nullptr);
                    if (e.code) return eb_make(kNameNotFound);
                }
                n.id = id;
                n.ft = ft;
            }
        }
        if (n.k != Scalar::Rec) return mismatch;
        v.i = n.id;
        // Type -1 drops the field tag.
        v.ft = t == -2 ? n.ft : 0;
        return eb_make(kOk);
    }
    if (type_is_text(t)) {
        // The variable text types need a positive text_size; char(N) takes N as its room.
        if (t < 1 && text_size < 1) return eb_make(kTextSize);
        const size_t room = t >= 1 ? size_t(t) : size_t(text_size);
        std::string tx;
        if (n.k == Scalar::Flt || n.k == Scalar::Dbl) {
            tx = float_text(n.d, n.k == Scalar::Flt, room);
            if (tx.empty()) return range;
        } else {
            tx = n.k == Scalar::Text ? n.s : scalar_text(n);
        }
        // A text is cut to the room; a number, time or record name that does
        // not fit is an error rather than a misleading part of one.
        if (tx.size() > room) {
            if (n.k != Scalar::Text) return range;
            tx.resize(room);
        }
        // A char(N) value always comes back exactly N characters, blank-padded.
        if (t >= 1) tx.resize(room, ' ');
        v.text = std::move(tx);
        return eb_make(kOk);
    }
    // Numbers.
    const Scalar::K want = main_kind(t);
    // An asked number reads a text as a number, and for TS also as a time text.
    if (n.k == Scalar::Text) {
        if (!parse_number(n.s, n)) {
            if (t == -7 && time_parse(n.s, &n.t)) n.k = Scalar::Time;
            else return badtext;
        }
    }
    // A time goes only into TS, as its ts part; into other numbers it is kTypeMismatch.
    if (n.k == Scalar::Time) {
        if (t != -7) return mismatch;
        int32_t ts = 0, cycle = 0;
        if (!us_to_xts(n.t, &ts, &cycle)) return range;
        v.i = ts;
        return eb_make(kOk);
    }
    // Record pointers never convert to numbers.
    if (n.k == Scalar::Rec) return mismatch;
    // Example: a stored 3.7 asked as short gives 4; a stored 70000 asked as short gives
    // kValueRange.
    if (want == Scalar::Int) {
        const bool small = kind_of(t) == Kind::Int16;
        const int64_t lo = small ? INT16_MIN : INT32_MIN, hi = small ? INT16_MAX : INT32_MAX;
        int64_t out = 0;
        if (n.k == Scalar::Int) {
            if (n.i < lo || n.i > hi) return range;
            out = n.i;
        } else if (!round_in(n.d, lo, hi, &out)) {
            return range;
        }
        v.i = int32_t(out);
        return eb_make(kOk);
    }
    double d = n.k == Scalar::Int ? double(n.i) : n.d;
    if (want == Scalar::Flt) {
        // As on writing, a finite magnitude above FLT_MAX is refused; infinities and NaN pass to
        // the float.
        if (std::isfinite(d) && std::fabs(d) > FLT_MAX) return range;
        v.f = float(d);
    } else {
        v.d = d;
    }
    return eb_make(kOk);
}

// field and occ (1-based) index the definition and the values directly, so callers must have
// located them first.
ERRBLOCK Store::Impl::read_one(const Rec& r, int field, int occ, Value& v, int text_size) const {
    const Def* d = def_of(r);
    const FieldDef& f = d->fields[size_t(field)];
    const Occ& o = r.vals[size_t(field)][size_t(occ - 1)];
    if (!type_valid(v.type)) return eb_make(kBadType, v.type);
    const int16_t type = v.type;
    // v is cleared except for its type, so no member left from an earlier use comes back.
    v = Value{};
    v.type = type;
    Scalar s;
    cell_to_scalar(o.v, f, s);
    ERRBLOCK e = scalar_to_value(s, f.type, v, text_size);
    if (e.code) return e;
    // Status words and time are added only after the value converted.
    if (has_status(type)) {
        v.w[0] = o.w[0];
        v.w[1] = o.w[1];
    }
    switch (time_part(type)) {
    // A change time with no form in the asked type gives that type's no-time form, not an error.
    case 1: if (!us_to_xts(o.changed, &v.t[0], &v.t[1])) { v.t[0] = -1; v.t[1] = 0; } break;
    case 2: if (!us_to_xust(o.changed, &v.t[0], &v.t[1])) { v.t[0] = 0; v.t[1] = 0; } break;
    default: break;
    }
    return eb_make(kOk);
}

ERRBLOCK Store::Impl::write_one(Rec& r, int field, int occ, const Value& v) {
    const Def* d = def_of(r);
    const FieldDef& f = d->fields[size_t(field)];
    Scalar s;
    // Both conversions run before anything changes, so a value that cannot be converted leaves the
    // occurrence as it was.
    ERRBLOCK e = value_to_scalar(v, s);
    if (e.code) return e;
    Cell c;
    e = scalar_to_cell(s, f, c);
    if (e.code) return e;
    // The time of change is the clock's unless the value carries one: an XTS with ts 0 or above,
    // or an XUST other than 0,0; a time that cannot be converted refuses the write.
    int64_t when = now();
    switch (time_part(v.type)) {
    case 1:
        if (v.t[0] >= 0 && !xts_to_us(v.t[0], v.t[1], &when)) return eb_make(kValueRange, v.type);
        break;
    case 2:
        if ((v.t[0] != 0 || v.t[1] != 0) && !xust_to_us(v.t[0], v.t[1], &when)) return eb_make(kValueRange, v.type);
        break;
    default: break;
    }
    // touch is reached only once every check has passed.
    touch(r.id);
    Occ& o = r.vals[size_t(field)][size_t(occ - 1)];
    o.v = std::move(c);
    // Types without status words leave the stored words as they were.
    if (has_status(v.type)) {
        o.w[0] = v.w[0];
        o.w[1] = v.w[1];
    }
    o.changed = when;
    return eb_make(kOk);
}

}  // namespace vq34::store
