// Numeric text conversions and fixed-field buffer helpers used inside the
// library (internal). The exported calls of the numeric and buffer families
// wrap these. Text fields are a pointer and a length: blank-padded, never
// NUL-terminated; nothing is ever written outside a field. None of these
// functions allocates or keeps state (except the one-time locale object of
// util_comp_chars) and all may run on any thread.
//
// Functions returning int report 0 on success and 1 on failure.
#pragma once

#include <cstdint>
#include <cstddef>

namespace vq34 {

// ---- digits ------------------------------------------------------------------
// Digit alphabet of bases 2 .. 72: value v is '0' + v below 10, '0' + v + 7 from 10.
constexpr int kMinBase = 2;
constexpr int kMaxBase = 72;
inline char util_digit_char(unsigned v) { return static_cast<char>(v < 10 ? '0' + v : '0' + v + 7); }
// Value of a digit character, or -1 when it is not a digit of the alphabet.
// fold_lower: lower-case letters count as the upper-case ones (bases up to 36).
int util_digit_value(char c, bool fold_lower);

// ---- integers ----------------------------------------------------------------
// Signed integer in base 2..72; a field of '?' is -2147483648. On failure
// *value is untouched, except that a field starting with '?' always stores
// -2147483648.
int util_ascii_to_long(const char* text, int16_t len, int16_t base, int32_t* value);
// Unsigned integer: every character of the field must be a digit of the base.
int util_ascii_to_unsl(const char* text, int16_t len, int16_t base, uint32_t* value);
// Right-aligned signed text with leading blanks; overflow markers '>' '<',
// '?' for -2147483648. Fails (field untouched) for width < 1 or a bad base.
int util_long_to_ascii(int32_t value, int16_t width, int16_t base, char* field);
// Right-aligned unsigned text with leading zeros; '>' when it does not fit.
int util_unsl_to_ascii(uint32_t value, int16_t width, int16_t base, char* field);
// Decimal digits of value (1 for zero).
int util_decimal_digits(uint32_t value);

// ---- floating point ----------------------------------------------------------
// Classification: 0 not-a-number, 1 negative infinity, 2 positive infinity, 3 finite.
uint8_t util_spec_type(double v);
uint8_t util_spec_type(float v);
// Marker characters of the classes 0..2 ("?-+").
extern const char kSpecMarkers[4];
// Decimal text to a number (the syntax of ASCII2DUBL). On failure *value is untouched.
int util_ascii_to_double(const char* text, int16_t len, double* value);
int util_ascii_to_float(const char* text, int16_t len, float* value);
// Fixed-point (d 0..31) or E form (d 33..95) text in exactly `width` columns.
int util_double_to_ascii(double value, int16_t width, int16_t d, char* field);
int util_float_to_ascii(float value, int16_t width, int16_t d, char* field);
// Mantissa text in base 2..72. Returns the status (1: bad base, or a character
// did not fit); *written receives the number of characters stored.
int util_double_to_mascii(double value, int16_t base, int16_t len, char* field, int16_t* written);
int util_float_to_mascii(float value, int16_t base, int16_t len, char* field, int16_t* written);
int util_mascii_to_double(int16_t base, int16_t len, const char* text, double* value);

// ---- buffers -------------------------------------------------------------------
// Negative counts and lengths move, fill or compare nothing (taken as 0).
void util_move_bytes(const void* src, int64_t count, void* dst);
void util_move_trunc(const char* src, int16_t slen, char* dst, int16_t dlen);
void util_move_spfill(const char* src, int16_t slen, char* dst, int16_t dlen);
// Returns the number of non-blank characters of the whole source.
int16_t util_move_strip(const char* src, int16_t slen, char* dst, int16_t dlen);
void util_fill(char* field, int16_t count, char ch);
// 1 when every character is a blank (also for an empty field), else 0.
uint8_t util_all_blanks(const char* field, int16_t len);
// 0 equal, 1 first less, 2 first greater; trailing blanks are insignificant.
uint8_t util_comp_bytes(const char* a, int16_t la, const char* b, int16_t lb);
// As util_comp_bytes, but every blank and the case of letters are ignored.
uint8_t util_comp_chars(const char* a, int16_t la, const char* b, int16_t lb);
void util_shift_words(void* array, int32_t n, int32_t s);
void util_trim_string(char* s);

}  // namespace vq34
