// Values of the data types in value buffers and on the wire (internal): sizes,
// the buffer walk, and the value coders used by the data family's records.
#pragma once

#include <rpc/types.h>
#include <rpc/xdr.h>

#include <cstddef>
#include <cstdint>

namespace vq34 {

// Layout of the variable-text types -22, -23, -24 in memory (64-bit): the
// text pointer, its 16-bit length (capacity on the way in, characters
// received on the way out) and three 16-bit words; -23/-24 add an XTS/XUST.
struct VarText {
    char* text;
    int16_t length;
    int16_t w[3];
};
struct VarTextTime {
    char* text;
    int16_t length;
    int16_t w[3];
    int32_t t[2];
};

// True for -24..-1 and 1..600.
bool value_type_valid(int16_t type);
// Size of one value in 16-bit words (0 for an invalid type).
int value_words(int16_t type);
// Whether a value of the type starts on a 4-byte boundary in a value buffer.
bool value_aligned(int16_t type);
inline bool value_is_vartext(int16_t t) { return t == -22 || t == -23 || t == -24; }

// The buffer walk: offset (from a buffer start at `base`) of value i of
// `types`, for count values; fills offs[0..count) and returns the total size
// in bytes, or -1 for an invalid type.
long value_offsets(const void* base, const int16_t* types, int count, size_t* offs);

// The size word of the old value procedures.
int32_t value_size_word(const int16_t* types, int count);

// Codes one value of `type` at `addr` (no alignment). Decoding a variable
// text into a value whose text pointer is set takes at most the length
// member's characters (the caller's capacity); with a null pointer the text
// is allocated (owned by the value; freed by value_free_text).
bool_t xdr_value_at(XDR* x, int16_t type, void* addr);
// Frees a text that decoding allocated (variable-text types only).
void value_free_text(int16_t type, void* addr);

// Codes `count` values of a value buffer by the buffer walk.
bool_t xdr_value_list(XDR* x, const int16_t* types, int count, void* buf);

}  // namespace vq34
