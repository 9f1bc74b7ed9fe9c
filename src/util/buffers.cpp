// Fixed-field buffer helpers: moves, fills, blank tests, comparisons, word
// shifts, string trimming.
#include "util/numconv.h"
#include "velquor34_api.h"

#include <bit>
#include <cctype>
#include <cstdint>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <locale.h>

namespace vq34 {

namespace {

// Eight blanks in one word, so eight bytes of a field are tested in a single comparison.
constexpr uint64_t kBlanks8 = 0x2020202020202020ull;

// memcpy reads eight bytes from any alignment without breaking aliasing rules.
uint64_t load8(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

constexpr uint64_t kHighBits8 = 0x8080808080808080ull;
constexpr uint64_t kOnes8 = 0x0101010101010101ull;

// 'a'..'z' turned into 'A'..'Z' in each byte of a word of bytes below 0x80.
uint64_t fold_upper8(uint64_t w) {
    // Valid only when every byte is below 0x80 (the caller checks), so no addition carries into
    // the next byte. Adding 0x1F sets the high bit from 'a' (0x61) up, adding 0x05 from 0x7B up;
    // bytes with the first bit but not the second are lower case and lose 0x20. For 'b' 0x62: 0x81
    // has the bit, 0x67 not, giving 0x42 'B'.
    const uint64_t ge_a = w + kOnes8 * (0x80 - 'a');      // high bit: byte >= 'a'
    const uint64_t gt_z = w + kOnes8 * (0x80 - 'z' - 1);  // high bit: byte > 'z'
    const uint64_t lower = ge_a & ~gt_z & kHighBits8;
    return w - (lower >> 2);  // 0x80 >> 2 == 0x20
}

// Index of the first byte at which two words differ (x = a ^ b, non-zero).
int first_diff(uint64_t x) {
    // The first byte in memory is the lowest byte on little-endian machines: x =
    // 0x0000000000FF0000 has 16 trailing zeros, so byte 2 differs.
    if constexpr (std::endian::native == std::endian::little) return std::countr_zero(x) / 8;
    else return std::countl_zero(x) / 8;
}

bool overlaps(const char* a, size_t la, const char* b, size_t lb) {
    auto ua = reinterpret_cast<uintptr_t>(a);
    auto ub = reinterpret_cast<uintptr_t>(b);
    // True when the half-open ranges [a, a+la) and [b, b+lb) share at least one byte.
    return ua < ub + lb && ub < ua + la;
}

// ASCII only; national characters are left as they are.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The user's locale, made once, for comparing national characters. The
// process's own locale is never changed.
locale_t national_locale() {
    // A function-local static is built once even with several threads calling; "" takes the locale
    // from the environment.
    static locale_t loc = [] {
        locale_t l = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
        // Falls back to the C locale; if both fail the result is 0 and callers skip the locale
        // switch and the case folding.
        if (l == static_cast<locale_t>(0)) l = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        return l;
    }();
    return loc;
}

struct WideReader {
    const char* p;
    int len;
    int i = 0;
    // Multibyte shift state, carried from one character to the next.
    std::mbstate_t st{};
    // Skips blanks; false at the end of the field.
    bool more() {
        while (i < len && p[i] == ' ') ++i;
        return i < len;
    }
    wchar_t next() {
        wchar_t wc = 0;
        // mbrtowc decodes with the thread's current locale, which national_compare switches to the
        // user's locale before reading.
        size_t r = std::mbrtowc(&wc, p + i, static_cast<size_t>(len - i), &st);
        if (r == static_cast<size_t>(-1) || r == static_cast<size_t>(-2)) {
            // Not a character of the locale's encoding: the byte stands for itself.
            wc = static_cast<wchar_t>(static_cast<unsigned char>(p[i]));
            st = std::mbstate_t{};
            r = 1;
        } else if (r == 0) {
            // A decoded null character reports 0 bytes; counting it as one keeps the reader moving
            // forward.
            r = 1;
        }
        i += static_cast<int>(r);
        return wc;
    }
};

// Compares both whole fields again from their start, ignoring blanks and case: 0 equal, 1 when a
// sorts first, 2 when b does.
uint8_t national_compare(const char* a, int la, const char* b, int lb) {
    locale_t loc = national_locale();
    // uselocale changes only the calling thread's locale; the previous one is restored before
    // returning.
    locale_t old = loc != static_cast<locale_t>(0) ? uselocale(loc) : static_cast<locale_t>(0);
    WideReader ra{a, la};
    WideReader rb{b, lb};
    uint8_t result = 0;
    for (;;) {
        const bool ma = ra.more(), mb = rb.more();
        if (!ma || !mb) {
            // When one field runs out of non-blank characters, the one still holding characters is
            // the greater: "AB" against "A B C" gives 1.
            result = ma ? 2 : mb ? 1 : 0;
            break;
        }
        wint_t wa = static_cast<wint_t>(ra.next());
        wint_t wb = static_cast<wint_t>(rb.next());
        if (loc != static_cast<locale_t>(0)) {
            wa = towlower_l(wa, loc);
            wb = towlower_l(wb, loc);
        }
        if (wa != wb) {
            result = wa < wb ? 1 : 2;
            break;
        }
    }
    if (old != static_cast<locale_t>(0)) uselocale(old);
    return result;
}

}  // namespace

void util_move_bytes(const void* src, int64_t count, void* dst) {
    if (count <= 0 || src == nullptr || dst == nullptr) return;
    std::memmove(dst, src, static_cast<size_t>(count));
}

void util_move_trunc(const char* src, int16_t slen, char* dst, int16_t dlen) {
    // Moves the shorter of the two lengths; a negative length ends up moving nothing.
    const int n = slen < dlen ? slen : dlen;
    util_move_bytes(src, n, dst);
}

// The destination ends fully written, source bytes first and then blanks: "abc" into 5 bytes gives
// "abc  ".
void util_move_spfill(const char* src, int16_t slen, char* dst, int16_t dlen) {
    if (dst == nullptr || dlen <= 0) return;
    if (slen < 1 || src == nullptr) {
        std::memset(dst, ' ', static_cast<size_t>(dlen));
        return;
    }
    util_move_trunc(src, slen, dst, dlen);
    // When slen exceeds dlen only dlen bytes are copied and no padding follows.
    if (dlen > slen) std::memset(dst + slen, ' ', static_cast<size_t>(dlen - slen));
}

// Copies the non-blank characters in upper case, at most dlen of them, and returns how many
// non-blank characters the source holds, which can be more than were stored.
int16_t util_move_strip(const char* src, int16_t slen, char* dst, int16_t dlen) {
    if (src == nullptr || slen <= 0) return 0;
    // Without a destination the call only counts.
    if (dst == nullptr || dlen < 0) dlen = 0;
    if (dlen == 0 || !overlaps(src, static_cast<size_t>(slen), dst, static_cast<size_t>(dlen))) {
        int count = 0;
        for (int j = 0; j < slen; ++j) {
            if (src[j] == ' ') continue;
            if (count < dlen) dst[count] = upper(src[j]);
            ++count;
        }
        return static_cast<int16_t>(count);
    }
    // Overlapping fields. Output i comes from source column j(i) >= i and goes to
    // column i + delta of the source. Characters moving left (or staying) are
    // stored first, in ascending order; those moving right afterwards, in
    // descending order: no store ever lands on a character still to be read.
    const ptrdiff_t delta = static_cast<ptrdiff_t>(reinterpret_cast<uintptr_t>(dst) - reinterpret_cast<uintptr_t>(src));
    int count = 0;
    // j - i never shrinks from one output to the next, so the right movers form a prefix and every
    // output after the first left mover also moves left. Example: source "a b" with the
    // destination one byte further and dlen 2: 'a' moves right, 'b' stays; the first loop stores
    // 'B' at column 2, the backward loop 'A' at column 1.
    int right_movers = -1;  // outputs 0 .. right_movers-1 move right
    int right_end = 0;      // the source columns of the right movers lie below this
    int prev_j = -1;        // source column of the latest output stored so far
    for (int j = 0; j < slen; ++j) {
        if (src[j] == ' ') continue;
        if (count < dlen) {
            // The first output stored at or before its own source column ends the run of right
            // movers.
            if (right_movers < 0 && count + delta <= j) {
                right_movers = count;
                right_end = prev_j + 1;
            }
            if (right_movers >= 0) dst[count] = upper(src[j]);
            prev_j = j;
        }
        ++count;
    }
    // No stored output moved left, so the backward loop writes all min(count, dlen) stored
    // outputs.
    if (right_movers < 0) {  // every stored output moves right
        right_movers = count < dlen ? count : dlen;
        right_end = prev_j + 1;
    }
    int i = right_movers;
    // Walks the source backwards below right_end, storing the right movers from the last to the
    // first.
    for (int j = right_end - 1; j >= 0 && i > 0; --j) {
        if (src[j] == ' ') continue;
        --i;
        dst[i] = upper(src[j]);
    }
    return static_cast<int16_t>(count);
}

void util_fill(char* field, int16_t count, char ch) {
    if (field == nullptr || count <= 0) return;
    std::memset(field, static_cast<unsigned char>(ch), static_cast<size_t>(count));
}

uint8_t util_all_blanks(const char* field, int16_t len) {
    // An empty field counts as blank even when the pointer is null; a null field with a positive
    // length does not.
    if (len <= 0) return 1;
    if (field == nullptr) return 0;
    int i = 0;
    for (; i + 8 <= len; i += 8)
        if (load8(field + i) != kBlanks8) return 0;
    for (; i < len; ++i)
        if (field[i] != ' ') return 0;
    return 1;
}

// Byte comparison with the shorter field read as padded with blanks: "AB" equals "AB  " and is
// below "ABC". Returns 0 equal, 1 when a sorts first, 2 when b does; a null field or negative
// length counts as empty.
uint8_t util_comp_bytes(const char* a, int16_t la, const char* b, int16_t lb) {
    int na = (a == nullptr || la < 0) ? 0 : la;
    int nb = (b == nullptr || lb < 0) ? 0 : lb;
    const int common = na < nb ? na : nb;
    int i = 0;
    // One memcmp settles the common case of equal fields; when it finds a difference, the word
    // loop below starts again from byte 0 to locate it.
    if (common > 32 && std::memcmp(a, b, static_cast<size_t>(common)) == 0) i = common;  // the usual case
    for (; i + 8 <= common; i += 8) {
        const uint64_t x = load8(a + i) ^ load8(b + i);
        if (x != 0) {
            i += first_diff(x);
            // Bytes compare as signed, so bytes from 0x80 up sort below every ASCII byte.
            return static_cast<int8_t>(a[i]) >= static_cast<int8_t>(b[i]) ? 2 : 1;
        }
    }
    for (; i < common; ++i)
        if (a[i] != b[i]) return static_cast<int8_t>(a[i]) >= static_cast<int8_t>(b[i]) ? 2 : 1;
    // Any non-blank byte in the longer field's tail makes that field the greater, whatever that
    // byte is.
    if (na > common && !util_all_blanks(a + common, static_cast<int16_t>(na - common))) return 2;
    if (nb > common && !util_all_blanks(b + common, static_cast<int16_t>(nb - common))) return 1;
    return 0;
}

// Blanks are ignored anywhere and ASCII letters compare without case, so "A B" equals "ab"; the
// results read as in util_comp_bytes.
uint8_t util_comp_chars(const char* a, int16_t la, const char* b, int16_t lb) {
    int na = (a == nullptr || la < 0) ? 0 : la;
    int nb = (b == nullptr || lb < 0) ? 0 : lb;
    int i = 0, j = 0;
    // Byte-identical fields up to the shorter length: only the rest decides.
    const int common = na < nb ? na : nb;
    if (common > 0 && std::memcmp(a, b, static_cast<size_t>(common)) == 0) i = j = common;
    while (i < na && j < nb) {
        // Eight plain-ASCII bytes on each side that are equal once folded to
        // upper case: blanks sit at the same places, so both fields step alike.
        if (i + 8 <= na && j + 8 <= nb) {
            const uint64_t wa = load8(a + i), wb = load8(b + j);
            if (((wa | wb) & kHighBits8) == 0 && (wa == wb || fold_upper8(wa) == fold_upper8(wb))) {
                i += 8;
                j += 8;
                continue;
            }
        }
        auto ca = static_cast<unsigned char>(a[i]);
        auto cb = static_cast<unsigned char>(b[j]);
        if (ca == ' ') {
            ++i;
            continue;
        }
        if (cb == ' ') {
            ++j;
            continue;
        }
        // Any byte from 0x80 up hands the whole comparison to national_compare, which starts over
        // from the beginning of both fields.
        if (ca >= 0x80 || cb >= 0x80) return national_compare(a, na, b, nb);
        if (ca >= 'a' && ca <= 'z') ca -= 32;
        if (cb >= 'a' && cb <= 'z') cb -= 32;
        // Unlike util_comp_bytes, bytes compare unsigned here.
        if (ca != cb) return ca > cb ? 2 : 1;
        ++i;
        ++j;
    }
    // Leftovers on one side decide only if they hold a non-blank character.
    if (i < na && !util_all_blanks(a + i, static_cast<int16_t>(na - i))) return 2;
    if (j < nb && !util_all_blanks(b + j, static_cast<int16_t>(nb - j))) return 1;
    return 0;
}

// Moves the n 2-byte words at array by s words and zeroes the words left behind. With n = 4 and s
// = 1, [A B C D] becomes [0 A B C D], so the buffer must hold n + s words; with s = -1 the words
// land one word before array and the last of the four is zeroed.
void util_shift_words(void* array, int32_t n, int32_t s) {
    if (array == nullptr || n < 0) return;
    auto* w = static_cast<char*>(array);
    const int64_t bytes = static_cast<int64_t>(n) * 2;
    const int64_t shift = static_cast<int64_t>(s) * 2;
    if (bytes > 0 && s != 0) std::memmove(w + shift, w, static_cast<size_t>(bytes));
    if (s > 0) std::memset(w, 0, static_cast<size_t>(shift));
    else if (s < 0) std::memset(w + bytes + shift, 0, static_cast<size_t>(-shift));
}

// Removes, in place, leading and trailing characters that isspace accepts in the current C locale;
// a null pointer is ignored.
void util_trim_string(char* s) {
    if (s == nullptr) return;
    size_t lead = 0;
    while (s[lead] != '\0' && std::isspace(static_cast<unsigned char>(s[lead]))) ++lead;
    size_t len = std::strlen(s + lead);
    // The len + 1 bytes moved include the terminator.
    if (lead > 0) std::memmove(s, s + lead, len + 1);
    while (len > 0 && std::isspace(static_cast<unsigned char>(s[len - 1]))) s[--len] = '\0';
}

}  // namespace vq34

namespace {

// Start of the field at a 1-based position; null when it lies before the buffer.
template <class C>
C* field_at(C* buffer, int16_t position) {
    // Position 1 is the buffer's first byte; a null buffer or a position below 1 gives null.
    return (buffer == nullptr || position < 1) ? nullptr : buffer + (position - 1);
}

}  // namespace

// Exported forms (kept beside the helpers so that they compile into one call).
extern "C" {

// Several exported names come in long and short spellings that call the same helper with the same
// arguments.
VQ34_API void MOVEBYTES(const void* source, int16_t count, void* destination) {
    vq34::util_move_bytes(source, count, destination);
}

VQ34_API void MOVBYTES(const void* source, int16_t count, void* destination) {
    vq34::util_move_bytes(source, count, destination);
}

VQ34_API void MOVCHARS(const char* source, int16_t spos, int16_t count, char* destination, int16_t dpos) {
    vq34::util_move_bytes(field_at(source, spos), count, field_at(destination, dpos));
}

VQ34_API void MOVEWORDS(const void* source, int32_t count, void* destination) {
    // Word counts are doubled in 64 bits, so 2^30 words become 2^31 bytes without overflowing.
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
    vq34::util_move_trunc(field_at(source, spos), slen, field_at(destination, dpos), dlen);
}

VQ34_API void MOVESPFILL(const char* source, int16_t slen, char* destination, int16_t dlen) {
    vq34::util_move_spfill(source, slen, destination, dlen);
}

VQ34_API void MOVSPFIL(const char* source, int16_t spos, int16_t slen, char* destination, int16_t dpos,
                       int16_t dlen) {
    const char* src = field_at(source, spos);
    char* dst = field_at(destination, dpos);
    // A null source blank-fills the destination, while a non-null source at a position before the
    // buffer leaves the destination unchanged.
    if (source != nullptr && src == nullptr) return;  // position before the source buffer
    vq34::util_move_spfill(src, slen, dst, dlen);
}

VQ34_API void MOVESTRIP(const char* source, int16_t slen, char* destination, int16_t dlen, int16_t* count) {
    const int16_t n = vq34::util_move_strip(source, slen, destination, dlen);
    // count gets the number of non-blank source characters even when fewer fit.
    if (count != nullptr) *count = n;
}

VQ34_API void MOVSTRIP(const char* source, int16_t slen, char* destination, int16_t dlen, int16_t* count) {
    MOVESTRIP(source, slen, destination, dlen, count);
}

VQ34_API void FILLASCII(char* field, int16_t count, char ch) { vq34::util_fill(field, count, ch); }

VQ34_API void FILLASC(char* buffer, int16_t position, int16_t count, char ch) {
    vq34::util_fill(field_at(buffer, position), count, ch);
}

VQ34_API void FILLBUFF(char* buffer, int16_t first, int16_t last, char ch) {
    // first and last are inclusive: 3 to 5 fills three bytes starting at offset 2.
    const int count = last - first + 1;
    if (count < 1) return;
    vq34::util_fill(field_at(buffer, first), static_cast<int16_t>(count), ch);
}

VQ34_API void FILLSPAC(char* buffer, int16_t position, int16_t count) {
    vq34::util_fill(field_at(buffer, position), count, ' ');
}

VQ34_API void BLANKBUFF(char* field, int16_t count) { vq34::util_fill(field, count, ' '); }

VQ34_API void BLANKBUF(char* field, int16_t count) { vq34::util_fill(field, count, ' '); }

VQ34_API uint8_t ALLBLANKS(const char* field, int16_t length) { return vq34::util_all_blanks(field, length); }

VQ34_API uint8_t ALLBLANK(const char* buffer, int16_t position, int16_t length) {
    // A position before the buffer reports not blank whenever there is something to test.
    if (length > 0 && field_at(buffer, position) == nullptr) return 0;
    return vq34::util_all_blanks(field_at(buffer, position), length);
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
    // Both positions are 1-based; an invalid one makes that side empty, so it equals an other side
    // that is all blank.
    return vq34::util_comp_chars(field_at(a, apos), la, field_at(b, bpos), lb);
}

VQ34_API void SHIFTWORDS(void* array, int32_t n, int32_t s) { vq34::util_shift_words(array, n, s); }

VQ34_API void SHFTWRDS(void* array, int32_t n, int32_t s) { vq34::util_shift_words(array, n, s); }

}  // extern "C"
