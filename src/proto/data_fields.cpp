/*
 * Codes the wire records of the single-field reads and writes, one routine per record serving
 * encode, decode and the free pass as chosen by x_op. Every argument record starts with lead,
 * record identifier and field tag through `head`, then the value the procedure's routine codes.
 * Every read result is the value behind a presence word, followed by the optional error block.
 * Optional values share one presence-word coder for floats, doubles, time pairs and identifier
 * pairs, and decoded identifiers have the server index removed. Texts carry a short length word
 * ahead of their bytes, and that word bounds how many bytes are taken.
 */
#include "proto/data_fields.h"

#include <rpc/rpc.h>

namespace vq34 {
using namespace wire;

namespace {

bool_t head(XDR* x, FieldArgs* a) { return lead(x, &a->lead) && i32(x, &a->recid) && i32(x, &a->ftag); }

// An XTS travels as two plain longs and is never altered, unlike an identifier pair.
bool_t xts(XDR* x, int32_t* p) { return xdr_int32_t(x, &p[0]) && xdr_int32_t(x, &p[1]); }
bool_t pair(XDR* x, int32_t* p) {
    if (!xdr_int32_t(x, &p[0]) || !xdr_int32_t(x, &p[1])) return FALSE;
    // A decoded identifier never carries a server index; negative ones are no
    // record numbers and stay as they are.
    if (x->x_op == XDR_DECODE && p[0] > 0) p[0] = int32_t(uint32_t(p[0]) & 0x801FFFFFu);
    return TRUE;
}

// Optional item with an external presence word.
template <class F>
bool_t optional(XDR* x, int32_t* present, F code) {
    // Optional values here are plain numbers that own no memory, so the free pass returns at once
    // without touching `present`.
    if (x->x_op == XDR_FREE) return TRUE;
    u_int flag = *present ? 1 : 0;
    // Only 0 and 1 are accepted; a presence word of 2 fails the decoding, and the decoded flag is
    // stored back for the caller.
    if (!xdr_u_int(x, &flag) || flag > 1) return FALSE;
    *present = int32_t(flag);
    return flag ? code(x) : TRUE;
}

template <class F>
bool_t read_result(XDR* x, FieldResult* r, F code) {
    // The error block is coded whether or not a value came, so an absent value still leaves it
    // readable.
    return optional(x, &r->present, code) && opt_errblock(x, &r->eb);
}

}  // namespace

bool_t xdr_FieldReadArgs(XDR* x, FieldArgs* a) { return head(x, a); }
// The buffer size goes in value.s, the same slot xdr_Db2chbfResult later reads as its decoding
// limit.
bool_t xdr_Db2chbfArgs(XDR* x, FieldArgs* a) { return head(x, a) && i16(x, &a->value.s); }

bool_t xdr_Db2shrtResult(XDR* x, FieldResult* r) {
    return read_result(x, r, [&](XDR* x) { return xdr_int16_t(x, &r->value.s); });
}
bool_t xdr_Db2longResult(XDR* x, FieldResult* r) {
    return read_result(x, r, [&](XDR* x) { return xdr_int32_t(x, &r->value.l); });
}
bool_t xdr_Db2realResult(XDR* x, FieldResult* r) {
    return read_result(x, r, [&](XDR* x) { return xdr_float(x, &r->value.f); });
}
bool_t xdr_Db2dublResult(XDR* x, FieldResult* r) {
    return read_result(x, r, [&](XDR* x) { return xdr_double(x, &r->value.d); });
}
bool_t xdr_Db2pairResult(XDR* x, FieldResult* r) {
    return read_result(x, r, [&](XDR* x) { return xts(x, r->value.pair); });
}
bool_t xdr_Db2idftResult(XDR* x, FieldResult* r) {
    return read_result(x, r, [&](XDR* x) { return pair(x, r->value.pair); });
}

// DB2CHBF: short length, then char[length] as a counted array whose count
// must equal the length; a decoder refuses more than the caller's size
// (value.s, preset before the call; no limit when it is 0 or below).
bool_t xdr_Db2chbfResult(XDR* x, FieldResult* r) {
    if (x->x_op != XDR_FREE) {
        // The caller's preset size caps the decoded length: with a cap of 80, an incoming length
        // of 100 fails, while a cap of 0 accepts any length.
        int16_t cap = r->value.s;
        if (!xdr_int16_t(x, &r->value.text_len)) return FALSE;
        if (r->value.text_len < 0) return FALSE;
        if (x->x_op == XDR_DECODE && cap > 0 && r->value.text_len > cap) return FALSE;
        // On encode the array count is taken from the length word, so the two always agree on the
        // wire.
        if (x->x_op == XDR_ENCODE) r->value.text.count = u_int(r->value.text_len);
    }
    // Outside the free pass the array may hold no more elements than the length word just coded;
    // the free pass uses no limit so an array of any size is released.
    u_int max = x->x_op == XDR_FREE ? ~0u : u_int(r->value.text_len);
    char* p = r->value.text.ptr;
    if (!xdr_array(x, &p, &r->value.text.count, max, 1, reinterpret_cast<xdrproc_t>(xdr_char))) return FALSE;
    // xdr_array may allocate on decode and may clear the pointer on free, so the local copy is
    // written back.
    r->value.text.ptr = p;
    // A shorter array also fails: a length word of 5 followed by a counted array of 3 is refused.
    if (x->x_op == XDR_DECODE && r->value.text.count != u_int(r->value.text_len)) return FALSE;
    r->present = 1;
    return opt_errblock(x, &r->eb);
}

bool_t xdr_Shrt2dbArgs(XDR* x, FieldArgs* a) { return head(x, a) && i16(x, &a->value.s); }
bool_t xdr_Long2dbArgs(XDR* x, FieldArgs* a) { return head(x, a) && i32(x, &a->value.l); }
bool_t xdr_Dubl2dbArgs(XDR* x, FieldArgs* a) {
    // The double owns nothing, so the free pass skips it.
    return head(x, a) && (x->x_op == XDR_FREE || xdr_double(x, &a->value.d));
}
bool_t xdr_Realadd2dbArgs(XDR* x, FieldArgs* a) {
    return head(x, a) && optional(x, &a->present, [&](XDR* x) { return xdr_float(x, &a->value.f); });
}
bool_t xdr_Dubladd2dbArgs(XDR* x, FieldArgs* a) {
    return head(x, a) && optional(x, &a->present, [&](XDR* x) { return xdr_double(x, &a->value.d); });
}
bool_t xdr_Xtim2dbArgs(XDR* x, FieldArgs* a) {
    return head(x, a) && optional(x, &a->present, [&](XDR* x) { return xts(x, a->value.pair); });
}
bool_t xdr_Idft2dbArgs(XDR* x, FieldArgs* a) {
    return head(x, a) && optional(x, &a->present, [&](XDR* x) { return pair(x, a->value.pair); });
}

// CHBF2DB: short length, then the bytes (at most `length` of them).
bool_t xdr_Chbf2dbArgs(XDR* x, FieldArgs* a) {
    if (!head(x, a)) return FALSE;
    if (x->x_op != XDR_FREE) {
        // A negative length fails before any bytes are read.
        if (!xdr_int16_t(x, &a->value.text_len) || a->value.text_len < 0) return FALSE;
        if (x->x_op == XDR_ENCODE) a->value.text.count = u_int(a->value.text_len);
    }
    // The guard keeps a negative length from becoming a huge unsigned limit; a length of -1 would
    // otherwise allow 4294967295 bytes.
    return bytes(x, &a->value.text, u_int(a->value.text_len < 0 ? 0 : a->value.text_len));
}

// Every write answer is just the optional error block.
bool_t xdr_FieldWriteResult(XDR* x, FieldResult* r) { return opt_errblock(x, &r->eb); }

}  // namespace vq34
