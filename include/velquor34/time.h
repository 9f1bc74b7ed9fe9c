/**
 * @file
 * @brief Time forms (TS, XTS, XUST, USTS, DATE) and their texts.
 *
 * Part of the public interface; include velquor34_api.h, which includes every part.
 * @ingroup vq34_time
 */
#ifndef VELQUOR34_TIME_H
#define VELQUOR34_TIME_H

#include "velquor34/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Time forms and their texts ========================================= */
/* VQ34_TIME_BEGIN */
/**
 * @defgroup vq34_time Time forms and their texts
 * @brief The database's integer time forms, their fixed-width texts, and conversions between them.
 *
 * Everything here runs inside the library: no server, no state, no memory
 * allocated.
 *
 * | form | unit | meaning and range |
 * |------|------|-------------------|
 * | TIME | 0.1 s | time of day since midnight, 0..863,999 |
 * | PTIM | 0.1 s | a period, >= 0; its text carries at most 17,531 hours (631,151,999) |
 * | DTIM (also DLTM) | 0.1 s | a signed difference, magnitude as PTIM |
 * | DATE | day | days since 1 January of year 00 (every fourth year a leap year), 0..36,524 |
 * | TS | 0.1 s | tenths since the start of the four-year cycle, 0..1,262,303,999 |
 * | XTS (also XTIM, XTM) | | a TS and its cycle number (#XTS) |
 * | XUST | | Unix time with microseconds (#XUST) |
 * | USTS | | the server's microsecond timestamp record (#USTS) |
 *
 * Text fields: pointer and length, blank-padded, never NUL-terminated,
 * nothing written outside them. `status` (one byte, must not be null; the
 * call does nothing when it is): 0 success, 1 failure (null text/output, bad
 * length, width, format or text), 3 see PTIM2ASCII(). Parsers leave the output
 * untouched on failure (except ASCII2TIME()). Short forms taking a buffer and
 * `position` work on the field at buffer + position - 1; a position below 1
 * fails with status 1. Date formats: 0 DD/MM/YY, 1 DD-MMM-YY, 2 MM/DD/YY, 3
 * MMM-DD-YY, 4 YY/MM/DD, 5 YY-MMM-DD (at width 6 the year is left out: DD/MM,
 * DD-MMM, MM/DD, MMM-DD, MM/DD, MMM-DD).
 *
 * @par Thread safety
 * Any thread, at any time: no shared state.
 * @{
 */

/**
 * @brief Extended timestamp (also XTIM, XTM): TS within its four-year cycle and the
 * cycle number (cycle 18 starts 1 January 1972 UTC); ts < 0 marks it invalid.
 */
typedef struct XTS {
    int32_t ts;    /**< Tenths of a second since the cycle start, 0..1,262,303,999. */
    int32_t cycle; /**< Cycle number (cycle 0 starts 1 January 1900). */
} XTS;

/** @brief Unix time with microseconds. */
typedef struct XUST {
    int32_t seconds;      /**< Seconds since 1 January 1970 UTC. */
    int32_t microseconds; /**< 0..999,999. */
} XUST;

/** @brief The server's microsecond timestamp record (its contents are the server's). */
typedef struct USTS {
    int32_t word1; /**< First word (the server's). */
    int32_t word2; /**< Second word (the server's). */
} USTS;

/**
 * @brief PTIM from hours:MM, hours:MM:SS or hours:MM:SS.T filling all `length` characters.
 *
 * Hours are one or more digits (at most 17,531), minutes and seconds two
 * digits 00..59, tenths one digit; no blanks, signs or trailing characters.
 * @param[in]  text   The text field.
 * @param[in]  length Its length (below 1 fails).
 * @param[out] ptim   The period in tenths; untouched on failure.
 * @param[out] status 0 success, 1 failure. Must not be null.
 */
VQ34_API void ASCII2PTIM(const char* text, int16_t length, int32_t* ptim, uint8_t* status);
/**
 * @brief TIME from a PTIM text; a value of 24:00 or more is stored and reported with status 1.
 * @param[in]  text   The text field (grammar of ASCII2PTIM()).
 * @param[in]  length Its length.
 * @param[out] time   The time of day in tenths (also stored when it is 24:00 or more).
 * @param[out] status 0 success, 1 failure. Must not be null.
 */
VQ34_API void ASCII2TIME(const char* text, int16_t length, int32_t* time, uint8_t* status);
/**
 * @brief DTIM from a PTIM text with an optional leading '+', '-' or 'D' (negative).
 * @param[in]  text   The text field.
 * @param[in]  length Its length (below 1 fails).
 * @param[out] dtim   The signed difference in tenths; untouched on failure.
 * @param[out] status 0 success, 1 failure. Must not be null.
 */
VQ34_API void ASCII2DTIM(const char* text, int16_t length, int32_t* dtim, uint8_t* status);
/**
 * @brief Right-aligned PTIM text over the whole width: format < 0 H:MM (width >= 4), > 0 H:MM:SS (>= 7),
 * 0 H:MM:SS.T (>= 9); hours zero-padded; status 3 when the hours did not fit (low-order digits kept).
 * @param[in]  ptim   The period in tenths (negative fails).
 * @param[in]  format Below 0 hours:MM, above 0 hours:MM:SS, 0 hours:MM:SS.T.
 * @param[in]  width  Field width (at least 4, 7 or 9 by format); every column is written.
 * @param[out] field  The text field of @p width characters.
 * @param[out] status 0 success, 1 failure (field untouched), 3 the hours did not fit. Must not be null.
 */
VQ34_API void PTIM2ASCII(int32_t ptim, int16_t format, int16_t width, char* field, uint8_t* status);
/**
 * @brief Time of day as HH:MM:SS.T (width 10), HH:MM:SS (8) or HH:MM (5).
 * @param[in]  time   Time of day in tenths, 0..863,999 (else status 1).
 * @param[in]  width  10, 8 or 5 (else status 1).
 * @param[out] field  The text field of @p width characters.
 * @param[out] status 0 success, 1 failure. Must not be null.
 */
VQ34_API void TIME2ASCII(int32_t time, int16_t width, char* field, uint8_t* status);
/**
 * @brief '+'/'-' in column 0, then PTIM2ASCII of the magnitude in width - 1 columns; hours that do not fit
 * fill the field with '>' or '<' (status 0).
 *
 * The sign column is written before the width is checked, so a failure still
 * leaves the sign in column 0.
 * @param[in]  dtim   The signed difference in tenths.
 * @param[in]  format As for PTIM2ASCII().
 * @param[in]  width  Field width, sign column included.
 * @param[out] field  The text field of @p width characters.
 * @param[out] status 0 success (also for '>' / '<'), 1 failure. Must not be null.
 */
VQ34_API void DTIM2ASCII(int32_t dtim, int16_t format, int16_t width, char* field, uint8_t* status);
/**
 * @brief DATE from a date text of format 0..5 (fields of one or two digits; month names in any case).
 *
 * The separator is '/' (even formats) or '-' (odd formats); exactly two are
 * needed. One trailing blank is allowed. Months in odd formats are the first
 * three letters of the English month names; days are checked against the
 * month's length in that year.
 * @param[in]  text   The text field.
 * @param[in]  length Its length (at least 5).
 * @param[in]  format Date format 0..5.
 * @param[out] date   The day number; untouched on failure.
 * @param[out] status 0 success, 1 failure. Must not be null.
 */
VQ34_API void ASCII2DATE(const char* text, int16_t length, int16_t format, int32_t* date, uint8_t* status);
/**
 * @brief Date text of format 0..5 at width 9 (with year) or 6 (without); DATE 0..36,524.
 *
 * Even formats end in a blank column (DD/MM/YY followed by a blank).
 * @param[in]  date   Day number 0..36,524 (else status 1).
 * @param[in]  width  9 or 6 (else status 1).
 * @param[in]  format Date format 0..5 (else status 1).
 * @param[out] field  The text field of @p width characters.
 * @param[out] status 0 success, 1 failure. Must not be null.
 */
VQ34_API void DATE2ASCII(int32_t date, int16_t width, int16_t format, char* field, uint8_t* status);
/**
 * @brief TS moved by a delta (|dt| <= 631,151,999) and wrapped into the cycle; -1 for invalid input.
 * @param[in] ts A TS, 0..1,262,303,999.
 * @param[in] dt A DTIM, -631,151,999..631,151,999.
 * @return The moved TS, or -1 when @p ts or @p dt is out of range.
 */
VQ34_API int32_t TSPLUSDT(int32_t ts, int32_t dt);
/**
 * @brief a - b the shorter way around the cycle, as a DTIM.
 * @param[in] a A TS.
 * @param[in] b A TS.
 * @return The difference, -631,152,000..631,151,999 (no validation).
 */
VQ34_API int32_t CALCDELTIM(int32_t a, int32_t b);
/**
 * @brief a - b in tenths of a second (NaN when a pointer is null).
 * @param[in] a An XTS.
 * @param[in] b An XTS.
 * @return The difference in tenths (no validation), NaN when a pointer is null.
 */
VQ34_API double CALCDELXTM(const XTS* a, const XTS* b);
/**
 * @brief XTS to Unix time; (0, 0) for an invalid XTS or one beyond the 32-bit Unix range.
 * @param[in]  xts  The timestamp (null: nothing is done).
 * @param[out] xust The Unix time (null: nothing is done).
 */
VQ34_API void XTS2XUST(const XTS* xts, XUST* xust);
/**
 * @brief Unix time to XTS; (-1, 0) before 1 January 1972.
 * @param[in]  xust The Unix time (null: nothing is done).
 * @param[out] xts  The timestamp (null: nothing is done).
 */
VQ34_API void XUST2XTS(const XUST* xust, XTS* xts);
/**
 * @brief Short form of ASCII2PTIM.
 * @param[in]  text   The text field.
 * @param[in]  length Its length.
 * @param[out] ptim   As for ASCII2PTIM().
 * @param[out] status As for ASCII2PTIM(). Must not be null.
 */
VQ34_API void ASC2PTIM(const char* text, int16_t length, int32_t* ptim, uint8_t* status);
/**
 * @brief Short form of ASCII2DTIM.
 * @param[in]  text   The text field.
 * @param[in]  length Its length.
 * @param[out] dtim   As for ASCII2DTIM().
 * @param[out] status As for ASCII2DTIM(). Must not be null.
 */
VQ34_API void ASC2DTIM(const char* text, int16_t length, int32_t* dtim, uint8_t* status);
/**
 * @brief Short form of PTIM2ASCII.
 * @param[in]  ptim   As for PTIM2ASCII().
 * @param[in]  format As for PTIM2ASCII().
 * @param[in]  width  As for PTIM2ASCII().
 * @param[out] field  As for PTIM2ASCII().
 * @param[out] status As for PTIM2ASCII(). Must not be null.
 */
VQ34_API void PTIM2ASC(int32_t ptim, int16_t format, int16_t width, char* field, uint8_t* status);
/**
 * @brief Short form of DTIM2ASCII.
 * @param[in]  dtim   As for DTIM2ASCII().
 * @param[in]  format As for DTIM2ASCII().
 * @param[in]  width  As for DTIM2ASCII().
 * @param[out] field  As for DTIM2ASCII().
 * @param[out] status As for DTIM2ASCII(). Must not be null.
 */
VQ34_API void DTIM2ASC(int32_t dtim, int16_t format, int16_t width, char* field, uint8_t* status);
/**
 * @brief ASCII2TIME on the field at `position` (1-based) of `buffer`.
 * @param[in]  buffer   The buffer holding the field.
 * @param[in]  position 1-based start column of the field (below 1: status 1).
 * @param[in]  length   Length of the field.
 * @param[out] time     As for ASCII2TIME().
 * @param[out] status   As for ASCII2TIME(). Must not be null.
 */
VQ34_API void ASC2TIME(const char* buffer, int16_t position, int16_t length, int32_t* time, uint8_t* status);
/**
 * @brief TIME2ASCII into the field at `position` (1-based) of `buffer`.
 * @param[in]  time     As for TIME2ASCII().
 * @param[in]  width    As for TIME2ASCII().
 * @param[out] buffer   The buffer holding the field.
 * @param[in]  position 1-based start column of the field (below 1: status 1).
 * @param[out] status   As for TIME2ASCII(). Must not be null.
 */
VQ34_API void TIME2ASC(int32_t time, int16_t width, char* buffer, int16_t position, uint8_t* status);
/**
 * @brief ASCII2DTIM on the field at `position` (1-based) of `buffer`.
 * @param[in]  buffer   The buffer holding the field.
 * @param[in]  position 1-based start column of the field (below 1: status 1).
 * @param[in]  length   Length of the field.
 * @param[out] dtim     As for ASCII2DTIM().
 * @param[out] status   As for ASCII2DTIM(). Must not be null.
 */
VQ34_API void ASC2DLTM(const char* buffer, int16_t position, int16_t length, int32_t* dtim, uint8_t* status);
/**
 * @brief DTIM2ASCII with format 0 (tenths shown) into the field at `position` (1-based) of `buffer`.
 * @param[in]  dtim     As for DTIM2ASCII().
 * @param[in]  width    As for DTIM2ASCII().
 * @param[out] buffer   The buffer holding the field.
 * @param[in]  position 1-based start column of the field (below 1: status 1).
 * @param[out] status   As for DTIM2ASCII(). Must not be null.
 */
VQ34_API void DLTM2ASC(int32_t dtim, int16_t width, char* buffer, int16_t position, uint8_t* status);
/**
 * @brief ASCII2DATE on the field at `position` (1-based) of `buffer`.
 * @param[in]  buffer   The buffer holding the field.
 * @param[in]  position 1-based start column of the field (below 1: status 1).
 * @param[in]  length   Length of the field.
 * @param[in]  format   As for ASCII2DATE().
 * @param[out] date     As for ASCII2DATE().
 * @param[out] status   As for ASCII2DATE(). Must not be null.
 */
VQ34_API void ASC2DATE(const char* buffer, int16_t position, int16_t length, int16_t format, int32_t* date,
                       uint8_t* status);
/**
 * @brief DATE2ASCII into the field at `position` (1-based) of `buffer`.
 * @param[in]  date     As for DATE2ASCII().
 * @param[in]  width    As for DATE2ASCII().
 * @param[in]  format   As for DATE2ASCII().
 * @param[out] buffer   The buffer holding the field.
 * @param[in]  position 1-based start column of the field (below 1: status 1).
 * @param[out] status   As for DATE2ASCII(). Must not be null.
 */
VQ34_API void DATE2ASC(int32_t date, int16_t width, int16_t format, char* buffer, int16_t position,
                       uint8_t* status);
/**
 * @brief Same as CALCDELTIM.
 * @param[in] a A TS.
 * @param[in] b A TS.
 * @return As CALCDELTIM().
 */
VQ34_API int32_t CALCDLTM(int32_t a, int32_t b);
/** @} */
/* VQ34_TIME_END */

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VELQUOR34_TIME_H */
