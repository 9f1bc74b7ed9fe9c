/*
 * Encodes bytes as standard-alphabet Base64 into a caller buffer, three input bytes to four
 * characters, padding the last group with '='. It refuses a null or empty input and any input
 * whose encoding would exceed kBase64MaxEncoded. Once `out` is non-null it is terminated, even on
 * refusal.
 */
#include "servers/base64.h"

#include <cstdint>

namespace vq34 {

bool base64_encode(const void* in, size_t len, char* out, size_t* out_len) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (out_len) *out_len = 0;
    if (!out) return false;
    out[0] = '\0';
    if (!in || len == 0) return false;
    if (len > (kBase64MaxEncoded / 4) * 3) return false;  // 4 * ceil(len / 3) must stay <= 255
    const auto* p = static_cast<const uint8_t*>(in);
    size_t o = 0;
    size_t i = 0;
    for (; i + 3 <= len; i += 3) {
        // Three bytes pack into 24 bits, which are read off as four 6-bit alphabet indexes from
        // the high end.
        uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8) | p[i + 2];
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = kAlphabet[(v >> 6) & 63];
        out[o++] = kAlphabet[v & 63];
    }
    // A leftover of one or two bytes is zero-filled to 24 bits: one byte 0x4D gives "TQ==", two
    // bytes give three characters and one '='.
    if (size_t rest = len - i) {
        uint32_t v = uint32_t(p[i]) << 16;
        if (rest == 2) v |= uint32_t(p[i + 1]) << 8;
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out[o++] = '=';
    }
    out[o] = '\0';
    if (out_len) *out_len = o;
    return true;
}

}  // namespace vq34
