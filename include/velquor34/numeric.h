/**
 * @file
 * @brief Numeric text conversions.
 *
 * Part of the public interface; include velquor34_api.h, which includes every part.
 * @ingroup vq34_numeric
 */
#ifndef VELQUOR34_NUMERIC_H
#define VELQUOR34_NUMERIC_H

#include "velquor34/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Numeric text conversions =========================================== */
/* VQ34_NUMERIC_BEGIN */
/**
 * @defgroup vq34_numeric Numeric text conversions
 * @brief Integers, unsigned integers, singles and doubles to and from fixed-width
 * text fields; the special floating-point values; a mantissa text in bases 2..72.
 *
 * Numeric text fields: a pointer and a signed 16-bit length or width, blank-
 * padded, never NUL-terminated; nothing is written outside the field. The
 * one-byte status is 0 on success and 1 on failure (bad length, width, base or
 * point setting, null pointer, bad text); a failing formatter leaves its field
 * untouched, and a failing parser its output (except ASCII2LONG() on a field
 * that starts with '?'). A status pointer may be null: the outcome is then not
 * reported. A number that does not fit fills its field with a marker and is
 * not a failure: '>' too large, '<' too negative, '?' not-a-number or the
 * integer bad value -2147483648 (#VQ34_BAD_LONG), '-' / '+' the infinities.
 * Bases are 2 .. 72 with the digits 0-9, A-Z, the six characters '[' to the
 * grave accent (codes 91..96), a-z, {|}~ (values 0 .. 71); in bases up to 36
 * lower-case letters read as upper-case ones.
 * Short forms take a buffer and a 1-based start position (below 1: status 1,
 * nothing done).
 *
 * Everything here runs inside the library: no server, no allocation.
 *
 * @par Thread safety
 * Any thread, at any time: no shared state. INI_SSRN() changes the calling
 * thread's floating-point control only.
 * @{
 */
/** @brief The integer bad value, -2147483648: written as a field of '?', read from one. */
#define VQ34_BAD_LONG (-2147483647 - 1)
/* Special-value classes of DSPECTYP/RSPECTYP and DSPECGET/RSPECGET. */
/** @brief Special-value class: not-a-number (marker '?'). */
#define VQ34_SPEC_NAN 0
/** @brief Special-value class: negative infinity (marker '-'). */
#define VQ34_SPEC_NEG_INF 1
/** @brief Special-value class: positive infinity (marker '+'). */
#define VQ34_SPEC_POS_INF 2
/** @brief Special-value class: a finite value (zero, normal or subnormal). */
#define VQ34_SPEC_FINITE 3

/**
 * @brief Signed integer from text in base 2..72 (leading blanks, optional sign; a field of '?' is -2147483648).
 *
 * Leading blanks (never the last character), an optional '-' or '+', then
 * digits of the base up to the end of the field (no blanks after the number).
 * The magnitude is at most 2,147,483,647 for both signs.
 * @param[in]  text   The text field.
 * @param[in]  length Its length (below 1 fails).
 * @param[in]  base   2..72.
 * @param[out] value  The value; untouched on failure, except that a field starting
 *                    with '?' stores -2147483648 at once (status 0 only when every
 *                    character is '?').
 * @param[out] status 0 success, 1 failure; may be null.
 */
VQ34_API void ASCII2LONG(const char* text, int16_t length, int16_t base, int32_t* value, uint8_t* status);
/**
 * @brief Unsigned integer from text in base 2..72 (every character a digit).
 * @param[in]  text   The text field: digits only (no blanks or signs).
 * @param[in]  length Its length (below 1 fails).
 * @param[in]  base   2..72.
 * @param[out] value  The value (at most 4,294,967,295); untouched on failure.
 * @param[out] status 0 success, 1 failure; may be null.
 */
VQ34_API void ASCII2UNSL(const char* text, int16_t length, int16_t base, uint32_t* value, uint8_t* status);
/**
 * @brief Right-aligned signed text with leading blanks in exactly `width` columns.
 * @param[in]  value  The value (-2147483648 gives a field of '?').
 * @param[in]  width  Field width (below 1 fails).
 * @param[in]  base   2..72.
 * @param[out] field  The text field; '>' or '<' throughout when the value does not fit.
 * @param[out] status 0 success (also when the value did not fit), 1 failure; may be null.
 */
VQ34_API void LONG2ASCII(int32_t value, int16_t width, int16_t base, char* field, uint8_t* status);
/**
 * @brief Right-aligned unsigned text with leading zeros in exactly `width` columns.
 * @param[in]  value  The value.
 * @param[in]  width  Field width (below 1 fails).
 * @param[in]  base   2..72.
 * @param[out] field  The text field; '>' throughout when the value does not fit.
 * @param[out] status 0 success (also when the value did not fit), 1 failure; may be null.
 */
VQ34_API void UNSL2ASCII(uint32_t value, int16_t width, int16_t base, char* field, uint8_t* status);
/**
 * @brief Decimal text in min(digits, maxwidth) columns; *count = digits needed (may be null).
 * @param[in]  value    The value.
 * @param[in]  maxwidth Largest field width (below 1: nothing is written).
 * @param[out] field    The text field, min(digits, @p maxwidth) characters; '>' throughout
 *                      when the value needs more than @p maxwidth digits.
 * @param[out] count    May be null. The number of decimal digits of the value (1 for zero).
 */
VQ34_API void USL2MINDA(uint32_t value, int16_t maxwidth, char* field, int16_t* count);
/**
 * @brief LONG2ASCII in base 10 without a status.
 * @param[in]  value The value.
 * @param[in]  width Field width.
 * @param[out] field The text field (untouched when @p width is below 1).
 */
VQ34_API void FORMATDEC(int32_t value, int16_t width, char* field);
/**
 * @brief ASCII2LONG in base 10; *status 0 on success, -1 on failure.
 * @param[in]  text   The text field.
 * @param[in]  length Its length.
 * @param[out] value  As for ASCII2LONG().
 * @param[out] status 0 success, -1 failure; may be null.
 */
VQ34_API void DECODEDEC(const char* text, int16_t length, int32_t* value, int16_t* status);
/**
 * @brief Decimal text (blanks, sign, digits, one point, E exponent; or all '?', '-' or '+') to a double.
 *
 * Leading blanks, an optional sign, digits with at most one point, an optional
 * exponent ('E' or 'e', digits, an optional sign; blanks allowed inside it),
 * nothing after it; or a field made of one repeated special character ('?'
 * not-a-number, '-' negative infinity, '+' positive infinity).
 * @param[in]  text   The text field.
 * @param[in]  length Its length (below 1 fails).
 * @param[out] value  The value; untouched on failure.
 * @param[out] status 0 success, 1 failure; may be null.
 */
VQ34_API void ASCII2DUBL(const char* text, int16_t length, double* value, uint8_t* status);
/**
 * @brief As ASCII2DUBL, to a single (correctly rounded).
 * @param[in]  text   The text field.
 * @param[in]  length Its length (below 1 fails).
 * @param[out] value  The value; untouched on failure.
 * @param[out] status 0 success, 1 failure; may be null.
 */
VQ34_API void ASCII2REAL(const char* text, int16_t length, float* value, uint8_t* status);
/**
 * @brief Double as text: d 0..31 fixed point with the point in column d+1; d 33..95 E form with d-32 digits.
 *
 * Fixed point: blanks, a '-' for a negative value, the integer digits (at
 * least one when d is not 0), '.', and decimals to the end of the field, the
 * last one rounded; a value whose digits need more columns moves the point to
 * the right, and fills the field with '>' or '<' when it cannot fit. E form:
 * '-' or a blank, the first digit, '.', the other d-33 digits, 'E', the
 * exponent's sign and its digits right-aligned with leading '0's in the
 * columns left ('*' there when they do not fit). A non-finite value fills the
 * field with its marker.
 * @param[in]  value  The value (null: status 1).
 * @param[in]  width  Field width: above d + 1 (fixed point) or above d - 28 (E form).
 * @param[in]  d      Point setting 0..31 or 33..95 (32 and others fail).
 * @param[out] field  The text field of @p width characters.
 * @param[out] status 0 success (also for markers), 1 failure (field untouched); may be null.
 */
VQ34_API void DUBL2ASCII(const double* value, int16_t width, int16_t d, char* field, uint8_t* status);
/**
 * @brief As DUBL2ASCII, for a single.
 * @param[in]  value  The value (null: status 1).
 * @param[in]  width  As for DUBL2ASCII().
 * @param[in]  d      As for DUBL2ASCII().
 * @param[out] field  As for DUBL2ASCII().
 * @param[out] status As for DUBL2ASCII(); may be null.
 */
VQ34_API void REAL2ASCII(const float* value, int16_t width, int16_t d, char* field, uint8_t* status);
/**
 * @brief Mantissa text of a double in base 2..72; status 1 also when a character did not fit.
 *
 * The text is an optional '-', the digits of the base-B fraction 0.d1d2...
 * (d1 not 0), then '>' and the exponent e in base B when e >= 0, or '<' and
 * -e when e < 0 (value = 0.d1d2... x B^e). Not-a-number is "?", the
 * infinities "-@" and "@", zero "0". MASCII2DBL() reads it back exactly.
 * @param[in]  value   The value (null: status 1).
 * @param[in]  base    2..72 (else status 1, nothing else done).
 * @param[in]  length  Field length; characters beyond it are dropped (status 1).
 * @param[out] field   The text field; only the characters written are touched.
 * @param[out] written May be null. Number of characters stored.
 * @param[out] status  0 success, 1 failure or a character that did not fit; may be null.
 */
VQ34_API void DBL2MASCII(const double* value, int16_t base, int16_t length, char* field, int16_t* written, uint8_t* status);
/**
 * @brief Mantissa text of a single in base 2..72.
 * @param[in]  value   The value (null: status 1).
 * @param[in]  base    As for DBL2MASCII().
 * @param[in]  length  As for DBL2MASCII().
 * @param[out] field   As for DBL2MASCII().
 * @param[out] written May be null. As for DBL2MASCII().
 * @param[out] status  As for DBL2MASCII(); may be null.
 */
VQ34_API void SGL2MASCII(const float* value, int16_t base, int16_t length, char* field, int16_t* written, uint8_t* status);
/**
 * @brief Double from mantissa text in base 2..72 (untouched on failure).
 * @param[in]  base   2..72.
 * @param[in]  length Length of the text (below 1 fails).
 * @param[in]  text   Mantissa text as DBL2MASCII() writes it (digits in upper case).
 * @param[out] value  The value; untouched on failure.
 * @param[out] status 0 success, 1 failure; may be null.
 */
VQ34_API void MASCII2DBL(int16_t base, int16_t length, const char* text, double* value, uint8_t* status);
/**
 * @brief Class of a double: VQ34_SPEC_* (a null pointer gives VQ34_SPEC_NAN).
 * @param[in] value The value.
 * @return #VQ34_SPEC_NAN, #VQ34_SPEC_NEG_INF, #VQ34_SPEC_POS_INF or #VQ34_SPEC_FINITE.
 */
VQ34_API uint8_t DSPECTYP(const double* value);
/**
 * @brief Class of a single: VQ34_SPEC_*.
 * @param[in] value The value (null gives #VQ34_SPEC_NAN).
 * @return #VQ34_SPEC_NAN, #VQ34_SPEC_NEG_INF, #VQ34_SPEC_POS_INF or #VQ34_SPEC_FINITE.
 */
VQ34_API uint8_t RSPECTYP(const float* value);
/**
 * @brief Stores the double of a class (quiet NaN, -inf, +inf, 0.0); other codes store nothing.
 * @param[in]  code  A VQ34_SPEC_* class.
 * @param[out] value The value (null: nothing is done).
 */
VQ34_API void DSPECGET(uint8_t code, double* value);
/**
 * @brief Stores the single of a class; other codes store nothing.
 * @param[in]  code  A VQ34_SPEC_* class.
 * @param[out] value The value (null: nothing is done).
 */
VQ34_API void RSPECGET(uint8_t code, float* value);
/**
 * @brief Masks every floating-point exception (denormal operand included) of the calling thread.
 *
 * Arithmetic on the special values then never traps.
 * @par Thread safety
 * Changes the calling thread's floating-point control (x87 and SSE) only.
 */
VQ34_API void INI_SSRN(void);
/**
 * @brief ASCII2LONG on the field at buffer[position-1].
 * @param[in]  buffer   The buffer holding the field.
 * @param[in]  position 1-based start column (below 1: status 1).
 * @param[in]  length   As for ASCII2LONG().
 * @param[in]  base     As for ASCII2LONG().
 * @param[out] value    As for ASCII2LONG().
 * @param[out] status   As for ASCII2LONG(); may be null.
 */
VQ34_API void ASC2LONG(const char* buffer, int16_t position, int16_t length, int16_t base, int32_t* value, uint8_t* status);
/**
 * @brief ASCII2UNSL on the field at buffer[position-1].
 * @param[in]  buffer   The buffer holding the field.
 * @param[in]  position 1-based start column (below 1: status 1).
 * @param[in]  length   As for ASCII2UNSL().
 * @param[in]  base     As for ASCII2UNSL().
 * @param[out] value    As for ASCII2UNSL().
 * @param[out] status   As for ASCII2UNSL(); may be null.
 */
VQ34_API void ASC2UNSL(const char* buffer, int16_t position, int16_t length, int16_t base, uint32_t* value, uint8_t* status);
/**
 * @brief ASCII2DUBL on the field at buffer[position-1].
 * @param[in]  buffer   The buffer holding the field.
 * @param[in]  position 1-based start column (below 1: status 1).
 * @param[in]  length   As for ASCII2DUBL().
 * @param[out] value    As for ASCII2DUBL().
 * @param[out] status   As for ASCII2DUBL(); may be null.
 */
VQ34_API void ASC2DUBL(const char* buffer, int16_t position, int16_t length, double* value, uint8_t* status);
/**
 * @brief ASCII2REAL on the field at buffer[position-1].
 * @param[in]  buffer   The buffer holding the field.
 * @param[in]  position 1-based start column (below 1: status 1).
 * @param[in]  length   As for ASCII2REAL().
 * @param[out] value    As for ASCII2REAL().
 * @param[out] status   As for ASCII2REAL(); may be null.
 */
VQ34_API void ASC2REAL(const char* buffer, int16_t position, int16_t length, float* value, uint8_t* status);
/**
 * @brief LONG2ASCII into the field at buffer[position-1].
 * @param[in]  value    As for LONG2ASCII().
 * @param[in]  width    As for LONG2ASCII().
 * @param[in]  base     As for LONG2ASCII().
 * @param[out] buffer   The buffer holding the field.
 * @param[in]  position 1-based start column (below 1: status 1).
 * @param[out] status   As for LONG2ASCII(); may be null.
 */
VQ34_API void LONG2ASC(int32_t value, int16_t width, int16_t base, char* buffer, int16_t position, uint8_t* status);
/**
 * @brief UNSL2ASCII into the field at buffer[position-1].
 * @param[in]  value    As for UNSL2ASCII().
 * @param[in]  width    As for UNSL2ASCII().
 * @param[in]  base     As for UNSL2ASCII().
 * @param[out] buffer   The buffer holding the field.
 * @param[in]  position 1-based start column (below 1: status 1).
 * @param[out] status   As for UNSL2ASCII(); may be null.
 */
VQ34_API void UNSL2ASC(uint32_t value, int16_t width, int16_t base, char* buffer, int16_t position, uint8_t* status);
/**
 * @brief DUBL2ASCII (value given directly) into the field at buffer[position-1].
 * @param[in]  value    The value.
 * @param[in]  width    As for DUBL2ASCII().
 * @param[in]  d        As for DUBL2ASCII().
 * @param[out] buffer   The buffer holding the field.
 * @param[in]  position 1-based start column (below 1: status 1).
 * @param[out] status   As for DUBL2ASCII(); may be null.
 */
VQ34_API void DUBL2ASC(double value, int16_t width, int16_t d, char* buffer, int16_t position, uint8_t* status);
/**
 * @brief REAL2ASCII (value given directly) into the field at buffer[position-1].
 * @param[in]  value    The value.
 * @param[in]  width    As for REAL2ASCII().
 * @param[in]  d        As for REAL2ASCII().
 * @param[out] buffer   The buffer holding the field.
 * @param[in]  position 1-based start column (below 1: status 1).
 * @param[out] status   As for REAL2ASCII(); may be null.
 */
VQ34_API void REAL2ASC(float value, int16_t width, int16_t d, char* buffer, int16_t position, uint8_t* status);
/**
 * @brief USL2MINDA into the field at buffer[position-1] (note: position before the buffer).
 * @param[in]  value    As for USL2MINDA().
 * @param[in]  position 1-based start column (below 1: nothing is done, @p count included).
 * @param[in]  maxwidth As for USL2MINDA().
 * @param[out] buffer   The buffer holding the field.
 * @param[out] count    May be null. As for USL2MINDA().
 */
VQ34_API void USL2MNDA(uint32_t value, int16_t position, int16_t maxwidth, char* buffer, int16_t* count);
/**
 * @brief Same as FORMATDEC.
 * @param[in]  value As for FORMATDEC().
 * @param[in]  width As for FORMATDEC().
 * @param[out] field As for FORMATDEC().
 */
VQ34_API void FORMDEC(int32_t value, int16_t width, char* field);
/**
 * @brief Same as DECODEDEC.
 * @param[in]  text   As for DECODEDEC().
 * @param[in]  length As for DECODEDEC().
 * @param[out] value  As for DECODEDEC().
 * @param[out] status As for DECODEDEC(); may be null.
 */
VQ34_API void DECODDEC(const char* text, int16_t length, int32_t* value, int16_t* status);
/** @} */
/* VQ34_NUMERIC_END */

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VELQUOR34_NUMERIC_H */
