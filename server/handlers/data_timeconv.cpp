// velquor34d's time conversions (ASCII2TMST ... DSPDT2USTS), computed in the
// server's time zone (the TZ of its environment).
//
// Forms as this server defines them: a TS belongs to the four-year cycle of
// the server's present time; TMST and XTS texts are "DD-MMM-YYYY HH:MM:SS.T"
// in local time (seconds and tenths optional when read, the fraction up to
// six digits); a display date and time is a DATE and a TIME of the local
// calendar, the two-digit year meaning 1972..2071; a USTS is Unix seconds
// and microseconds, and the two-word time of a display date and time is
// the seconds of the local day and microseconds.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/time.h>

#include "handlers/data_common.h"
#include "kernel/dispatch.h"
#include "proto/data_timeconv.h"
#include "util/timeconv.h"

namespace vq34::srv {
namespace {

// The narrowest field text_answer accepts; "DD-MMM-YYYY HH:MM:SS.T" is 22 characters, so any
// shorter length gives status 1.
constexpr int kTextWidth = 22;  // DD-MMM-YYYY HH:MM:SS.T

// Microseconds since 1970 <-> XTS (false for times before 1972).
bool us_to_xts(int64_t us, XTS* x) {
    // Times before the start of cycle 18 have no XTS; checking first also keeps the division below
    // away from negative values, which would round toward zero onto the wrong tenth.
    if (us < int64_t(kCycle18UnixSeconds) * 1000000) return false;
    // Whole tenths only: 250000 us past the cycle-18 start gives 2 tenths and the other 50000 us
    // are dropped, so a trip back through xts_to_us lands on the tenth.
    const int64_t tenths = (us - int64_t(kCycle18UnixSeconds) * 1000000) / 100000;
    // Every full kTenthsPerCycle of tenths moves the cycle on by one; the remainder is the TS
    // within that cycle.
    x->cycle = int32_t(18 + tenths / kTenthsPerCycle);
    x->ts = int32_t(tenths % kTenthsPerCycle);
    return true;
}
bool xts_to_us(const XTS& x, int64_t* us) {
    // The inverse of us_to_xts; a TS outside one cycle or a cycle outside 18..100 is refused.
    if (x.ts < 0 || x.ts >= kTenthsPerCycle || x.cycle < 18 || x.cycle > 100) return false;
    *us = (int64_t(x.cycle - 18) * kTenthsPerCycle + x.ts) * 100000 + int64_t(kCycle18UnixSeconds) * 1000000;
    return true;
}
// Wall-clock time in microseconds since 1970; ts_to_xts uses it only to find the present cycle.
int64_t now_us() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return int64_t(tv.tv_sec) * 1000000 + tv.tv_usec;
}
// A TS of the present cycle as an XTS.
bool ts_to_xts(int32_t ts, XTS* x) {
    // A bare TS has no cycle of its own, so it gets the cycle of the present moment; a TS read
    // just after a cycle boundary is therefore placed in the new cycle.
    if (ts < 0 || ts >= kTenthsPerCycle) return false;
    XTS now{};
    if (!us_to_xts(now_us(), &now)) return false;
    *x = XTS{ts, now.cycle};
    return true;
}

// Day number of the two-digit-year calendar.
int32_t date_of(int yy, int yday0) { return yy * 365 + (yday0 + 1) + (yy + 3) / 4 - 1; }

// Local calendar <-> microseconds since 1970.
bool us_to_local(int64_t us, int32_t* date, int64_t* us_of_day) {
    // localtime_r splits whole seconds into the TZ calendar; the sub-second part is added back
    // from us % 1000000 below.
    time_t secs = time_t(us / 1000000);
    tm t{};
    if (!localtime_r(&secs, &t)) return false;
    *date = date_of(t.tm_year % 100, t.tm_yday);
    *us_of_day = (int64_t(t.tm_hour) * 3600 + t.tm_min * 60 + t.tm_sec) * 1000000 + us % 1000000;
    return true;
}
bool local_to_us(int32_t date, int64_t us_of_day, int64_t* us) {
    // The date must be one of the day numbers date_of gives within kDaysInCentury, and the time of
    // day must lie within one day (86400 s of 1000000 us).
    if (date < 0 || date >= kDaysInCentury || us_of_day < 0 || us_of_day >= int64_t(86400) * 1000000) return false;
    // r is the day within a four-year cycle and y is the year within it. For example, date_of(1,
    // 0) = 366 gives y = 365 / 365 = 1 and doy = 366 - 365 = 1, which is January 1 of year 1.
    const int32_t r = date % kDaysPerCycle;
    const int32_t y = (r - 1) / 365;
    // Year 0 of each cycle starts at r = 0 and has 366 days, so its day is r + 1; r = 365 still
    // gives y = 0 and doy = 366.
    int32_t doy = y == 0 ? r + 1 : r - 365 * y;  // 1-based
    const int yy = int(y + (date / kDaysPerCycle) * 4);
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 0;
    // Subtracts month lengths until doy fits, with February at 29 days when yy % 4 == 0. For
    // example, doy 60 of such a year leaves 29 after January, so the result is month 1, day 29.
    while (month < 12) {
        int len = kDays[month] + (month == 1 && yy % 4 == 0 ? 1 : 0);
        if (doy <= len) break;
        doy -= len;
        ++month;
    }
    tm t{};
    // Two-digit years below 72 are read as 20yy and the rest as 19yy, which gives the span
    // 1972..2071.
    t.tm_year = (yy < 72 ? 2000 + yy : 1900 + yy) - 1900;
    t.tm_mon = month;
    t.tm_mday = doy;
    const int64_t secs_of_day = us_of_day / 1000000;
    t.tm_hour = int(secs_of_day / 3600);
    t.tm_min = int(secs_of_day / 60 % 60);
    t.tm_sec = int(secs_of_day % 60);
    // A value of -1 lets mktime decide whether daylight saving applies at that local time.
    t.tm_isdst = -1;
    // mktime reads the fields as local time in TZ; it returns -1 for a time it cannot represent.
    const time_t s = mktime(&t);
    if (s == time_t(-1)) return false;
    *us = int64_t(s) * 1000000 + us_of_day % 1000000;
    return true;
}

// Reads exactly n decimal digits starting at at, with no sign. It fails if the text is too short
// or holds a non-digit, and leaves *v untouched on failure.
bool digits(const std::string& s, size_t at, size_t n, int* v) {
    if (at + n > s.size()) return false;
    int x = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
        x = x * 10 + (s[i] - '0');
    }
    *v = x;
    return true;
}
// Reads a local time text; blanks around it are ignored.
bool parse_local(std::string s, int64_t* us) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    // sec and frac start at 0, so a text without seconds or a fraction reads as second 0.
    int day, year, hour, minute, sec = 0, frac = 0, frac_digits = 0;
    // The fixed part is "DD-MMM-YYYY HH:MM", 17 characters, with its separators at 2, 6, 11 and
    // 14.
    if (s.size() < 17 || s[2] != '-' || s[6] != '-' || s[11] != ' ' || s[14] != ':') return false;
    if (!digits(s, 0, 2, &day) || !digits(s, 7, 4, &year) || !digits(s, 12, 2, &hour) || !digits(s, 15, 2, &minute))
        return false;
    // The text's letters are upper-cased before they are compared with the three-letter entries of
    // kMonthNames; no match leaves month at -1.
    int month = -1;
    for (int m = 0; m < 12; ++m)
        if (std::toupper(static_cast<unsigned char>(s[3])) == kMonthNames[3 * m] &&
            std::toupper(static_cast<unsigned char>(s[4])) == kMonthNames[3 * m + 1] &&
            std::toupper(static_cast<unsigned char>(s[5])) == kMonthNames[3 * m + 2])
            month = m;
    if (month < 0) return false;
    // After the minutes only ":SS" may follow, and after that only "." with 1 to 6 digits;
    // anything else fails.
    size_t at = 17;
    if (at < s.size()) {
        if (s[at] != ':' || !digits(s, at + 1, 2, &sec)) return false;
        at += 3;
        if (at < s.size()) {
            if (s[at] != '.') return false;
            // The fraction runs to the end of the text, since trailing blanks and NULs were
            // trimmed above.
            frac_digits = int(s.size() - at - 1);
            if (frac_digits < 1 || frac_digits > 6 || !digits(s, at + 1, size_t(frac_digits), &frac)) return false;
            // Scales the fraction to microseconds: ".5" reads as 5 and is multiplied by 10 five
            // times, giving 500000.
            for (int k = frac_digits; k < 6; ++k) frac *= 10;
        }
    }
    // Only the field ranges are checked here; whether the day exists in that month is checked
    // after mktime.
    if (day < 1 || day > 31 || hour > 23 || minute > 59 || sec > 59) return false;
    tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = sec;
    t.tm_isdst = -1;
    const time_t secs = mktime(&t);
    // mktime normalises a day the month lacks (31-FEB becomes a March date), so a changed tm_mday
    // reveals it.
    if (secs == time_t(-1) || t.tm_mday != day) return false;  // 31-FEB and the like
    *us = int64_t(secs) * 1000000 + frac;
    return true;
}

// The text of a time in a field of `length` characters (blank-padded); the
// status 1 with no text when the field is too narrow or the time invalid.
// The text is allocated: the result's coder frees it.
Outcome text_answer(bool valid, int64_t us, int16_t length, TextStatusResult& r) {
    std::string s;
    r.status = 1;
    // Only field lengths from kTextWidth to 4096 get a text; it is blank-padded to exactly length
    // characters.
    if (valid && length >= kTextWidth && length <= 4096) {
        s = local_time_text(us);
        s.resize(size_t(length), ' ');
        r.status = 0;
    }
    // Even with status 1 a text is allocated (just the NUL), so the reply always carries one; only
    // a failed allocation gives kSystemError.
    r.text = static_cast<char*>(std::malloc(s.size() + 1));
    if (!r.text) return kSystemError;
    std::memcpy(r.text, s.c_str(), s.size() + 1);
    return kReply;
}

// DSPDT from a time; (0, 0) when it cannot be given.
void dspdt_of(bool valid, int64_t us, DspdtResult& r) {
    int32_t date = 0;
    int64_t day_us = 0;
    // Also requires the date to fall below kDaysInCentury, the bound local_to_us accepts, so a
    // DSPDT given out can be read back in.
    if (valid && us_to_local(us, &date, &day_us) && date >= 0 && date < kDaysInCentury) {
        r.date = date;
        // Gives the time in tenths of the local day: 12:00:00.35 is 43200350000 us, and dividing
        // by 100000 gives 432003.
        r.time = int32_t(day_us / 100000);
    }
}

// Each entry pairs a procedure's handler with the lambda that writes its arguments to the call
// record.
Registration g_handlers{{
    serve<proto::Ascii2tmst>(
        [](Request&, TimeTextArgs& a, TsStatusResult& r) {
            int64_t us = 0;
            XTS x{};
            r.status = 1;
            // Only the TS is returned and the cycle is dropped; status stays 1 unless the text
            // parses and is no earlier than cycle 18.
            if (parse_local(a.text ? a.text : "", &us) && us_to_xts(us, &x)) {
                r.ts = x.ts;
                r.status = 0;
            }
            return kReply;
        },
        [](Recorder& rec, const TimeTextArgs& a) { rec.text("text", a.text ? a.text : ""); }),
    serve<proto::Tmst2ascii>(
        [](Request&, TsTextArgs& a, TextStatusResult& r) {
            XTS x{};
            int64_t us = 0;
            // The TS is placed in the present cycle before it is turned into text.
            const bool valid = ts_to_xts(a.ts, &x) && xts_to_us(x, &us);
            return text_answer(valid, us, a.length, r);
        },
        [](Recorder& rec, const TsTextArgs& a) {
            rec.num("ts", a.ts);
            rec.num("length", a.length);
        }),
    serve<proto::Ascii2xts>(
        [](Request&, TimeTextArgs& a, XtsStatusResult& r) {
            int64_t us = 0;
            XTS x{};
            r.status = 1;
            if (parse_local(a.text ? a.text : "", &us) && us_to_xts(us, &x)) {
                r.ts = x.ts;
                r.cycle = x.cycle;
                r.status = 0;
            }
            return kReply;
        },
        [](Recorder& rec, const TimeTextArgs& a) { rec.text("text", a.text ? a.text : ""); }),
    serve<proto::Xts2ascii>(
        [](Request&, XtsTextArgs& a, TextStatusResult& r) {
            int64_t us = 0;
            // Uses the cycle the client gave, checked by xts_to_us.
            const bool valid = xts_to_us(XTS{a.ts, a.cycle}, &us);
            return text_answer(valid, us, a.length, r);
        },
        [](Recorder& rec, const XtsTextArgs& a) {
            rec.num("ts", a.ts);
            rec.num("cycle", a.cycle);
            rec.num("length", a.length);
        }),
    serve<proto::Ts2xts>(
        [](Request&, TsArgs& a, XtsResult& r) {
            // On failure the answer is ts -1 with cycle 0, since ts_to_xts writes x only on
            // success.
            XTS x{-1, 0};
            if (!ts_to_xts(a.ts, &x)) x = XTS{-1, 0};
            r.ts = x.ts;
            r.cycle = x.cycle;
            return kReply;
        },
        [](Recorder& rec, const TsArgs& a) { rec.num("ts", a.ts); }),
    serve<proto::Xtsplusdt>(
        [](Request&, XtsDtArgs& a, XtsResult& r) {
            // -1 and 0 form the failure answer, which is sent whenever the checks below refuse the
            // input.
            r.ts = -1;
            r.cycle = 0;
            // The given cycle itself is not checked; it is carried over and moves by at most one.
            if (a.ts < 0 || a.ts >= kTenthsPerCycle || a.dt < -kMaxDelta || a.dt > kMaxDelta) return kReply;
            int64_t t = int64_t(a.ts) + a.dt;
            int32_t cycle = a.cycle;
            // Applies at most one wrap. For example, ts = kTenthsPerCycle - 5 with dt = 10 gives t
            // = 5 and cycle + 1.
            if (t < 0) {
                t += kTenthsPerCycle;
                --cycle;
            } else if (t >= kTenthsPerCycle) {
                t -= kTenthsPerCycle;
                ++cycle;
            }
            r.ts = int32_t(t);
            r.cycle = cycle;
            return kReply;
        },
        [](Recorder& rec, const XtsDtArgs& a) {
            rec.num("ts", a.ts);
            rec.num("cycle", a.cycle);
            rec.num("dt", a.dt);
        }),
    serve<proto::Ts2dspdt>(
        [](Request&, TsArgs& a, DspdtResult& r) {
            XTS x{};
            int64_t us = 0;
            // Same path as TMST2ASCII, but the result is a DSPDT.
            const bool valid = ts_to_xts(a.ts, &x) && xts_to_us(x, &us);
            dspdt_of(valid, us, r);
            return kReply;
        },
        [](Recorder& rec, const TsArgs& a) { rec.num("ts", a.ts); }),
    serve<proto::Xts2dspdt>(
        [](Request&, XtsArgs& a, DspdtResult& r) {
            int64_t us = 0;
            const bool valid = xts_to_us(XTS{a.ts, a.cycle}, &us);
            dspdt_of(valid, us, r);
            return kReply;
        },
        [](Recorder& rec, const XtsArgs& a) {
            rec.num("ts", a.ts);
            rec.num("cycle", a.cycle);
        }),
    serve<proto::Dspdt2ts>(
        [](Request&, DspdtArgs& a, TsStatusResult& r) {
            int64_t us = 0;
            XTS x{};
            r.status = 1;
            // a.time is in tenths of the day and is scaled to microseconds; 36000 tenths are 3600
            // s, i.e. 01:00:00.0.
            if (a.time >= 0 && a.time < kTenthsPerDay && local_to_us(a.date, int64_t(a.time) * 100000, &us) &&
                us_to_xts(us, &x)) {
                r.ts = x.ts;
                r.status = 0;
            }
            return kReply;
        },
        [](Recorder& rec, const DspdtArgs& a) {
            rec.num("date", a.date);
            rec.num("time", a.time);
        }),
    serve<proto::Dspdt2xts>(
        [](Request&, DspdtArgs& a, XtsResult& r) {
            int64_t us = 0;
            // -1 and 0 are again the failure answer, set when any step of the condition fails.
            XTS x{-1, 0};
            if (!(a.time >= 0 && a.time < kTenthsPerDay && local_to_us(a.date, int64_t(a.time) * 100000, &us) &&
                  us_to_xts(us, &x)))
                x = XTS{-1, 0};
            r.ts = x.ts;
            r.cycle = x.cycle;
            return kReply;
        },
        [](Recorder& rec, const DspdtArgs& a) {
            rec.num("date", a.date);
            rec.num("time", a.time);
        }),
    serve<proto::Usts2dspdt>(
        [](Request&, UstsArgs& a, UstsDspdtResult& r) {
            // A date of -1 marks failure; seconds and micro are then not written.
            r.date = -1;
            int32_t date = 0;
            int64_t day_us = 0;
            // The input is Unix seconds plus microseconds, with micro limited to 0..999999.
            if (a.micro >= 0 && a.micro < 1000000 &&
                us_to_local(int64_t(a.seconds) * 1000000 + a.micro, &date, &day_us) && date >= 0 &&
                date < kDaysInCentury) {
                r.date = date;
                // Splits the time of day: 3723500000 us gives seconds 3723 (01:02:03) and micro
                // 500000.
                r.seconds = int32_t(day_us / 1000000);
                r.micro = int32_t(day_us % 1000000);
            }
            return kReply;
        },
        [](Recorder& rec, const UstsArgs& a) {
            rec.num("seconds", a.seconds);
            rec.num("micro", a.micro);
        }),
    serve<proto::Dspdt2usts>(
        [](Request&, UstsDspdtArgs& a, UstsResult& r) {
            int64_t us = 0;
            // Negative seconds are refused here, and local_to_us refuses a full day or more; the
            // result must also fit in int32 Unix seconds. On failure r is not written.
            if (a.seconds >= 0 && a.micro >= 0 && a.micro < 1000000 &&
                local_to_us(a.date, int64_t(a.seconds) * 1000000 + a.micro, &us) && us / 1000000 <= INT32_MAX) {
                r.seconds = int32_t(us / 1000000);
                r.micro = int32_t(us % 1000000);
            }
            return kReply;
        },
        [](Recorder& rec, const UstsDspdtArgs& a) {
            rec.num("date", a.date);
            rec.num("seconds", a.seconds);
            rec.num("micro", a.micro);
        }),
}};

}  // namespace
}  // namespace vq34::srv
