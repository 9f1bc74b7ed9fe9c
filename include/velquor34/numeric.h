/*
 * velquor34/numeric.h - Numeric text conversions.
 * Part of the public interface; include velquor34_api.h, which includes every part.
 */
#ifndef VELQUOR34_NUMERIC_H
#define VELQUOR34_NUMERIC_H

#include "velquor34/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Numeric text conversions =========================================== */
/* VQ34_NUMERIC_BEGIN */
/* Numeric text fields: a pointer and a signed 16-bit length or width, blank-
   padded, never NUL-terminated; nothing is written outside the field.  The
   one-byte status is 0 on success and 1 on failure (bad length, width, base or
   point setting, null pointer, bad text); a failing formatter leaves its field
   untouched.  A number that does not fit fills its field with a marker and is
   not a failure: '>' too large, '<' too negative, '?' not-a-number or the
   integer bad value -2147483648 (VQ34_BAD_LONG), '-' / '+' the infinities.
   Bases are 2 .. 72 with the digits 0-9, A-Z, [\]^_`, a-z, {|}~ (values
   0 .. 71); in bases up to 36 lower-case letters read as upper-case ones.
   Short forms take a buffer and a 1-based start position (below 1: status 1,
   nothing done). */
#define VQ34_BAD_LONG (-2147483647 - 1)
/* Special-value classes of DSPECTYP/RSPECTYP and DSPECGET/RSPECGET. */
#define VQ34_SPEC_NAN 0
#define VQ34_SPEC_NEG_INF 1
#define VQ34_SPEC_POS_INF 2
#define VQ34_SPEC_FINITE 3

/* Signed integer from text in base 2..72 (leading blanks, optional sign; a field of '?' is -2147483648). */
VQ34_API void ASCII2LONG(const char* text, int16_t length, int16_t base, int32_t* value, uint8_t* status);
/* Unsigned integer from text in base 2..72 (every character a digit). */
VQ34_API void ASCII2UNSL(const char* text, int16_t length, int16_t base, uint32_t* value, uint8_t* status);
/* Right-aligned signed text with leading blanks in exactly `width` columns. */
VQ34_API void LONG2ASCII(int32_t value, int16_t width, int16_t base, char* field, uint8_t* status);
/* Right-aligned unsigned text with leading zeros in exactly `width` columns. */
VQ34_API void UNSL2ASCII(uint32_t value, int16_t width, int16_t base, char* field, uint8_t* status);
/* Decimal text in min(digits, maxwidth) columns; *count = digits needed (may be null). */
VQ34_API void USL2MINDA(uint32_t value, int16_t maxwidth, char* field, int16_t* count);
/* LONG2ASCII in base 10 without a status. */
VQ34_API void FORMATDEC(int32_t value, int16_t width, char* field);
/* ASCII2LONG in base 10; *status 0 on success, -1 on failure. */
VQ34_API void DECODEDEC(const char* text, int16_t length, int32_t* value, int16_t* status);
/* Decimal text (blanks, sign, digits, one point, E exponent; or all '?', '-' or '+') to a double. */
VQ34_API void ASCII2DUBL(const char* text, int16_t length, double* value, uint8_t* status);
/* As ASCII2DUBL, to a single (correctly rounded). */
VQ34_API void ASCII2REAL(const char* text, int16_t length, float* value, uint8_t* status);
/* Double as text: d 0..31 fixed point with the point in column d+1; d 33..95 E form with d-32 digits. */
VQ34_API void DUBL2ASCII(const double* value, int16_t width, int16_t d, char* field, uint8_t* status);
/* As DUBL2ASCII, for a single. */
VQ34_API void REAL2ASCII(const float* value, int16_t width, int16_t d, char* field, uint8_t* status);
/* Mantissa text of a double in base 2..72; status 1 also when a character did not fit. */
VQ34_API void DBL2MASCII(const double* value, int16_t base, int16_t length, char* field, int16_t* written, uint8_t* status);
/* Mantissa text of a single in base 2..72. */
VQ34_API void SGL2MASCII(const float* value, int16_t base, int16_t length, char* field, int16_t* written, uint8_t* status);
/* Double from mantissa text in base 2..72 (untouched on failure). */
VQ34_API void MASCII2DBL(int16_t base, int16_t length, const char* text, double* value, uint8_t* status);
/* Class of a double: VQ34_SPEC_* (a null pointer gives VQ34_SPEC_NAN). */
VQ34_API uint8_t DSPECTYP(const double* value);
/* Class of a single: VQ34_SPEC_*. */
VQ34_API uint8_t RSPECTYP(const float* value);
/* Stores the double of a class (quiet NaN, -inf, +inf, 0.0); other codes store nothing. */
VQ34_API void DSPECGET(uint8_t code, double* value);
/* Stores the single of a class; other codes store nothing. */
VQ34_API void RSPECGET(uint8_t code, float* value);
/* Masks every floating-point exception (denormal operand included) of the calling thread. */
VQ34_API void INI_SSRN(void);
/* ASCII2LONG on the field at buffer[position-1]. */
VQ34_API void ASC2LONG(const char* buffer, int16_t position, int16_t length, int16_t base, int32_t* value, uint8_t* status);
/* ASCII2UNSL on the field at buffer[position-1]. */
VQ34_API void ASC2UNSL(const char* buffer, int16_t position, int16_t length, int16_t base, uint32_t* value, uint8_t* status);
/* ASCII2DUBL on the field at buffer[position-1]. */
VQ34_API void ASC2DUBL(const char* buffer, int16_t position, int16_t length, double* value, uint8_t* status);
/* ASCII2REAL on the field at buffer[position-1]. */
VQ34_API void ASC2REAL(const char* buffer, int16_t position, int16_t length, float* value, uint8_t* status);
/* LONG2ASCII into the field at buffer[position-1]. */
VQ34_API void LONG2ASC(int32_t value, int16_t width, int16_t base, char* buffer, int16_t position, uint8_t* status);
/* UNSL2ASCII into the field at buffer[position-1]. */
VQ34_API void UNSL2ASC(uint32_t value, int16_t width, int16_t base, char* buffer, int16_t position, uint8_t* status);
/* DUBL2ASCII (value given directly) into the field at buffer[position-1]. */
VQ34_API void DUBL2ASC(double value, int16_t width, int16_t d, char* buffer, int16_t position, uint8_t* status);
/* REAL2ASCII (value given directly) into the field at buffer[position-1]. */
VQ34_API void REAL2ASC(float value, int16_t width, int16_t d, char* buffer, int16_t position, uint8_t* status);
/* USL2MINDA into the field at buffer[position-1] (note: position before the buffer). */
VQ34_API void USL2MNDA(uint32_t value, int16_t position, int16_t maxwidth, char* buffer, int16_t* count);
/* Same as FORMATDEC. */
VQ34_API void FORMDEC(int32_t value, int16_t width, char* field);
/* Same as DECODEDEC. */
VQ34_API void DECODDEC(const char* text, int16_t length, int32_t* value, int16_t* status);
/* VQ34_NUMERIC_END */

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VELQUOR34_NUMERIC_H */
