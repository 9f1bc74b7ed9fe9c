// Time conversions used inside the library (internal). The exported time
// calls wrap these.
//
// Forms (all signed 32-bit unless noted): TIME (tenths of a second since
// midnight, 0..863,999), PTIM (a period in tenths, never negative), DTIM (a
// signed difference in tenths), DATE (days since 1 January of year 00 of a
// century whose every fourth year is a leap year, 0..36,524), TS (tenths
// since the start of the current four-year cycle), XTS (TS and cycle number;
// cycle 18 starts at Unix time 63,072,000) and XUST (Unix seconds and
// microseconds).
//
// Text fields are a pointer and a length, blank-padded, never terminated;
// nothing outside them is written. Functions returning int report 0 for
// success and 1 for failure, unless documented otherwise.
#pragma once

#include <cstdint>

#include "velquor34_api.h"

namespace vq34 {

inline constexpr int32_t kTenthsPerDay = 864000;
inline constexpr int32_t kTenthsPerCycle = 1262304000;
inline constexpr int32_t kHalfCycle = 631152000;
inline constexpr int32_t kMaxDelta = 631151999;
inline constexpr int32_t kSecondsPerCycle = 126230400;
inline constexpr int32_t kCycle18UnixSeconds = 63072000;
inline constexpr int32_t kDaysPerCycle = 1461;
inline constexpr int32_t kDaysInCentury = 36525;

// Converts a delta-time text (as ASCII2DTIM takes it) of `len` characters into
// a delta time. Returns 0 on success, 1 on failure (*dtim then untouched).
int util_ascii_to_dtim(const char* text, int16_t len, int32_t* dtim);

// Period text hours:MM[:SS[.T]] filling all `len` characters. *ptim untouched
// on failure.
int util_ascii_to_ptim(const char* text, int16_t len, int32_t* ptim);

// As util_ascii_to_ptim; a parsed value of a day or more is stored in *time
// and still reported as failure (1).
int util_ascii_to_time(const char* text, int16_t len, int32_t* time);

// Right-aligned period text over the whole width: format < 0 hours:MM,
// format > 0 hours:MM:SS, format 0 hours:MM:SS.T. Returns 0, 1 (negative
// period, width too small; field untouched) or 3 (the hours did not fit: the
// field holds their low-order digits).
int util_ptim_to_ascii(int32_t ptim, int16_t format, int16_t width, char* field);

// Time of day as HH:MM:SS.T (width 10), HH:MM:SS (8) or HH:MM (5).
int util_time_to_ascii(int32_t time, int16_t width, char* field);

// Sign column ('+'/'-') and the period text of the magnitude. A magnitude
// whose hours do not fit fills the field with '>' or '<' and returns 0. On a
// width failure the sign column (when width >= 1) is already written.
int util_dtim_to_ascii(int32_t dtim, int16_t format, int16_t width, char* field);

// Date text of format 0..5 (DD/MM/YY, DD-MMM-YY, MM/DD/YY, MMM-DD-YY,
// YY/MM/DD, YY-MMM-DD; one trailing blank allowed) to a DATE.
int util_ascii_to_date(const char* text, int16_t len, int16_t format, int32_t* date);

// DATE to its text of format 0..5 at width 9 (with year) or 6 (without).
int util_date_to_ascii(int32_t date, int16_t width, int16_t format, char* field);

// TS moved by a delta (|dt| <= 631,151,999), wrapped into the cycle; -1 for
// an invalid TS or delta.
int32_t util_ts_plus_dt(int32_t ts, int32_t dt);

// a - b the shorter way around the cycle (-631,152,000..631,151,999).
int32_t util_calc_deltim(int32_t a, int32_t b);

// a - b in tenths of a second.
double util_calc_delxtm(const XTS* a, const XTS* b);

// XTS to XUST: (0, 0) for an invalid XTS (negative TS) and for one whose Unix
// seconds do not fit 32 bits. `xts` and `xust` may be the same storage.
void util_xts_to_xust(const XTS* xts, XUST* xust);

// XUST to XTS: (-1, 0) for times before 1 January 1972 (or past the 32-bit
// range). Microseconds outside 0..999,999 are carried into the seconds first.
// `xust` and `xts` may be the same storage.
void util_xust_to_xts(const XUST* xust, XTS* xts);

// In-place conversions of one 8-byte time in a value buffer (any alignment).
void util_xts_to_xust_bytes(void* value);
void util_xust_to_xts_bytes(void* value);

}  // namespace vq34
