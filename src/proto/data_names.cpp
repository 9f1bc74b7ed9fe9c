/*
 * Encodes, decodes and frees the name, record-id and field-tag records, choosing the action from
 * the XDR stream's operation. Each family of related wire shapes is one static helper that takes a
 * count or block size: DecodeResult (1–3 longs), IdArgs (0–3 longs), name blocks of fixed sizes,
 * and field-name results of 24 or 256 bytes per name. The wrapper a procedure descriptor names
 * therefore fixes its wire shape. Length or count fields come first on the wire and bound the
 * arrays that follow when decoding; a decoded array must then match them exactly.
 */
#include "proto/data_names.h"

#include <rpc/rpc.h>

namespace vq34 {
using namespace wire;

bool_t xdr_NameArgs(XDR* x, NameArgs* a) {
    if (x->x_op != XDR_FREE) {
        // The length travels before the lead, which is the reverse of the struct's order.
        if (!xdr_int16_t(x, &a->len) || !lead(x, &a->lead)) return FALSE;
        // A negative length from either side is refused before it can become a huge unsigned
        // bound.
        if (a->len < 0) return FALSE;
    }
    // On encode the byte count comes from len, so a caller only sets len and name.
    if (x->x_op == XDR_ENCODE) a->name_count = u_int(a->len);
    if (x->x_op == XDR_ENCODE && a->name == nullptr && a->name_count > 0) return FALSE;
    // On free the bound is lifted so that it cannot stop the release. Otherwise len caps the
    // bytes: len 5 accepts at most 5 name bytes.
    u_int max = x->x_op == XDR_FREE ? ~0u : u_int(a->len);
    // On decode name starts null, so xdr_bytes allocates it, and a later free pass releases it.
    return xdr_bytes(x, &a->name, &a->name_count, max);
}

bool_t xdr_LongResult(XDR* x, LongResult* r) { return i32(x, &r->value); }

static bool_t decode_result(XDR* x, DecodeResult* r, int n) {
    // n is set in every mode, so the record always tells which of v[0..2] were coded. For example,
    // DecodeResult2 codes v[0] and v[1] and then the ERRBLOCK, leaving v[2] untouched.
    r->n = n;
    for (int i = 0; i < n; ++i)
        if (!opt_i32(x, &r->v[i])) return FALSE;
    return opt_errblock(x, &r->eb);
}
bool_t xdr_DecodeResult1(XDR* x, DecodeResult* r) { return decode_result(x, r, 1); }
bool_t xdr_DecodeResult2(XDR* x, DecodeResult* r) { return decode_result(x, r, 2); }
bool_t xdr_DecodeResult3(XDR* x, DecodeResult* r) { return decode_result(x, r, 3); }

// Adapts the three-argument xdr_string to the two-argument element coder that list expects, with
// each name capped at 4096 characters.
static bool_t wrap_string(XDR* x, char** s) { return xdr_string(x, s, 4096); }

bool_t xdr_Names2RecidsArgs(XDR* x, Names2RecidsArgs* a) {
    if (!lead(x, &a->lead)) return FALSE;
    return list(x, &a->names, reinterpret_cast<xdrproc_t>(wrap_string));
}

bool_t xdr_Names2RecidsResult(XDR* x, Names2RecidsResult* r) {
    return i32(x, &r->status) && list(x, &r->ids, reinterpret_cast<xdrproc_t>(xdr_int32_t));
}

static bool_t id_args(XDR* x, IdArgs* a, int n) {
    // With n = 0 only the lead travels, which is the shape of procedure 215.
    a->n = n;
    if (!lead(x, &a->lead)) return FALSE;
    for (int i = 0; i < n; ++i)
        if (!i32(x, &a->v[i])) return FALSE;
    return TRUE;
}
bool_t xdr_IdArgs0(XDR* x, IdArgs* a) { return id_args(x, a, 0); }
bool_t xdr_IdArgs1(XDR* x, IdArgs* a) { return id_args(x, a, 1); }
bool_t xdr_IdArgs2(XDR* x, IdArgs* a) { return id_args(x, a, 2); }
bool_t xdr_IdArgs3(XDR* x, IdArgs* a) { return id_args(x, a, 3); }

bool_t xdr_ErrResult(XDR* x, ErrResult* r) { return opt_errblock(x, &r->eb); }

bool_t xdr_DecodeH34IdResult(XDR* x, DecodeH34IdResult* r) {
    return opt_i32(x, &r->recid) && opt_i32(x, &r->value) && opt_i16(x, &r->value16) && opt_errblock(x, &r->eb);
}

bool_t xdr_GetNamArgs(XDR* x, GetNamArgs* a) { return lead(x, &a->lead) && opt_i32(x, &a->recid); }

// A name block travels as counted bytes of exactly its size; a decoder takes
// no more than that (a shorter block leaves the rest zero).
static bool_t name_block(XDR* x, NameBlock* b, int size) {
    // size is set even on free, so the block always records its width.
    b->size = size;
    // The data is an inline array, so there is nothing to free.
    if (x->x_op == XDR_FREE) return TRUE;
    // The count always starts at the full size, so an encode sends exactly size bytes however many
    // of them are in use.
    u_int count = u_int(size);
    char* p = b->data;
    // Zeroing before a decode means that a shorter block from the wire leaves its tail zero.
    if (x->x_op == XDR_DECODE) memset(b->data, 0, sizeof b->data);
    // The largest size (770) equals the array length, so every variant fits in data.
    return xdr_bytes(x, &p, &count, u_int(size));
}

static bool_t getnam_result(XDR* x, GetNamResult* r, int size) {
    return opt_i32(x, &r->recid) && name_block(x, &r->block, size) && opt_i16(x, &r->status);
}
bool_t xdr_GetNamResult24(XDR* x, GetNamResult* r) { return getnam_result(x, r, kBlockNamdb); }
bool_t xdr_GetNamResult256(XDR* x, GetNamResult* r) { return getnam_result(x, r, kBlockNamdbL); }

static bool_t block_result(XDR* x, BlockResult* r, int size) {
    return name_block(x, &r->block, size) && opt_i16(x, &r->status);
}
bool_t xdr_BlockResult30(XDR* x, BlockResult* r) { return block_result(x, r, kBlockFtdb); }
bool_t xdr_BlockResult262(XDR* x, BlockResult* r) { return block_result(x, r, kBlockFtdbL); }
bool_t xdr_BlockResult55(XDR* x, BlockResult* r) { return block_result(x, r, kBlockNmfdb); }
bool_t xdr_BlockResult519(XDR* x, BlockResult* r) { return block_result(x, r, kBlockNmfdbL); }
bool_t xdr_BlockResult74(XDR* x, BlockResult* r) { return block_result(x, r, kBlockN2fdb); }
bool_t xdr_BlockResult770(XDR* x, BlockResult* r) { return block_result(x, r, kBlockN2fdbL); }

bool_t xdr_GetFldNamsArgs(XDR* x, GetFldNamsArgs* a) {
    if (x->x_op == XDR_ENCODE) a->list.count = a->list_len < 0 ? 0 : u_int(a->list_len);
    if (x->x_op != XDR_FREE) {
        // list_len is the first item on the wire, ahead of the lead.
        if (!i32(x, &a->list_len) || !lead(x, &a->lead) || !opt_i32(x, &a->recid) || !i32(x, &a->a)) return FALSE;
        // The length is range-checked before it is used as a decode bound.
        if (a->list_len < 0 || u_int(a->list_len) > kMaxList) return FALSE;
    }
    u_int max = x->x_op == XDR_DECODE ? u_int(a->list_len) : kMaxList;
    if (!list(x, &a->list, reinterpret_cast<xdrproc_t>(xdr_u_char), max)) return FALSE;
    if (x->x_op == XDR_DECODE && a->list.count != u_int(a->list_len)) return FALSE;
    return i32(x, &a->b) && i32(x, &a->c) && i32(x, &a->d);
}

// Every list of the result must hold exactly `count` entries.
template <class T>
static bool_t exact_list(XDR* x, List<T>* l, xdrproc_t elem, int32_t count) {
    // An encode whose list disagrees with count fails before sending. A decode is capped at count,
    // and a shorter list fails afterwards.
    if (x->x_op == XDR_ENCODE && l->count != u_int(count)) return FALSE;
    if (!list(x, l, elem, u_int(count))) return FALSE;
    return x->x_op != XDR_DECODE || l->count == u_int(count);
}

static bool_t fldnams_result(XDR* x, GetFldNamsResult* r, int size) {
    if (x->x_op != XDR_FREE) {
        // The count is read before the lists it sizes, so each exact_list below has its bound.
        if (!opt_i32(x, &r->recid) || !i32(x, &r->count)) return FALSE;
        if (r->count < 0 || u_int(r->count) > kMaxList) return FALSE;
    }
    if (!exact_list(x, &r->ftags, reinterpret_cast<xdrproc_t>(xdr_int32_t), r->count)) return FALSE;
    if (!exact_list(x, &r->list16a, reinterpret_cast<xdrproc_t>(xdr_int16_t), r->count)) return FALSE;
    if (!exact_list(x, &r->bytes, reinterpret_cast<xdrproc_t>(xdr_char), r->count)) return FALSE;
    // Name blocks: a counted array of `count` blocks, each counted bytes of `size`.
    if (x->x_op == XDR_FREE) {
        // names comes from the calloc below, so it is released with free.
        free(r->names);
        r->names = nullptr;
    } else {
        // The blocks go out as an XDR counted array: the count first, then each block as its own
        // counted bytes.
        u_int n = u_int(r->count);
        if (!xdr_u_int(x, &n)) return FALSE;
        if (x->x_op == XDR_DECODE) {
            // The block count must repeat the earlier count, or the decode fails.
            if (n != u_int(r->count)) return FALSE;
            if (n > 0) {
                // All blocks share one zeroed allocation, laid out one after another, size bytes
                // each.
                r->names = static_cast<char*>(calloc(n, size_t(size)));
                if (!r->names) return FALSE;
            }
        }
        for (u_int i = 0; i < n; ++i) {
            // Each pointer lands inside names, so xdr_bytes fills the slot in place. On encode,
            // names must hold count × size bytes.
            char* p = r->names + size_t(i) * size;
            u_int c = u_int(size);
            if (!xdr_bytes(x, &p, &c, u_int(size))) return FALSE;
        }
    }
    if (!exact_list(x, &r->list16b, reinterpret_cast<xdrproc_t>(xdr_int16_t), r->count)) return FALSE;
    return opt_i32(x, &r->tail);
}
// The two variants differ only in the bytes per name block: 24, or 256 for the long-name
// procedure.
bool_t xdr_GetFldNamsResult24(XDR* x, GetFldNamsResult* r) { return fldnams_result(x, r, kNameLen); }
bool_t xdr_GetFldNamsResult256(XDR* x, GetFldNamsResult* r) { return fldnams_result(x, r, kNameLenLong); }

}  // namespace vq34
