// Exported buffer and string helpers and the small process routines
// (trim_string, flush_io, sleep, OKNXTLST, COPYRIGHTMES, COPY_RIGHT).
#include "util/numconv.h"
#include "velquor34_api.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {

template <class C>
C* at(C* buffer, int16_t position) {
    // Positions are 1-based: position 1 is the buffer's first byte and position 5 points 4 bytes
    // in. A null buffer or a position below 1 gives null, which the helpers treat as nothing to
    // move or fill.
    return (buffer == nullptr || position < 1) ? nullptr : buffer + (position - 1);
}

// Product name, a blank and the version; the name part is kNameLength long.
constexpr char kProduct[] = "VELQUOR34 CLIENT ACCESS LIBRARY V1.0.0";
constexpr int kNameLength = 31;
static_assert(kProduct[kNameLength] == ' ');

// Legal legend; "YYYY" becomes the year of the build.
constexpr const char* kLegend[] = {
    "Copyright (c) 1994-YYYY Korvalis. All rights reserved.",
    "This program is protected by copyright law and international treaties.",
    "Unauthorized reproduction or distribution of this program, or any portion",
    "of it, may result in civil and criminal penalties.",
};

constexpr int kMaxTitle = 255;  // longer titles are shown cut to this length

// Build year from __DATE__ ("Mmm dd yyyy").
constexpr const char* kBuildYear = __DATE__ + 7;

// blanks + text (len characters, cut to kMaxTitle) into out; returns out.
const char* indent(char* out, int blanks, const char* text, int len) {
    // Blanks are clamped to 0..64 and text to kMaxTitle, so the result never exceeds 64 + 255
    // characters plus the terminator, which is what callers allocate.
    if (blanks < 0) blanks = 0;
    if (blanks > 64) blanks = 64;
    if (len > kMaxTitle) len = kMaxTitle;
    std::memset(out, ' ', static_cast<size_t>(blanks));
    std::memcpy(out + blanks, text, static_cast<size_t>(len));
    out[blanks + len] = '\0';
    return out;
}

}  // namespace

extern "C" {

// Counts of zero or below, or a null pointer on either side, move nothing; the fields may overlap
// since the move goes through memmove.
VQ34_API void MOVEBYTES(const void* source, int16_t count, void* destination) {
    vq34::util_move_bytes(source, count, destination);
}

VQ34_API void MOVBYTES(const void* source, int16_t count, void* destination) {
    vq34::util_move_bytes(source, count, destination);
}

VQ34_API void MOVCHARS(const char* source, int16_t spos, int16_t count, char* destination, int16_t dpos) {
    vq34::util_move_bytes(at(source, spos), count, at(destination, dpos));
}

VQ34_API void MOVEWORDS(const void* source, int32_t count, void* destination) {
    // Counts are in 2-byte words; widening before doubling keeps a count like 2^30 from
    // overflowing 32 bits.
    vq34::util_move_bytes(source, static_cast<int64_t>(count) * 2, destination);
}

VQ34_API void MOVEWRDS(const void* source, int32_t count, void* destination) {
    vq34::util_move_bytes(source, static_cast<int64_t>(count) * 2, destination);
}

VQ34_API void MOVETRUNC(const char* source, int16_t slen, char* destination, int16_t dlen) {
    vq34::util_move_trunc(source, slen, destination, dlen);
}

VQ34_API void MOVTRUNC(const char* source, int16_t spos, int16_t slen, char* destination, int16_t dpos,
                       int16_t dlen) {
    vq34::util_move_trunc(at(source, spos), slen, at(destination, dpos), dlen);
}

VQ34_API void MOVESPFILL(const char* source, int16_t slen, char* destination, int16_t dlen) {
    vq34::util_move_spfill(source, slen, destination, dlen);
}

VQ34_API void MOVSPFIL(const char* source, int16_t spos, int16_t slen, char* destination, int16_t dpos,
                       int16_t dlen) {
    const char* src = at(source, spos);
    char* dst = at(destination, dpos);
    // A null source blank-fills the destination, but a non-null source at a position before the
    // buffer leaves the destination untouched.
    if (source != nullptr && src == nullptr) return;  // position before the source buffer
    vq34::util_move_spfill(src, slen, dst, dlen);
}

VQ34_API void MOVESTRIP(const char* source, int16_t slen, char* destination, int16_t dlen, int16_t* count) {
    const int16_t n = vq34::util_move_strip(source, slen, destination, dlen);
    // count receives the number of non-blank source characters, which can exceed dlen when the
    // destination is too short.
    if (count != nullptr) *count = n;
}

VQ34_API void MOVSTRIP(const char* source, int16_t slen, char* destination, int16_t dlen, int16_t* count) {
    MOVESTRIP(source, slen, destination, dlen, count);
}

VQ34_API void FILLASCII(char* field, int16_t count, char ch) { vq34::util_fill(field, count, ch); }

VQ34_API void FILLASC(char* buffer, int16_t position, int16_t count, char ch) {
    vq34::util_fill(at(buffer, position), count, ch);
}

VQ34_API void FILLBUFF(char* buffer, int16_t first, int16_t last, char ch) {
    // first and last are both included: FILLBUFF(b, 3, 5, c) fills positions 3, 4 and 5, the bytes
    // at offsets 2 to 4.
    const int count = last - first + 1;
    if (count < 1) return;
    vq34::util_fill(at(buffer, first), static_cast<int16_t>(count), ch);
}

VQ34_API void FILLSPAC(char* buffer, int16_t position, int16_t count) {
    vq34::util_fill(at(buffer, position), count, ' ');
}

VQ34_API void BLANKBUFF(char* field, int16_t count) { vq34::util_fill(field, count, ' '); }

VQ34_API void BLANKBUF(char* field, int16_t count) { vq34::util_fill(field, count, ' '); }

VQ34_API uint8_t ALLBLANKS(const char* field, int16_t length) { return vq34::util_all_blanks(field, length); }

VQ34_API uint8_t ALLBLANK(const char* buffer, int16_t position, int16_t length) {
    // A position before the buffer reports not blank whenever there is something to test; a length
    // of zero or below reports blank.
    if (length > 0 && at(buffer, position) == nullptr) return 0;
    return vq34::util_all_blanks(at(buffer, position), length);
}

VQ34_API uint8_t COMPBYTES(const char* a, int16_t la, const char* b, int16_t lb) {
    return vq34::util_comp_bytes(a, la, b, lb);
}

VQ34_API uint8_t COMPBYTE(const char* a, int16_t la, const char* b, int16_t lb) {
    return vq34::util_comp_bytes(a, la, b, lb);
}

VQ34_API uint8_t COMPCHARS(const char* a, int16_t la, const char* b, int16_t lb) {
    return vq34::util_comp_chars(a, la, b, lb);
}

VQ34_API uint8_t COMPCHAR(const char* a, int16_t apos, int16_t la, const char* b, int16_t bpos, int16_t lb) {
    return vq34::util_comp_chars(at(a, apos), la, at(b, bpos), lb);
}

VQ34_API void SHIFTWORDS(void* array, int32_t n, int32_t s) { vq34::util_shift_words(array, n, s); }

VQ34_API void SHFTWRDS(void* array, int32_t n, int32_t s) { vq34::util_shift_words(array, n, s); }

VQ34_API void trim_string(char* s) { vq34::util_trim_string(s); }

VQ34_API int flush_io(void* stream) {
    // A given stream returns its fflush result; with no stream the result is always 0.
    if (stream != nullptr) return std::fflush(static_cast<FILE*>(stream));
    // Standard output and standard error: the C streams, then the system's
    // buffers (fsync fails harmlessly on terminals and pipes).
    std::fflush(stdout);
    std::fflush(stderr);
    // errno is saved and restored so that a failing fsync leaves the caller's errno as it was.
    int saved = errno;
    fsync(STDOUT_FILENO);
    fsync(STDERR_FILENO);
    errno = saved;
    return 0;
}

VQ34_API void vq34_sleep(uint32_t seconds) {
    timespec left{static_cast<time_t>(seconds), 0};
    int saved = errno;
    // nanosleep stores the unslept time back into left, so a signal only cuts the current wait
    // short and the loop sleeps the remainder; any other error ends the sleep.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    errno = saved;
}

// Returns 1 for the ten status codes listed and 0 for every other value.
VQ34_API int32_t OKNXTLST(int16_t status) {
    switch (status) {
        case -1: case -2: case -3: case -4: case -9: case -10: case -13: case -14: case -18: case -19:
            return 1;
        default:
            return 0;
    }
}

VQ34_API void COPYRIGHTMES(VQ34_LINE_WRITER output, int16_t length, const char* title) {
    if (output == nullptr) return;
    const char* t;
    int tlen;
    const char* second;
    int slen;
    // With a caller title the whole product string becomes the second line; without one (null or
    // negative length) the product name is the title and the version alone, the 6 characters
    // "V1.0.0" of the 38-character string, is the second line.
    if (title != nullptr && length >= 0) {
        t = title;
        tlen = length;
        second = kProduct;
        slen = static_cast<int>(sizeof kProduct) - 1;
    } else {
        t = kProduct;
        tlen = kNameLength;
        second = kProduct + kNameLength + 1;
        slen = static_cast<int>(sizeof kProduct) - kNameLength - 2;
    }
    if (tlen > kMaxTitle) tlen = kMaxTitle;
    // Room for 64 blanks, 255 title characters, the newline added below and the terminator.
    char line[64 + kMaxTitle + 2];
    output("\n\n\n");
    // Centres the title around column 37: a 31-character title gets 37 - 15 = 22 leading blanks.
    const int tb = 37 - tlen / 2;
    output(indent(line, tb, t, tlen));
    char under[kMaxTitle];
    // Non-blank characters get a dash and blanks stay, so each word of the title is underlined
    // separately.
    for (int i = 0; i < tlen; ++i) under[i] = t[i] == ' ' ? ' ' : '-';
    output(indent(line, tb, under, tlen));
    // Centred around column 31: the 6-character version gets 28 blanks, the full 38-character
    // product string 12.
    indent(line, 31 - slen / 2, second, slen);
    std::strcat(line, "\n");
    output(line);
    for (const char* l : kLegend) {
        char text[128];
        std::snprintf(text, sizeof text, "%s", l);
        // Each legend line is copied into a writable buffer before the placeholder is overwritten
        // with the four year characters taken from __DATE__.
        if (char* y = std::strstr(text, "YYYY")) std::memcpy(y, kBuildYear, 4);
        output(text);
    }
}

// std::puts ends each line it writes with a newline.
VQ34_API void COPY_RIGHT(int16_t length, const char* title) { COPYRIGHTMES(std::puts, length, title); }

}  // extern "C"
