// Wire coding of the records that many procedures share (internal): data
// types and the value-buffer rule, the value coders, the error block, the
// record-identifier pair, timestamps, the leading word, optional data and
// fast bulk arrays. Every coder is `bool_t xdr_X(XDR*, X*)`-shaped (or takes
// the extra context it needs) and serves encode, decode and XDR_FREE, on the
// library side and in velquor34d alike.
#pragma once

#include <rpc/types.h>
#include <rpc/xdr.h>

#include <cstddef>
#include <cstdint>

#include "velquor34_api.h"

namespace vq34 {

// ---- data types ----------------------------------------------------------------

struct DataTypeInfo {
    int16_t code;
    uint16_t words;  // size in the caller's memory, 16-bit words
    uint8_t align;   // start alignment in a value buffer: 2, 4 or alignof(void*)
};

// Rows of the fixed types -1..-24 (index -code - 1).
extern const DataTypeInfo kDataTypeRows[24];

// True for -24..-1 and 1..600.
inline bool datatype_valid(int16_t code) { return (code >= -24 && code <= -1) || (code >= 1 && code <= 600); }
// Size in words (0 for an invalid code).
inline int datatype_words(int16_t code) {
    if (code >= -24 && code <= -1) return kDataTypeRows[-code - 1].words;
    return code >= 1 && code <= 600 ? (code + 1) / 2 : 0;
}
// Start alignment in bytes (0 for an invalid code).
inline int datatype_align(int16_t code) {
    if (code >= -24 && code <= -1) return kDataTypeRows[-code - 1].align;
    return code >= 1 && code <= 600 ? 2 : 0;
}
// True for the variable-length text types -22, -23, -24.
inline bool datatype_is_vartext(int16_t code) { return code <= -22 && code >= -24; }
// Row of the fixed-type table (null for character types and invalid codes).
const DataTypeInfo* datatype_info(int16_t code);

// Where the parts of a fixed-type value sit in memory: the main item's kind
// ('s' short, 'l' long, 'f' float, 'd' double, 'p' record id and field tag,
// 't' a timestamp only, 0 for the text types) at offset 0, the two status
// words at w0 and w1 and the timestamp's first word at t (-1: none).
struct ValueLayout {
    char main;
    int w0, w1, t;
};
ValueLayout value_layout(int16_t code);

// The value-buffer rule: the address `pos` moved up to where a value of
// `code` starts.
inline unsigned char* value_align(unsigned char* pos, int16_t code) {
    uintptr_t a = uintptr_t(datatype_align(code));
    if (a <= 2) return pos;
    uintptr_t p = reinterpret_cast<uintptr_t>(pos);
    return pos + ((a - p % a) % a);
}

// Walks a value buffer: calls f(index, code, value_address) for each of the
// `count` types. False (and the walk stops) at the first invalid code or
// when f returns false.
template <class F>
bool value_walk(void* buf, const int16_t* types, int count, F&& f) {
    unsigned char* pos = static_cast<unsigned char*>(buf);
    for (int i = 0; i < count; ++i) {
        int16_t t = types[i];
        if (!datatype_valid(t)) return false;
        pos = value_align(pos, t);
        if (!f(i, t, static_cast<void*>(pos))) return false;
        pos += size_t(datatype_words(t)) * 2;
    }
    return true;
}

// Bytes a value buffer of these types needs when it starts at an address
// aligned to `start_align` (-1 for an invalid code).
long value_buffer_bytes(const int16_t* types, int count, size_t start_align = alignof(void*));

// The size word of the old value procedures: 0; per type add its words and
// round the total up to a multiple of 4; finally add 32. -1 for an invalid code.
int32_t value_size_word(const int16_t* types, int count);

// Puts `index` into (or, index 0, strips the index from) every record
// identifier above 0 held in values of types -1 and -2.
void values_set_server_index(void* buf, const int16_t* types, int count, int16_t index);

// ---- primitives and small records ------------------------------------------------

// Leading word of argument records: sent as 0; decoding fails when the low
// 8 bits of the decoded word are not 0.
bool_t xdr_lead(XDR* x, int32_t* w);

// Error block: short code, long arg1, long arg2.
bool_t xdr_errblock(XDR* x, ERRBLOCK* e);

// Record-identifier pair (data type -2): the identifier's bits 21..30 are
// cleared on decode.
struct RecidPair {
    int32_t recid;
    int32_t tag;
};
bool_t xdr_recid_pair(XDR* x, RecidPair* p);
// n pairs in a row (no count on the wire), by the bulk fast path.
bool_t xdr_recid_pairs(XDR* x, RecidPair* p, u_int n);
// A record identifier whose server index is cleared on decode.
bool_t xdr_recid_stripped(XDR* x, int32_t* id);

// XTS and XUST: two 4-byte words each.
bool_t xdr_time_words(XDR* x, int32_t* two_words);

// Optional data held inline (no allocation): a flag word, 1 present or 0
// absent (anything else fails to decode), then the item when present.
template <class T>
struct Opt {
    int32_t present = 0;
    T value{};
    void set(const T& v) {
        present = 1;
        value = v;
    }
};
bool_t xdr_opt(XDR* x, int32_t* present, void* value, xdrproc_t coder);
template <class T>
inline bool_t xdr_opt_t(XDR* x, Opt<T>* o, bool_t (*coder)(XDR*, T*)) {
    return xdr_opt(x, &o->present, &o->value, reinterpret_cast<xdrproc_t>(coder));
}
bool_t xdr_opt_long(XDR* x, Opt<int32_t>* o);
bool_t xdr_opt_short(XDR* x, Opt<int16_t>* o);
bool_t xdr_opt_errblock(XDR* x, Opt<ERRBLOCK>* o);

// ---- bulk arrays ------------------------------------------------------------------
// Fixed vectors of n elements (no count on the wire) with a fast path that
// copies and byte-swaps straight from the stream buffer when it allows, else
// element by element. Shorts and chars take 4 wire bytes each.
bool_t xdr_doubles(XDR* x, double* v, u_int n);
bool_t xdr_floats(XDR* x, float* v, u_int n);
bool_t xdr_longs(XDR* x, int32_t* v, u_int n);
bool_t xdr_shorts(XDR* x, int16_t* v, u_int n);
bool_t xdr_chars(XDR* x, char* v, u_int n);

// Counted array owned by its record: 4-byte count then the elements;
// allocated (malloc) on decode with at most `max` elements, freed in XDR_FREE
// mode. `elem_coder` is one of the bulk coders above.
template <class T>
struct Counted {
    T* ptr = nullptr;
    u_int count = 0;
};
bool_t xdr_counted_raw(XDR* x, void** ptr, u_int* count, u_int max, size_t elem_size,
                       bool_t (*bulk)(XDR*, void*, u_int));
inline bool_t xdr_counted_doubles(XDR* x, Counted<double>* c, u_int max) {
    return xdr_counted_raw(x, reinterpret_cast<void**>(&c->ptr), &c->count, max, sizeof(double),
                           reinterpret_cast<bool_t (*)(XDR*, void*, u_int)>(&xdr_doubles));
}
inline bool_t xdr_counted_longs(XDR* x, Counted<int32_t>* c, u_int max) {
    return xdr_counted_raw(x, reinterpret_cast<void**>(&c->ptr), &c->count, max, sizeof(int32_t),
                           reinterpret_cast<bool_t (*)(XDR*, void*, u_int)>(&xdr_longs));
}
inline bool_t xdr_counted_shorts(XDR* x, Counted<int16_t>* c, u_int max) {
    return xdr_counted_raw(x, reinterpret_cast<void**>(&c->ptr), &c->count, max, sizeof(int16_t),
                           reinterpret_cast<bool_t (*)(XDR*, void*, u_int)>(&xdr_shorts));
}

// ---- values -------------------------------------------------------------------------

// What decoding does with the text of a variable-length value (-22..-24).
enum class TextMode {
    // The caller's buffer: `text` and `length` (its size) were set before
    // the call; a text longer than the buffer, or a null buffer, fails.
    IntoCaller,
    // Allocated (malloc, count + 1 bytes, NUL added) when `text` is null;
    // the XDR_FREE pass frees it (velquor34d's decoded requests).
    Allocate,
};

// One value of `type` at `value` (no alignment). Encode, decode, and in
// XDR_FREE mode frees an allocated text (TextMode::Allocate only).
bool_t xdr_value(XDR* x, int16_t type, void* value, TextMode mode = TextMode::IntoCaller);

// The values of a value buffer, one per entry of `types` (no count on the
// wire), placed by the value-buffer rule. In XDR_FREE mode it walks the
// buffer only for TextMode::Allocate (to free the texts it allocated).
bool_t xdr_value_list(XDR* x, void* buf, const int16_t* types, int count, TextMode mode = TextMode::IntoCaller);

// Largest character count that a decoder accepts for a variable-length text.
constexpr u_int kMaxVarText = 32767;

}  // namespace vq34
