// Exported numeric text conversions (long and short forms).
#include "util/numconv.h"
#include "velquor34_api.h"

#include <bit>
#include <cfenv>

namespace {

// A null status pointer is allowed and simply gets nothing; the helper's 0 (success) or 1
// (failure) is stored as one byte.
void set(uint8_t* status, int st) {
    if (status != nullptr) *status = static_cast<uint8_t>(st);
}

// Start of the field that begins at the 1-based position, or null when the
// position lies before the buffer.
template <class C>
C* at(C* buffer, int16_t position) {
    // Position 1 is the buffer itself, and position 5 gives buffer + 4. A null result reaches the
    // conversion functions, which reject a null text or field with status 1 and write nothing.
    return (buffer == nullptr || position < 1) ? nullptr : buffer + (position - 1);
}

}  // namespace

extern "C" {

// count always receives the full digit count, while at most maxwidth columns are written. For
// example, 12345 with maxwidth 3 gives count 5 and width 3, and util_unsl_to_ascii then fills
// those three columns with '>' because 12 is left over. A maxwidth below 1 leaves the field
// untouched.
VQ34_API void USL2MINDA(uint32_t value, int16_t maxwidth, char* field, int16_t* count) {
    const int digits = vq34::util_decimal_digits(value);
    if (count != nullptr) *count = static_cast<int16_t>(digits);
    vq34::util_unsl_to_ascii(value, static_cast<int16_t>(digits < maxwidth ? digits : maxwidth), 10, field);
}

// There is no status here, so a width below 1 leaves the field untouched without any report.
VQ34_API void FORMATDEC(int32_t value, int16_t width, char* field) {
    vq34::util_long_to_ascii(value, width, 10, field);
}

VQ34_API void DECODEDEC(const char* text, int16_t length, int32_t* value, int16_t* status) {
    const int st = vq34::util_ascii_to_long(text, length, 10, value);
    // Unlike the byte-status forms, failure is reported as -1 in a 16-bit status.
    if (status != nullptr) *status = static_cast<int16_t>(st == 0 ? 0 : -1);
}

VQ34_API void ASCII2DUBL(const char* text, int16_t length, double* value, uint8_t* status) {
    set(status, vq34::util_ascii_to_double(text, length, value));
}

VQ34_API void ASCII2REAL(const char* text, int16_t length, float* value, uint8_t* status) {
    set(status, vq34::util_ascii_to_float(text, length, value));
}

// The value comes by pointer; a null pointer gives status 1 and leaves the field untouched.
VQ34_API void DUBL2ASCII(const double* value, int16_t width, int16_t d, char* field, uint8_t* status) {
    set(status, value == nullptr ? 1 : vq34::util_double_to_ascii(*value, width, d, field));
}

VQ34_API void REAL2ASCII(const float* value, int16_t width, int16_t d, char* field, uint8_t* status) {
    set(status, value == nullptr ? 1 : vq34::util_float_to_ascii(*value, width, d, field));
}

VQ34_API void DBL2MASCII(const double* value, int16_t base, int16_t length, char* field, int16_t* written,
                         uint8_t* status) {
    if (value == nullptr) return set(status, 1);
    set(status, vq34::util_double_to_mascii(*value, base, length, field, written));
}

VQ34_API void SGL2MASCII(const float* value, int16_t base, int16_t length, char* field, int16_t* written,
                         uint8_t* status) {
    if (value == nullptr) return set(status, 1);
    set(status, vq34::util_float_to_mascii(*value, base, length, field, written));
}

VQ34_API void MASCII2DBL(int16_t base, int16_t length, const char* text, double* value, uint8_t* status) {
    set(status, vq34::util_mascii_to_double(base, length, text, value));
}

VQ34_API uint8_t DSPECTYP(const double* value) {
    // A null pointer is classified as not-a-number rather than being dereferenced.
    return value == nullptr ? VQ34_SPEC_NAN : vq34::util_spec_type(*value);
}

VQ34_API uint8_t RSPECTYP(const float* value) {
    return value == nullptr ? VQ34_SPEC_NAN : vq34::util_spec_type(*value);
}

VQ34_API void DSPECGET(uint8_t code, double* value) {
    static constexpr uint64_t bits[4] = {0x7FF8000000000000ull, 0xFFF0000000000000ull, 0x7FF0000000000000ull, 0};
    // Codes above 3, or a null value pointer, leave *value untouched.
    if (value != nullptr && code <= 3) *value = std::bit_cast<double>(bits[code]);
}

VQ34_API void RSPECGET(uint8_t code, float* value) {
    static constexpr uint32_t bits[4] = {0x7FC00000u, 0xFF800000u, 0x7F800000u, 0};
    if (value != nullptr && code <= 3) *value = std::bit_cast<float>(bits[code]);
}

// Setting a mask bit makes the hardware return its default result for that exception instead of
// trapping. ORing only sets bits, so rounding and precision control stay as they were. On other
// targets, fedisableexcept turns off the traps for every exception.
VQ34_API void INI_SSRN(void) {
#if defined(__x86_64__) || defined(__i386__)
    // x87 control word: the six exception mask bits (invalid, denormal, zero
    // divide, overflow, underflow, precision); SSE: the same six in MXCSR.
    uint16_t cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    cw = static_cast<uint16_t>(cw | 0x3F);
    __asm__ volatile("fldcw %0" : : "m"(cw));
    uint32_t csr;
    __asm__ volatile("stmxcsr %0" : "=m"(csr));
    // The six MXCSR mask bits are bits 7 to 12, which is 0x1F80.
    csr |= 0x1F80u;
    __asm__ volatile("ldmxcsr %0" : : "m"(csr));
#else
    fedisableexcept(FE_ALL_EXCEPT);
#endif
}

// The positional forms convert the field at a 1-based position in a larger buffer. A position
// below 1 yields a null field and status 1.
VQ34_API void ASC2DUBL(const char* buffer, int16_t position, int16_t length, double* value, uint8_t* status) {
    set(status, vq34::util_ascii_to_double(at(buffer, position), length, value));
}

VQ34_API void ASC2REAL(const char* buffer, int16_t position, int16_t length, float* value, uint8_t* status) {
    set(status, vq34::util_ascii_to_float(at(buffer, position), length, value));
}

VQ34_API void DUBL2ASC(double value, int16_t width, int16_t d, char* buffer, int16_t position, uint8_t* status) {
    set(status, vq34::util_double_to_ascii(value, width, d, at(buffer, position)));
}

VQ34_API void REAL2ASC(float value, int16_t width, int16_t d, char* buffer, int16_t position, uint8_t* status) {
    set(status, vq34::util_float_to_ascii(value, width, d, at(buffer, position)));
}

// An invalid position returns without touching count, while the other positional forms report the
// error through their status.
VQ34_API void USL2MNDA(uint32_t value, int16_t position, int16_t maxwidth, char* buffer, int16_t* count) {
    char* field = at(buffer, position);
    if (field == nullptr) return;
    USL2MINDA(value, maxwidth, field, count);
}

// FORMDEC and DECODDEC are short-name aliases that forward to the long forms unchanged.
VQ34_API void FORMDEC(int32_t value, int16_t width, char* field) { FORMATDEC(value, width, field); }

VQ34_API void DECODDEC(const char* text, int16_t length, int32_t* value, int16_t* status) {
    DECODEDEC(text, length, value, status);
}

}  // extern "C"
