/*
 * velquor34/time.h - Time forms (TS, XTS, XUST, USTS, DATE) and their texts.
 * Part of the public interface; include velquor34_api.h, which includes every part.
 */
#ifndef VELQUOR34_TIME_H
#define VELQUOR34_TIME_H

#include "velquor34/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Time forms and their texts ========================================= */
/* VQ34_TIME_BEGIN */
/* Extended timestamp (also XTIM, XTM): TS within its four-year cycle and the
   cycle number (cycle 18 starts 1 January 1972 UTC); ts < 0 marks it invalid. */
typedef struct XTS {
    int32_t ts;    /* tenths of a second since the cycle start, 0..1,262,303,999 */
    int32_t cycle; /* cycle number (cycle 0 starts 1 January 1900) */
} XTS;

/* Unix time with microseconds. */
typedef struct XUST {
    int32_t seconds;      /* seconds since 1 January 1970 UTC */
    int32_t microseconds; /* 0..999,999 */
} XUST;

/* The server's microsecond timestamp record (its contents are the server's). */
typedef struct USTS {
    int32_t word1;
    int32_t word2;
} USTS;

/* Local time conversions.  Forms: TIME tenths of a second since midnight
   (0..863,999); PTIM a period in tenths (>= 0; its text carries at most
   17,531 hours); DTIM (also DLTM) a signed difference in tenths; DATE days
   since 1 January of year 00 (every fourth year a leap year, 0..36,524); TS
   tenths since the start of the four-year cycle (0..1,262,303,999).
   Text fields: pointer and length, blank-padded, never NUL-terminated,
   nothing written outside them.  `status` (one byte, must not be null; the
   call does nothing when it is): 0 success, 1 failure (null text/output,
   bad length, width, format or text), 3 see PTIM2ASCII.  Parsers leave the
   output untouched on failure (except ASCII2TIME).  Short forms taking a
   buffer and `position` work on the field at buffer + position - 1; a
   position below 1 fails with status 1.  Date formats: 0 DD/MM/YY, 1
   DD-MMM-YY, 2 MM/DD/YY, 3 MMM-DD-YY, 4 YY/MM/DD, 5 YY-MMM-DD. */

/* PTIM from hours:MM, hours:MM:SS or hours:MM:SS.T filling all `length` characters. */
VQ34_API void ASCII2PTIM(const char* text, int16_t length, int32_t* ptim, uint8_t* status);
/* TIME from a PTIM text; a value of 24:00 or more is stored and reported with status 1. */
VQ34_API void ASCII2TIME(const char* text, int16_t length, int32_t* time, uint8_t* status);
/* DTIM from a PTIM text with an optional leading '+', '-' or 'D' (negative). */
VQ34_API void ASCII2DTIM(const char* text, int16_t length, int32_t* dtim, uint8_t* status);
/* Right-aligned PTIM text over the whole width: format < 0 H:MM (width >= 4), > 0 H:MM:SS (>= 7),
   0 H:MM:SS.T (>= 9); hours zero-padded; status 3 when the hours did not fit (low-order digits kept). */
VQ34_API void PTIM2ASCII(int32_t ptim, int16_t format, int16_t width, char* field, uint8_t* status);
/* Time of day as HH:MM:SS.T (width 10), HH:MM:SS (8) or HH:MM (5). */
VQ34_API void TIME2ASCII(int32_t time, int16_t width, char* field, uint8_t* status);
/* '+'/'-' in column 0, then PTIM2ASCII of the magnitude in width - 1 columns; hours that do not fit
   fill the field with '>' or '<' (status 0). */
VQ34_API void DTIM2ASCII(int32_t dtim, int16_t format, int16_t width, char* field, uint8_t* status);
/* DATE from a date text of format 0..5 (fields of one or two digits; month names in any case). */
VQ34_API void ASCII2DATE(const char* text, int16_t length, int16_t format, int32_t* date, uint8_t* status);
/* Date text of format 0..5 at width 9 (with year) or 6 (without); DATE 0..36,524. */
VQ34_API void DATE2ASCII(int32_t date, int16_t width, int16_t format, char* field, uint8_t* status);
/* TS moved by a delta (|dt| <= 631,151,999) and wrapped into the cycle; -1 for invalid input. */
VQ34_API int32_t TSPLUSDT(int32_t ts, int32_t dt);
/* a - b the shorter way around the cycle, as a DTIM. */
VQ34_API int32_t CALCDELTIM(int32_t a, int32_t b);
/* a - b in tenths of a second (NaN when a pointer is null). */
VQ34_API double CALCDELXTM(const XTS* a, const XTS* b);
/* XTS to Unix time; (0, 0) for an invalid XTS or one beyond the 32-bit Unix range. */
VQ34_API void XTS2XUST(const XTS* xts, XUST* xust);
/* Unix time to XTS; (-1, 0) before 1 January 1972. */
VQ34_API void XUST2XTS(const XUST* xust, XTS* xts);
/* Short form of ASCII2PTIM. */
VQ34_API void ASC2PTIM(const char* text, int16_t length, int32_t* ptim, uint8_t* status);
/* Short form of ASCII2DTIM. */
VQ34_API void ASC2DTIM(const char* text, int16_t length, int32_t* dtim, uint8_t* status);
/* Short form of PTIM2ASCII. */
VQ34_API void PTIM2ASC(int32_t ptim, int16_t format, int16_t width, char* field, uint8_t* status);
/* Short form of DTIM2ASCII. */
VQ34_API void DTIM2ASC(int32_t dtim, int16_t format, int16_t width, char* field, uint8_t* status);
/* ASCII2TIME on the field at `position` (1-based) of `buffer`. */
VQ34_API void ASC2TIME(const char* buffer, int16_t position, int16_t length, int32_t* time, uint8_t* status);
/* TIME2ASCII into the field at `position` (1-based) of `buffer`. */
VQ34_API void TIME2ASC(int32_t time, int16_t width, char* buffer, int16_t position, uint8_t* status);
/* ASCII2DTIM on the field at `position` (1-based) of `buffer`. */
VQ34_API void ASC2DLTM(const char* buffer, int16_t position, int16_t length, int32_t* dtim, uint8_t* status);
/* DTIM2ASCII with format 0 (tenths shown) into the field at `position` (1-based) of `buffer`. */
VQ34_API void DLTM2ASC(int32_t dtim, int16_t width, char* buffer, int16_t position, uint8_t* status);
/* ASCII2DATE on the field at `position` (1-based) of `buffer`. */
VQ34_API void ASC2DATE(const char* buffer, int16_t position, int16_t length, int16_t format, int32_t* date,
                       uint8_t* status);
/* DATE2ASCII into the field at `position` (1-based) of `buffer`. */
VQ34_API void DATE2ASC(int32_t date, int16_t width, int16_t format, char* buffer, int16_t position,
                       uint8_t* status);
/* Same as CALCDELTIM. */
VQ34_API int32_t CALCDLTM(int32_t a, int32_t b);
/* VQ34_TIME_END */

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VELQUOR34_TIME_H */
