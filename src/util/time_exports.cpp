// Exported local time conversions: long forms (text and length) and short
// forms (buffer and 1-based start position). They wrap the internal
// conversions of timeconv.h; none of them allocates, throws or keeps state.
#include <cstdint>
#include <limits>

#include "util/timeconv.h"
#include "velquor34_api.h"

namespace {

// The field that starts at a 1-based position of the caller's buffer; null
// when the position would put it before the buffer.
template <typename T>
T* field_at(T* buffer, int16_t position) {
    // Position 1 is the first byte of the buffer: with the field starting at position 4 of "AT
    // 12:30", the pointer lands on the '1' of "12:30". Position 0 or any negative position yields
    // null, and the callers then report status 1 without converting.
    if (buffer == nullptr || position < 1) return nullptr;
    return buffer + (position - 1);
}

// The conversions report 0, 1 or 3, so narrowing to one byte keeps each status unchanged.
inline void set_status(uint8_t* status, int st) {
    *status = static_cast<uint8_t>(st);
}

}  // namespace

extern "C" {

VQ34_API void ASCII2PTIM(const char* text, int16_t length, int32_t* ptim, uint8_t* status) {
    // Without a status pointer nothing is converted and no output is written, since a failure
    // could not be reported.
    if (status == nullptr) return;
    // On status 1 the conversion leaves *ptim untouched.
    set_status(status, vq34::util_ascii_to_ptim(text, length, ptim));
}

VQ34_API void ASCII2TIME(const char* text, int16_t length, int32_t* time, uint8_t* status) {
    if (status == nullptr) return;
    // A period of a day or more is still stored in *time even though the status is 1, so callers
    // must check the status before using the value.
    set_status(status, vq34::util_ascii_to_time(text, length, time));
}

VQ34_API void ASCII2DTIM(const char* text, int16_t length, int32_t* dtim, uint8_t* status) {
    if (status == nullptr) return;
    set_status(status, vq34::util_ascii_to_dtim(text, length, dtim));
}

VQ34_API void PTIM2ASCII(int32_t ptim, int16_t format, int16_t width, char* field, uint8_t* status) {
    if (status == nullptr) return;
    // Status 3 means the hours did not fit the width, and the field holds only their low-order
    // digits.
    set_status(status, vq34::util_ptim_to_ascii(ptim, format, width, field));
}

VQ34_API void TIME2ASCII(int32_t time, int16_t width, char* field, uint8_t* status) {
    if (status == nullptr) return;
    set_status(status, vq34::util_time_to_ascii(time, width, field));
}

VQ34_API void DTIM2ASCII(int32_t dtim, int16_t format, int16_t width, char* field, uint8_t* status) {
    if (status == nullptr) return;
    // Unlike the period form, hours that do not fit make the field all '<' or '>' with status 0.
    set_status(status, vq34::util_dtim_to_ascii(dtim, format, width, field));
}

VQ34_API void ASCII2DATE(const char* text, int16_t length, int16_t format, int32_t* date, uint8_t* status) {
    if (status == nullptr) return;
    set_status(status, vq34::util_ascii_to_date(text, length, format, date));
}

VQ34_API void DATE2ASCII(int32_t date, int16_t width, int16_t format, char* field, uint8_t* status) {
    if (status == nullptr) return;
    set_status(status, vq34::util_date_to_ascii(date, width, format, field));
}

VQ34_API int32_t TSPLUSDT(int32_t ts, int32_t dt) {
    // Returns -1 when ts lies outside the cycle or dt exceeds 631,151,999 in magnitude.
    return vq34::util_ts_plus_dt(ts, dt);
}

VQ34_API int32_t CALCDELTIM(int32_t a, int32_t b) {
    // The difference is taken the shorter way around the cycle. With a = 10 and b = 1,262,303,990
    // the raw difference is -1,262,303,980, and adding one cycle gives 20.
    return vq34::util_calc_deltim(a, b);
}

VQ34_API double CALCDELXTM(const XTS* a, const XTS* b) {
    // NaN marks a null argument, because any real difference is finite.
    if (a == nullptr || b == nullptr) return std::numeric_limits<double>::quiet_NaN();
    return vq34::util_calc_delxtm(a, b);
}

VQ34_API void XTS2XUST(const XTS* xts, XUST* xust) {
    // A null argument leaves the other structure untouched.
    if (xts == nullptr || xust == nullptr) return;
    vq34::util_xts_to_xust(xts, xust);
}

VQ34_API void XUST2XTS(const XUST* xust, XTS* xts) {
    if (xust == nullptr || xts == nullptr) return;
    vq34::util_xust_to_xts(xust, xts);
}

// ---- short forms -------------------------------------------------------------

VQ34_API void ASC2PTIM(const char* text, int16_t length, int32_t* ptim, uint8_t* status) {
    // The short forms that take no position are the long forms under another name.
    ASCII2PTIM(text, length, ptim, status);
}

VQ34_API void ASC2DTIM(const char* text, int16_t length, int32_t* dtim, uint8_t* status) {
    ASCII2DTIM(text, length, dtim, status);
}

VQ34_API void PTIM2ASC(int32_t ptim, int16_t format, int16_t width, char* field, uint8_t* status) {
    PTIM2ASCII(ptim, format, width, field, status);
}

VQ34_API void DTIM2ASC(int32_t dtim, int16_t format, int16_t width, char* field, uint8_t* status) {
    DTIM2ASCII(dtim, format, width, field, status);
}

VQ34_API void ASC2TIME(const char* buffer, int16_t position, int16_t length, int32_t* time, uint8_t* status) {
    if (status == nullptr) return;
    // The text starts at the 1-based position within the buffer and runs for length characters.
    const char* text = field_at(buffer, position);
    set_status(status, text == nullptr ? 1 : vq34::util_ascii_to_time(text, length, time));
}

VQ34_API void TIME2ASC(int32_t time, int16_t width, char* buffer, int16_t position, uint8_t* status) {
    if (status == nullptr) return;
    char* field = field_at(buffer, position);
    set_status(status, field == nullptr ? 1 : vq34::util_time_to_ascii(time, width, field));
}

VQ34_API void ASC2DLTM(const char* buffer, int16_t position, int16_t length, int32_t* dtim, uint8_t* status) {
    if (status == nullptr) return;
    const char* text = field_at(buffer, position);
    set_status(status, text == nullptr ? 1 : vq34::util_ascii_to_dtim(text, length, dtim));
}

VQ34_API void DLTM2ASC(int32_t dtim, int16_t width, char* buffer, int16_t position, uint8_t* status) {
    if (status == nullptr) return;
    char* field = field_at(buffer, position);
    // The format is always 0 (hours:MM:SS.T), so the width must leave at least 9 columns after the
    // sign column, which means 10 or more.
    set_status(status, field == nullptr ? 1 : vq34::util_dtim_to_ascii(dtim, 0, width, field));
}

VQ34_API void ASC2DATE(const char* buffer, int16_t position, int16_t length, int16_t format, int32_t* date,
                       uint8_t* status) {
    if (status == nullptr) return;
    const char* text = field_at(buffer, position);
    set_status(status, text == nullptr ? 1 : vq34::util_ascii_to_date(text, length, format, date));
}

VQ34_API void DATE2ASC(int32_t date, int16_t width, int16_t format, char* buffer, int16_t position,
                       uint8_t* status) {
    if (status == nullptr) return;
    char* field = field_at(buffer, position);
    set_status(status, field == nullptr ? 1 : vq34::util_date_to_ascii(date, width, format, field));
}

VQ34_API int32_t CALCDLTM(int32_t a, int32_t b) {
    // This is the same calculation as CALCDELTIM.
    return vq34::util_calc_deltim(a, b);
}

}  // extern "C"
