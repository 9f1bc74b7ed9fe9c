// Wire coding of the shared records.
#include "proto/wire.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace vq34 {
namespace {

// ---- data-type table -------------------------------------------------------------

// Member kinds of a fixed-type value, in memory and wire order.
enum : uint8_t { S16, I32, F32, F64, RID /* record id, index cleared on decode */, END };

// One step of a value's member program: the kind of item and its byte offset from the value's
// start; uint8_t offsets keep every value under 256 bytes.
struct Member {
    uint8_t kind;
    uint8_t offset;
};

// members holds up to ten members plus the END mark; the unlisted entries are zero-filled, which
// reads as kind S16, so each row must list END explicitly before them.
struct TypeRow {
    DataTypeInfo info;
    Member members[11];
};

// The variable-length text values start with a char pointer, so they take pointer alignment, and
// their sizes are counted in 16-bit words, hence sizeof / 2.
constexpr uint8_t kPtrAlign = uint8_t(alignof(void*));
constexpr uint16_t kVarWords = uint16_t(sizeof(DA_VARTEXT) / 2);
constexpr uint16_t kVarTimeWords = uint16_t(sizeof(DA_VARTEXT_TIME) / 2);

// Index = -code - 1. The variable-length text types (-22..-24) have no member
// program: they are coded by code_vartext.
constexpr TypeRow kTypes[] = {
    {{-1, 2, 4}, {{I32, 0}, {END, 0}}},
    {{-2, 4, 4}, {{RID, 0}, {I32, 4}, {END, 0}}},
    {{-3, 1, 2}, {{S16, 0}, {END, 0}}},
    {{-4, 2, 4}, {{I32, 0}, {END, 0}}},
    {{-5, 2, 4}, {{F32, 0}, {END, 0}}},
    {{-6, 4, 4}, {{F64, 0}, {END, 0}}},
    {{-7, 2, 4}, {{I32, 0}, {END, 0}}},
    {{-8, 4, 4}, {{I32, 0}, {I32, 4}, {END, 0}}},
    {{-9, 3, 2}, {{S16, 0}, {S16, 2}, {S16, 4}, {END, 0}}},
    {{-10, 4, 4}, {{I32, 0}, {S16, 4}, {S16, 6}, {END, 0}}},
    {{-11, 4, 4}, {{F32, 0}, {S16, 4}, {S16, 6}, {END, 0}}},
    {{-12, 8, 4}, {{F64, 0}, {S16, 8}, {S16, 10}, {END, 0}}},
    {{-13, 8, 2}, {{S16, 0}, {S16, 2}, {S16, 4}, {I32, 8}, {I32, 12}, {END, 0}}},
    {{-14, 8, 4}, {{I32, 0}, {S16, 4}, {S16, 6}, {I32, 8}, {I32, 12}, {END, 0}}},
    {{-15, 8, 4}, {{F32, 0}, {S16, 4}, {S16, 6}, {I32, 8}, {I32, 12}, {END, 0}}},
    {{-16, 12, 4}, {{F64, 0}, {S16, 8}, {S16, 10}, {I32, 12}, {I32, 16}, {END, 0}}},
    {{-17, 4, 4}, {{I32, 0}, {I32, 4}, {END, 0}}},
    {{-18, 8, 2}, {{S16, 0}, {S16, 2}, {S16, 4}, {S16, 6}, {I32, 8}, {I32, 12}, {END, 0}}},
    {{-19, 8, 4}, {{I32, 0}, {S16, 4}, {S16, 6}, {I32, 8}, {I32, 12}, {END, 0}}},
    {{-20, 8, 4}, {{F32, 0}, {S16, 4}, {S16, 6}, {I32, 8}, {I32, 12}, {END, 0}}},
    {{-21, 12, 4}, {{F64, 0}, {S16, 8}, {S16, 10}, {I32, 12}, {I32, 16}, {S16, 20}, {S16, 22}, {END, 0}}},
    {{-22, kVarWords, kPtrAlign}, {{END, 0}}},
    {{-23, kVarTimeWords, kPtrAlign}, {{END, 0}}},
    {{-24, kVarTimeWords, kPtrAlign}, {{END, 0}}},
};
// kDataTypeRows below copies exactly 24 rows, so a row added here must also be added there.
static_assert(std::size(kTypes) == 24);

// Evaluated at compile time: each row must sit at index -code - 1, and each member's offset plus
// its size (2 for S16, 8 for F64, else 4) must fit in words * 2 bytes; for -16 the last I32 at 16
// ends at 20, within its 24 bytes.
constexpr bool table_consistent() {
    for (size_t i = 0; i < std::size(kTypes); ++i) {
        if (kTypes[i].info.code != -int(i) - 1) return false;
        for (const Member& m : kTypes[i].members) {
            if (m.kind == END) break;
            int size = m.kind == S16 ? 2 : m.kind == F64 ? 8 : 4;
            if (m.offset + size > kTypes[i].info.words * 2) return false;
        }
    }
    return true;
}
static_assert(table_consistent(), "every member lies inside its value");
// DA_DT_CHAR_MIN and DA_DT_CHAR_MAX must stay 1 and 600, the range that datatype_valid,
// datatype_words and datatype_align in wire.h test for character types.
static_assert(DA_DT_CHAR_MIN == 1 && DA_DT_CHAR_MAX == 600, "character types as datatype_valid knows them");

}  // namespace

// The info parts of kTypes, in the same index order, exported so that the inline datatype_words
// and datatype_align in wire.h can read sizes and alignments without the member programs.
const DataTypeInfo kDataTypeRows[24] = {
#define VQ34_ROW(i) kTypes[i].info
    VQ34_ROW(0),  VQ34_ROW(1),  VQ34_ROW(2),  VQ34_ROW(3),  VQ34_ROW(4),  VQ34_ROW(5),  VQ34_ROW(6),  VQ34_ROW(7),
    VQ34_ROW(8),  VQ34_ROW(9),  VQ34_ROW(10), VQ34_ROW(11), VQ34_ROW(12), VQ34_ROW(13), VQ34_ROW(14), VQ34_ROW(15),
    VQ34_ROW(16), VQ34_ROW(17), VQ34_ROW(18), VQ34_ROW(19), VQ34_ROW(20), VQ34_ROW(21), VQ34_ROW(22), VQ34_ROW(23),
#undef VQ34_ROW
};

namespace {

// ---- fast bulk coding ------------------------------------------------------------

constexpr u_int kChunk = 512;

// memcpy reads the 4 bytes without needing an aligned address, and the swap turns them between
// wire order and host order.
inline uint32_t load_be32(const unsigned char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return __builtin_bswap32(v);
}
inline void store_be32(unsigned char* p, uint32_t v) {
    v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}

// Codes n elements of 4 or 8 wire bytes: get(i) -> wire image, put(i, image).
template <size_t WireBytes, class Enc, class Dec, class Slow>
bool_t bulk(XDR* x, u_int n, Enc enc, Dec dec, Slow slow) {
    // Nothing is allocated by the bulk coders, so the free pass has nothing to do; n = 0 skips the
    // loop and succeeds.
    if (x->x_op == XDR_FREE) return TRUE;
    for (u_int base = 0; base < n; base += kChunk) {
        u_int m = std::min(kChunk, n - base);
        // Asks the stream for a direct pointer to m elements at a time, up to 512, so one long
        // array can mix fast chunks and element-by-element chunks.
        auto* p = reinterpret_cast<unsigned char*>(xdr_inline(x, int(m * WireBytes)));
        if (p != nullptr) {
            if (x->x_op == XDR_ENCODE) {
                for (u_int i = 0; i < m; ++i) enc(base + i, p + i * WireBytes);
            } else {
                for (u_int i = 0; i < m; ++i) dec(base + i, p + i * WireBytes);
            }
        } else {
            // The stream could not give a contiguous buffer for this chunk, so each element goes
            // through the ordinary XDR coder, and the first failure fails the whole array.
            for (u_int i = 0; i < m; ++i)
                if (!slow(base + i)) return FALSE;
        }
    }
    return TRUE;
}

// ---- values ----------------------------------------------------------------------------

bool_t code_member(XDR* x, uint8_t kind, unsigned char* p) {
    // Values in a value buffer may be only 2-byte aligned, so each item is copied through a local
    // with memcpy instead of being read in place.
    switch (kind) {
    case S16: {
        int16_t v;
        std::memcpy(&v, p, 2);
        if (!xdr_int16_t(x, &v)) return FALSE;
        std::memcpy(p, &v, 2);
        return TRUE;
    }
    case I32:
    case RID: {
        int32_t v;
        std::memcpy(&v, p, 4);
        if (!xdr_int32_t(x, &v)) return FALSE;
        // Only positive record identifiers lose bits 21..30 on decode (mask 0x801FFFFF); negative
        // ones and encoded ones pass unchanged.
        if (kind == RID && x->x_op == XDR_DECODE && v > 0) v = int32_t(uint32_t(v) & 0x801FFFFFu);
        std::memcpy(p, &v, 4);
        return TRUE;
    }
    case F32: {
        float v;
        std::memcpy(&v, p, 4);
        if (!xdr_float(x, &v)) return FALSE;
        std::memcpy(p, &v, 4);
        return TRUE;
    }
    case F64: {
        double v;
        std::memcpy(&v, p, 8);
        if (!xdr_double(x, &v)) return FALSE;
        std::memcpy(p, &v, 8);
        return TRUE;
    }
    // END and any unknown kind fail, so a caller must stop at END before coding.
    default:
        return FALSE;
    }
}

// Variable-length text value: short length, short x3, [time], then the text
// as a counted array of chars whose count may not exceed the length.
bool_t code_vartext(XDR* x, int16_t type, unsigned char* p, TextMode mode) {
    // Memory layout: the text pointer at 0, then at sizeof(char*) the short length, three shorts
    // at +2, +4, +6, and for the timed types two longs at +8 and +12.
    char* text;
    int16_t length;
    std::memcpy(&text, p, sizeof text);
    std::memcpy(&length, p + sizeof(char*), 2);
    // Only TextMode::Allocate owns the text, and the pointer is cleared after freeing so a second
    // free pass does nothing.
    if (x->x_op == XDR_FREE) {
        if (mode == TextMode::Allocate && text != nullptr) {
            std::free(text);
            text = nullptr;
            std::memcpy(p, &text, sizeof text);
        }
        return TRUE;
    }
    // Decoding overwrites length with the sender's value, so the caller's buffer size must be
    // saved first.
    int16_t capacity = length;  // before a decode: the caller's buffer size
    if (!xdr_int16_t(x, &length)) return FALSE;
    for (int i = 0; i < 3; ++i)
        if (!code_member(x, S16, p + sizeof(char*) + 2 + 2 * i)) return FALSE;
    if (type != DA_DT_VARTEXT) {
        if (!code_member(x, I32, p + sizeof(char*) + 8) || !code_member(x, I32, p + sizeof(char*) + 12))
            return FALSE;
    }
    if (x->x_op == XDR_ENCODE) {
        // A negative length is sent as zero characters; a positive length with no text fails
        // rather than sending from a null pointer.
        u_int count = length > 0 ? u_int(length) : 0;
        if (count > 0 && text == nullptr) return FALSE;
        return xdr_u_int(x, &count) && xdr_chars(x, text, count);
    }
    u_int count = 0;
    if (!xdr_u_int(x, &count)) return FALSE;
    // The count must stay within kMaxVarText and within the decoded length (a negative length
    // allows only 0).
    if (count > kMaxVarText || int(count) > std::max<int>(length, 0)) return FALSE;
    if (mode == TextMode::IntoCaller) {
        if (count > 0 && (text == nullptr || int(count) > capacity)) return FALSE;
    } else if (text == nullptr) {
        // count + 1 bytes so the decoded text is NUL-terminated; for a count of 0 this is a
        // one-byte empty string.
        text = static_cast<char*>(std::malloc(count + 1));
        if (text == nullptr) return FALSE;
        text[count] = '\0';
        std::memcpy(p, &text, sizeof text);
    } else if (int(count) > capacity) {
        return FALSE;
    }
    // After decode, the stored length is the character count actually received: a wire length of
    // 10 with a count of 4 leaves length 4.
    int16_t got = int16_t(count);
    std::memcpy(p + sizeof(char*), &got, 2);
    return xdr_chars(x, text, count);
}

}  // namespace

// ---- data types ----------------------------------------------------------------------

ValueLayout value_layout(int16_t code) {
    // main 0 and all offsets -1 is the answer for the text types and invalid codes.
    ValueLayout l{0, -1, -1, -1};
    if (code < -21 || code > -1) return l;
    if (code == DA_DT_XTS || code == DA_DT_XUST) return ValueLayout{'t', -1, -1, 0};
    const Member* m = kTypes[-code - 1].members;
    switch (m[0].kind) {
    case S16: l.main = 's'; break;
    case I32: l.main = 'l'; break;
    case F32: l.main = 'f'; break;
    case F64: l.main = 'd'; break;
    case RID: l.main = 'p'; return l;
    default: return l;
    }
    // The first two S16 members after the main item become w0 and w1, and the first I32 after w1
    // becomes t. For -14 (I32 at 0, S16 at 4 and 6, I32 at 8) this gives 'l', 4, 6, 8; for -18 the
    // third short at 6 is skipped and t is 8.
    for (int i = 1; m[i].kind != END; ++i) {
        if (m[i].kind == S16 && l.w0 < 0) l.w0 = m[i].offset;
        else if (m[i].kind == S16 && l.w1 < 0) l.w1 = m[i].offset;
        else if (m[i].kind == I32 && l.t < 0 && l.w1 >= 0) l.t = m[i].offset;
    }
    return l;
}


const DataTypeInfo* datatype_info(int16_t code) {
    return code >= -24 && code <= -1 ? &kTypes[-code - 1].info : nullptr;
}



// Sums sizes in bytes after padding each value to its alignment; for types -3 then -6, pos goes 0,
// +2 = 2, aligned to 4, +8 = 12.
long value_buffer_bytes(const int16_t* types, int count, size_t start_align) {
    // Walk offsets from a start aligned to start_align (a power of two >= 2).
    uintptr_t pos = 0;
    for (int i = 0; i < count; ++i) {
        if (!datatype_valid(types[i])) return -1;
        uintptr_t a = uintptr_t(datatype_align(types[i]));
        // A start aligned only to 4 cannot promise an 8-aligned member, so the estimate pads to
        // start_align at most.
        if (a > start_align) a = start_align;  // cannot align better than the start
        pos = (pos + a - 1) / a * a;
        pos += uintptr_t(datatype_words(types[i])) * 2;
    }
    return long(pos);
}

// Counts in 16-bit words, not bytes: for -3 then -6, total goes 1, rounded to 4, plus 4 = 8, and
// the result is 8 + 32 = 40.
int32_t value_size_word(const int16_t* types, int count) {
    int32_t total = 0;
    for (int i = 0; i < count; ++i) {
        if (!datatype_valid(types[i])) return -1;
        total += datatype_words(types[i]);
        total = (total + 3) / 4 * 4;
    }
    return total + 32;
}

void values_set_server_index(void* buf, const int16_t* types, int count, int16_t index) {
    bool any = false;
    // The scan stops at the first record-identifier type; a list without any is left untouched and
    // never walked.
    for (int i = 0; i < count && !any; ++i) any = types[i] == DA_DT_RECID || types[i] == DA_DT_RECID_FT;
    if (!any) return;  // no record identifier to set
    value_walk(buf, types, count, [index](int, int16_t t, void* v) {
        if (t == DA_DT_RECID || t == DA_DT_RECID_FT) {
            int32_t id;
            std::memcpy(&id, v, 4);
            if (id > 0) {
                // Only the DA_SERVER_INDEX_MASK bits of the identifier (the first 4 bytes of the
                // value) change: they are cleared and the index, shifted by DA_SERVER_INDEX_SHIFT
                // and masked, is put in, so index 0 just strips them.
                id = int32_t((uint32_t(id) & ~uint32_t(DA_SERVER_INDEX_MASK)) |
                             ((uint32_t(uint16_t(index)) << DA_SERVER_INDEX_SHIFT) & uint32_t(DA_SERVER_INDEX_MASK)));
                std::memcpy(v, &id, 4);
            }
        }
        return true;
    });
}

// ---- primitives and small records --------------------------------------------------

bool_t xdr_lead(XDR* x, int32_t* w) {
    if (x->x_op == XDR_FREE) return TRUE;
    // Encoding always sends 0 and also writes 0 into the caller's word.
    if (x->x_op == XDR_ENCODE) *w = 0;
    if (!xdr_int32_t(x, w)) return FALSE;
    return x->x_op != XDR_DECODE || (*w & 0xFF) == 0;
}

bool_t xdr_errblock(XDR* x, ERRBLOCK* e) {
    if (x->x_op == XDR_FREE) return TRUE;
    return xdr_int16_t(x, &e->code) && xdr_int32_t(x, &e->arg1) && xdr_int32_t(x, &e->arg2);
}

bool_t xdr_recid_stripped(XDR* x, int32_t* id) {
    if (x->x_op == XDR_FREE) return TRUE;
    if (!xdr_int32_t(x, id)) return FALSE;
    // Negative identifiers are no record numbers: they carry no server index.
    if (x->x_op == XDR_DECODE && *id > 0) *id = int32_t(uint32_t(*id) & 0x801FFFFFu);
    return TRUE;
}

bool_t xdr_recid_pair(XDR* x, RecidPair* p) {
    if (x->x_op == XDR_FREE) return TRUE;
    return xdr_recid_stripped(x, &p->recid) && xdr_int32_t(x, &p->tag);
}

bool_t xdr_time_words(XDR* x, int32_t* w) {
    if (x->x_op == XDR_FREE) return TRUE;
    return xdr_int32_t(x, &w[0]) && xdr_int32_t(x, &w[1]);
}

bool_t xdr_opt(XDR* x, int32_t* present, void* value, xdrproc_t coder) {
    // Only a present item is handed to its coder in the free pass, since an absent one holds
    // nothing.
    if (x->x_op == XDR_FREE) return *present ? (*coder)(x, value) : TRUE;
    // Any nonzero present is sent as 1; on decode only 0 or 1 is accepted and stored.
    u_int flag = *present ? 1 : 0;
    if (!xdr_u_int(x, &flag)) return FALSE;
    if (x->x_op == XDR_DECODE) {
        if (flag > 1) return FALSE;
        *present = int32_t(flag);
    }
    return flag ? (*coder)(x, value) : TRUE;
}

bool_t xdr_opt_long(XDR* x, Opt<int32_t>* o) { return xdr_opt_t<int32_t>(x, o, xdr_int32_t); }
bool_t xdr_opt_short(XDR* x, Opt<int16_t>* o) { return xdr_opt_t<int16_t>(x, o, xdr_int16_t); }
bool_t xdr_opt_errblock(XDR* x, Opt<ERRBLOCK>* o) { return xdr_opt_t<ERRBLOCK>(x, o, xdr_errblock); }

// ---- bulk arrays -------------------------------------------------------------------------

bool_t xdr_doubles(XDR* x, double* v, u_int n) {
    return bulk<8>(
        x, n,
        [v](u_int i, unsigned char* p) {
            uint64_t b;
            std::memcpy(&b, &v[i], 8);
            // Doubles take 8 wire bytes, swapped as one 64-bit word.
            b = __builtin_bswap64(b);
            std::memcpy(p, &b, 8);
        },
        [v](u_int i, const unsigned char* p) {
            uint64_t b;
            std::memcpy(&b, p, 8);
            b = __builtin_bswap64(b);
            std::memcpy(&v[i], &b, 8);
        },
        [x, v](u_int i) { return xdr_double(x, &v[i]); });
}

bool_t xdr_floats(XDR* x, float* v, u_int n) {
    return bulk<4>(
        x, n,
        [v](u_int i, unsigned char* p) {
            uint32_t b;
            std::memcpy(&b, &v[i], 4);
            store_be32(p, b);
        },
        [v](u_int i, const unsigned char* p) {
            uint32_t b = load_be32(p);
            std::memcpy(&v[i], &b, 4);
        },
        [x, v](u_int i) { return xdr_float(x, &v[i]); });
}

bool_t xdr_longs(XDR* x, int32_t* v, u_int n) {
    return bulk<4>(
        x, n, [v](u_int i, unsigned char* p) { store_be32(p, uint32_t(v[i])); },
        [v](u_int i, const unsigned char* p) { v[i] = int32_t(load_be32(p)); },
        [x, v](u_int i) { return xdr_int32_t(x, &v[i]); });
}

bool_t xdr_shorts(XDR* x, int16_t* v, u_int n) {
    // Each short travels sign-extended in a 4-byte unit; decoding keeps only the low 16 bits of
    // the word.
    return bulk<4>(
        x, n, [v](u_int i, unsigned char* p) { store_be32(p, uint32_t(int32_t(v[i]))); },
        [v](u_int i, const unsigned char* p) { v[i] = int16_t(load_be32(p)); },
        [x, v](u_int i) { return xdr_int16_t(x, &v[i]); });
}

bool_t xdr_chars(XDR* x, char* v, u_int n) {
    // A char likewise takes a whole 4-byte unit on the wire, as xdr_char codes it.
    return bulk<4>(
        x, n, [v](u_int i, unsigned char* p) { store_be32(p, uint32_t(int32_t(v[i]))); },
        [v](u_int i, const unsigned char* p) { v[i] = char(load_be32(p)); },
        [x, v](u_int i) { return xdr_char(x, &v[i]); });
}

bool_t xdr_recid_pairs(XDR* x, RecidPair* v, u_int n) {
    return bulk<8>(
        x, n,
        [v](u_int i, unsigned char* p) {
            store_be32(p, uint32_t(v[i].recid));
            store_be32(p + 4, uint32_t(v[i].tag));
        },
        [v](u_int i, const unsigned char* p) {
            // Mirrors xdr_recid_stripped so that the fast path and the element path decode pairs
            // alike.
            int32_t id = int32_t(load_be32(p));
            // Negative identifiers are no record numbers: they carry no server index.
            v[i].recid = id > 0 ? int32_t(uint32_t(id) & 0x801FFFFFu) : id;
            v[i].tag = int32_t(load_be32(p + 4));
        },
        [x, v](u_int i) { return xdr_recid_pair(x, &v[i]); });
}

bool_t xdr_counted_raw(XDR* x, void** ptr, u_int* count, u_int max, size_t elem_size,
                       bool_t (*bulk_coder)(XDR*, void*, u_int)) {
    // The free pass frees the array and resets it to empty, so freeing twice is harmless.
    if (x->x_op == XDR_FREE) {
        std::free(*ptr);
        *ptr = nullptr;
        *count = 0;
        return TRUE;
    }
    if (!xdr_u_int(x, count)) return FALSE;
    if (x->x_op == XDR_DECODE) {
        if (*count > max) return FALSE;
        // A count of 0 succeeds without allocating and leaves *ptr as it was.
        if (*count == 0) return TRUE;
        // A pointer already set is reused as it is; the caller must have made it hold *count
        // elements. A new array is calloc'd, so it starts zeroed.
        if (*ptr == nullptr) {
            *ptr = std::calloc(*count, elem_size);
            if (*ptr == nullptr) return FALSE;
        }
    }
    // On encode a positive count with no array fails instead of reading from null.
    if (*count > 0 && *ptr == nullptr) return FALSE;
    return bulk_coder(x, *ptr, *count);
}

// ---- values --------------------------------------------------------------------------------

bool_t xdr_value(XDR* x, int16_t type, void* value, TextMode mode) {
    auto* p = static_cast<unsigned char*>(value);
    if (type >= DA_DT_CHAR_MIN && type <= DA_DT_CHAR_MAX) {
        // For types 1..600 the code itself is the number of characters, each coded in its own
        // 4-byte unit; they own no memory, so the free pass does nothing.
        return x->x_op == XDR_FREE ? TRUE : xdr_chars(x, reinterpret_cast<char*>(p), u_int(type));
    }
    if (type < -24 || type > -1) return FALSE;
    if (datatype_is_vartext(type)) return code_vartext(x, type, p, mode);
    if (x->x_op == XDR_FREE) return TRUE;
    // A fixed-type value is coded by running its row's member program up to END; the texts
    // (-22..-24) have been handled above.
    for (const Member& m : kTypes[-type - 1].members) {
        if (m.kind == END) break;
        if (!code_member(x, m.kind, p + m.offset)) return FALSE;
    }
    return TRUE;
}

namespace {

// Fixed types of one plain member: consecutive values of one of them lie
// contiguous in a value buffer (their size is a multiple of their alignment)
// and are coded as a run by the bulk fast path. -1 for the other types.
int plain_kind(int16_t t) {
    // Only these types hold exactly one plain item, so a run of equal codes can be coded as one
    // flat array.
    switch (t) {
    case DA_DT_INT16: return S16;
    case DA_DT_RECID: case DA_DT_INT32: case DA_DT_INT32B: return I32;
    case DA_DT_FLOAT: return F32;
    case DA_DT_DOUBLE: return F64;
    default: return -1;
    }
}

bool_t code_run(XDR* x, int kind, unsigned char* v, u_int n) {
    switch (kind) {
    case S16:
        return bulk<4>(
            x, n,
            [v](u_int i, unsigned char* p) {
                int16_t s;
                std::memcpy(&s, v + 2 * i, 2);
                store_be32(p, uint32_t(int32_t(s)));
            },
            [v](u_int i, const unsigned char* p) {
                const int16_t s = int16_t(load_be32(p));
                std::memcpy(v + 2 * i, &s, 2);
            },
            [x, v](u_int i) { return code_member(x, S16, v + 2 * i); });
    // Longs and floats share one path: 4 bytes copied as a bit pattern and swapped, with
    // code_member as the fallback for each element.
    case I32:
    case F32:
        // A float's wire image is its bit pattern, as a long's is.
        return bulk<4>(
            x, n,
            [v](u_int i, unsigned char* p) {
                uint32_t b;
                std::memcpy(&b, v + 4 * i, 4);
                store_be32(p, b);
            },
            [v](u_int i, const unsigned char* p) {
                const uint32_t b = load_be32(p);
                std::memcpy(v + 4 * i, &b, 4);
            },
            [x, v, kind](u_int i) { return code_member(x, uint8_t(kind), v + 4 * i); });
    case F64:
        return bulk<8>(
            x, n,
            [v](u_int i, unsigned char* p) {
                uint64_t b;
                std::memcpy(&b, v + 8 * i, 8);
                b = __builtin_bswap64(b);
                std::memcpy(p, &b, 8);
            },
            [v](u_int i, const unsigned char* p) {
                uint64_t b;
                std::memcpy(&b, p, 8);
                b = __builtin_bswap64(b);
                std::memcpy(v + 8 * i, &b, 8);
            },
            [x, v](u_int i) { return code_member(x, F64, v + 8 * i); });
    default:
        return FALSE;
    }
}

}  // namespace

bool_t xdr_value_list(XDR* x, void* buf, const int16_t* types, int count, TextMode mode) {
    if (count <= 0) return TRUE;
    // A null buffer or type list fails for encode and decode but is nothing to free.
    if (buf == nullptr || types == nullptr) return x->x_op == XDR_FREE;
    if (x->x_op == XDR_FREE) {
        // Only allocated texts own memory, so other modes skip the walk entirely.
        if (mode != TextMode::Allocate) return TRUE;
        return value_walk(buf, types, count,
                          [x, mode](int, int16_t t, void* v) { return xdr_value(x, t, v, mode) == TRUE; })
                   ? TRUE
                   : FALSE;
    }
    auto* pos = static_cast<unsigned char*>(buf);
    for (int i = 0; i < count;) {
        const int16_t t = types[i];
        if (!datatype_valid(t)) return FALSE;
        // Each value starts at its aligned address; a run of one plain type needs this only once,
        // since its size is a multiple of its alignment.
        pos = value_align(pos, t);
        const size_t size = size_t(datatype_words(t)) * 2;
        const int kind = plain_kind(t);
        if (kind >= 0) {
            int j = i + 1;
            while (j < count && types[j] == t) ++j;
            if (!code_run(x, kind, pos, u_int(j - i))) return FALSE;
            pos += size * size_t(j - i);
            i = j;
            continue;
        }
        // Other types (character, multi-member and text values) are coded one by one, with mode
        // deciding how a text is placed.
        if (!xdr_value(x, t, pos, mode)) return FALSE;
        pos += size;
        ++i;
    }
    return TRUE;
}

}  // namespace vq34
