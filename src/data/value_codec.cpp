/*
 * Sizes, lays out and XDR-codes the values held in value buffers. A type from 1 to 600 is a
 * character field of that many characters. A type from -1 to -24 is a fixed or variable-text type
 * described by kRows. value_offsets and xdr_value_list walk a buffer identically, padding aligned
 * types to a 4-byte boundary of the real address, so offsets they compute agree. Fixed types are
 * coded member by member from their pattern; variable texts go through code_vartext, whose decode
 * may allocate text that value_free_text releases.
 */
#include "data/value_codec.h"

#include <rpc/rpc.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace vq34 {
namespace {

// Per fixed type: size in words, aligned, and the members in wire order as a
// pattern: s = short, l = long, f = float, d = double, x = XTS/XUST (two longs).
struct TypeRow {
    // Size of one value in 16-bit words; value_offsets multiplies it by 2 to get bytes.
    int words;
    bool aligned;
    const char* members;  // offsets follow the natural packing below
};

// Index by -type (1..24); -22..-24 are handled apart.
const TypeRow kRows[25] = {
    {0, false, ""},
    {2, true, "l"},        // -1 record identifier
    {4, true, "ll"},       // -2 record identifier, field tag
    {1, false, "s"},       // -3
    {2, true, "l"},        // -4
    {2, true, "f"},        // -5
    {4, true, "d"},        // -6
    {2, true, "l"},        // -7
    {4, true, "x"},        // -8 XTS
    {3, false, "sss"},     // -9
    {4, true, "lss"},      // -10
    {4, true, "fss"},      // -11
    {8, true, "dss"},      // -12
    {8, false, "sss_x"},   // -13: three shorts, XTS at 8
    {8, true, "lssx"},     // -14
    {8, true, "fssx"},     // -15
    {12, true, "dssx"},    // -16: double, shorts at 8, 10, XTS at 12
    {4, true, "x"},        // -17 XUST
    {8, false, "ssssx"},   // -18
    {8, true, "lssx"},     // -19
    {8, true, "fssx"},     // -20
    {12, true, "dssxss"},  // -21
    {int(sizeof(VarText) / 2), true, ""},       // -22
    {int(sizeof(VarTextTime) / 2), true, ""},   // -23
    {int(sizeof(VarTextTime) / 2), true, ""},   // -24
};

template <class T>
bool_t code_at(XDR* x, char* p, bool_t (*f)(XDR*, T*)) {
    // p may not be aligned for T, so the value passes through a local copy with memcpy. On decode,
    // p is written only after f succeeds, and on free neither copy happens.
    T v;
    if (x->x_op == XDR_ENCODE) memcpy(&v, p, sizeof v);
    if (!f(x, &v)) return FALSE;
    if (x->x_op == XDR_DECODE) memcpy(p, &v, sizeof v);
    return TRUE;
}

bool_t code_members(XDR* x, const char* m, char* p) {
    // off advances by each member's size, and '_' skips 2 bytes of padding. Example: -13 "sss_x"
    // codes shorts at 0, 2 and 4, skips 6, and codes the two longs at 8 and 12, which gives 16
    // bytes, the row's 8 words.
    size_t off = 0;
    for (; *m; ++m) {
        switch (*m) {
            case 's':
                if (!code_at<int16_t>(x, p + off, xdr_int16_t)) return FALSE;
                off += 2;
                break;
            case '_':
                off += 2;
                break;
            case 'l':
                if (!code_at<int32_t>(x, p + off, xdr_int32_t)) return FALSE;
                off += 4;
                break;
            case 'f':
                if (!code_at<float>(x, p + off, xdr_float)) return FALSE;
                off += 4;
                break;
            case 'd':
                if (!code_at<double>(x, p + off, xdr_double)) return FALSE;
                off += 8;
                break;
            case 'x':
                // An XTS or XUST is two consecutive 32-bit longs, coded in turn.
                if (!code_at<int32_t>(x, p + off, xdr_int32_t) || !code_at<int32_t>(x, p + off + 4, xdr_int32_t))
                    return FALSE;
                off += 8;
                break;
        }
    }
    return TRUE;
}

// -22, -23, -24: short length, short x3, [XTS/XUST], counted text of `length`
// characters (xdr_char each).
bool_t code_vartext(XDR* x, int16_t type, char* p) {
    VarTextTime v{};
    // For -22 only sizeof(VarText) bytes are read, so the time words in v stay zero and no bytes
    // beyond the value are touched.
    memcpy(&v, p, type == -22 ? sizeof(VarText) : sizeof(VarTextTime));
    // The free path is handled by xdr_value_at through value_free_text, so nothing is freed here.
    if (x->x_op == XDR_FREE) return TRUE;
    // The length before coding is the caller's capacity; decoding then overwrites v.length with
    // the count received.
    int16_t capacity = v.length;
    if (!xdr_int16_t(x, &v.length)) return FALSE;
    for (int i = 0; i < 3; ++i)
        if (!xdr_int16_t(x, &v.w[i])) return FALSE;
    if (type != -22 && (!xdr_int32_t(x, &v.t[0]) || !xdr_int32_t(x, &v.t[1]))) return FALSE;
    if (v.length < 0) return FALSE;
    u_int count = u_int(v.length);
    if (x->x_op == XDR_ENCODE && count > 0 && !v.text) return FALSE;
    // Decoding into a caller's buffer must fit its capacity. Example: capacity 10 and 12
    // characters announced gives FALSE before any text is read.
    if (x->x_op == XDR_DECODE && v.text && v.length > capacity) return FALSE;
    // With a null text pointer, xdr_array allocates the buffer; that buffer is then owned by the
    // value.
    bool allocated = x->x_op == XDR_DECODE && !v.text;
    char* t = v.text;
    // The maximum size is the announced length, so the array count cannot exceed it.
    if (!xdr_array(x, &t, &count, u_int(v.length), 1, reinterpret_cast<xdrproc_t>(xdr_char))) return FALSE;
    if (x->x_op == XDR_DECODE) {
        // A count that differs from the announced length fails, and only a buffer allocated here
        // is released.
        if (count != u_int(v.length)) {
            if (allocated) free(t);
            return FALSE;
        }
        v.text = t;
        // The value is stored back only on decode, with the new length and possibly the new text
        // pointer.
        memcpy(p, &v, type == -22 ? sizeof(VarText) : sizeof(VarTextTime));
    }
    return TRUE;
}

}  // namespace

bool value_type_valid(int16_t t) { return (t >= -24 && t <= -1) || (t >= 1 && t <= 600); }

int value_words(int16_t t) {
    // A character field takes one word per two characters, rounded up. Example: 5 characters give
    // (5 + 1) / 2 = 3 words.
    if (t >= 1 && t <= 600) return (t + 1) / 2;
    if (t >= -24 && t <= -1) return kRows[-t].words;
    return 0;
}

bool value_aligned(int16_t t) { return t >= -24 && t <= -1 && kRows[-t].aligned; }

long value_offsets(const void* base, const int16_t* types, int count, size_t* offs) {
    uintptr_t start = reinterpret_cast<uintptr_t>(base);
    size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        if (!value_type_valid(types[i])) return -1;
        // Alignment is measured on the real address start + pos, not on pos. Example: a buffer at
        // an address ending in 2 places a -1 value at offset 2.
        if (value_aligned(types[i]) && (start + pos) % 4 != 0) pos += 4 - (start + pos) % 4;
        if (offs) offs[i] = pos;
        pos += size_t(value_words(types[i])) * 2;
    }
    return long(pos);
}

int32_t value_size_word(const int16_t* types, int count) {
    // After each value, the running total is rounded up to a multiple of 4, and 32 is added at the
    // end. Example: types {-3, -1}: 1 becomes 4, 4 + 2 = 6 becomes 8, and the result is 40.
    int32_t total = 0;
    for (int i = 0; i < count; ++i) {
        total += value_words(types[i]);
        total = (total + 3) / 4 * 4;
    }
    return total + 32;
}

bool_t xdr_value_at(XDR* x, int16_t type, void* addr) {
    char* p = static_cast<char*>(addr);
    if (!value_type_valid(type) || !p) return FALSE;
    // Freeing does nothing for fixed and character types; only variable texts own memory.
    if (x->x_op == XDR_FREE) {
        value_free_text(type, addr);
        return TRUE;
    }
    if (type > 0) {
        // A character field: n characters, 4 wire bytes each.
        return xdr_vector(x, p, u_int(type), 1, reinterpret_cast<xdrproc_t>(xdr_char));
    }
    if (value_is_vartext(type)) return code_vartext(x, type, p);
    return code_members(x, kRows[-type].members, p);
}

void value_free_text(int16_t type, void* addr) {
    if (!value_is_vartext(type) || !addr) return;
    VarText v;
    memcpy(&v, addr, sizeof v);
    free(v.text);
    v.text = nullptr;
    memcpy(addr, &v, sizeof v);
}

bool_t xdr_value_list(XDR* x, const int16_t* types, int count, void* buf) {
    // A zero or negative count succeeds before the pointers are checked, so nulls are accepted
    // then.
    if (count <= 0) return TRUE;
    if (!types || !buf) return FALSE;
    uintptr_t start = reinterpret_cast<uintptr_t>(buf);
    size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        int16_t t = types[i];
        if (!value_type_valid(t)) return FALSE;
        // The same padding rule as value_offsets, so each value is coded at the offset that walk
        // reports.
        if (value_aligned(t) && (start + pos) % 4 != 0) pos += 4 - (start + pos) % 4;
        if (!xdr_value_at(x, t, static_cast<char*>(buf) + pos)) return FALSE;
        pos += size_t(value_words(t)) * 2;
    }
    return TRUE;
}

}  // namespace vq34
