// Wire records of the history writes.
#include "proto/history_writes.h"

namespace vq34 {
using namespace wire;

namespace {

// Codes WHISDATA (inout true: an optional long after v) and INSHISDATA (a plain long w7 there)
// alike. The order matters: the head gives count and v, then exactly count tags and count types,
// and the values' layout follows from those.
bool_t his_write_args(XDR* x, HisWriteArgs* a, bool inout) {
    // Free mode: the values first, their walk needs the type list.
    if (x->x_op == XDR_FREE) {
        if (!xdr_FieldValues(x, &a->values)) return FALSE;
        // exact_list succeeds in free mode for a negative count, so a record whose decode stopped
        // at a bad count is still freed without error.
        return exact_longs(x, &a->ftags, a->count) && exact_shorts(x, &a->types, a->count);
    }
    // A negative count or v fails in every direction, checked right after each is coded; a count
    // of 0 gives empty tag and type lists.
    if (!lead(x, &a->lead) || !xdr_int32_t(x, &a->recid) || !xdr_int32_t(x, &a->w2) ||
        !xdr_int16_t(x, &a->count) || a->count < 0 || !xdr_int32_t(x, &a->v) || a->v < 0)
        return FALSE;
    if (inout ? !opt_i32(x, &a->inout) : !xdr_int32_t(x, &a->w7)) return FALSE;
    if (!exact_longs(x, &a->ftags, a->count) || !exact_shorts(x, &a->types, a->count)) return FALSE;
    if (x->x_op == XDR_DECODE) {
        // Preset buffers are refused, so decoded values are always allocated and owned by the
        // record, bounded by kMaxHisValues. Their types, field count and per-field count come from
        // the parts just decoded: count 3 and v 10 give three buffers of ten values each.
        if (a->values.bufs != nullptr) return FALSE;
        a->values.types = a->types.ptr;
        a->values.nfields = a->count;
        a->values.n = u_int(a->v);
        return xdr_FieldValues(x, &a->values);
    }
    // Encoding works on a copy, so the caller's FieldValues keeps its own nfields and n while the
    // values sent match the count and v already on the wire.
    FieldValues sent = a->values;
    sent.nfields = a->count;
    sent.n = u_int(a->v);
    return xdr_FieldValues(x, &sent);
}

bool_t one_values(XDR* x, HisWriteOneArgs* a) {
    if (x->x_op == XDR_DECODE) {
        // As in his_write_args, decoding only allocates. Encoding needs exactly one value pointer
        // per field, so that the head and the values cannot disagree.
        if (a->values.ptrs != nullptr) return FALSE;
        a->values.types = a->types.ptr;
        a->values.count = a->count;
        return xdr_ValuePtrs(x, &a->values);
    }
    if (a->values.count != a->count) return FALSE;
    return xdr_ValuePtrs(x, &a->values);
}

// Values first: freeing them walks the type list.
bool_t one_free(XDR* x, HisWriteOneArgs* a) {
    return xdr_ValuePtrs(x, &a->values) && exact_longs(x, &a->ftags, a->count) &&
           exact_shorts(x, &a->types, a->count);
}

bool_t one_head(XDR* x, HisWriteOneArgs* a) {
    // Encode and decode both reject a negative count.
    if (!xdr_int16_t(x, &a->count) || a->count < 0) return FALSE;
    return TRUE;
}

}  // namespace

bool_t xdr_WhisdataArgs(XDR* x, HisWriteArgs* a) { return his_write_args(x, a, true); }
bool_t xdr_InshisdataArgs(XDR* x, HisWriteArgs* a) { return his_write_args(x, a, false); }

bool_t xdr_WhisdatArgs(XDR* x, HisWriteOneArgs* a) {
    if (x->x_op == XDR_FREE) return one_free(x, a);
    return lead(x, &a->lead) && xdr_int32_t(x, &a->recid) && xdr_int32_t(x, &a->w2) && one_head(x, a) &&
           xdr_int32_t(x, &a->w6) && exact_longs(x, &a->ftags, a->count) && exact_shorts(x, &a->types, a->count) &&
           one_values(x, a);
}

// WHIS34DAT puts w1 before recid, keeps word 3 in w2, and after the values sends w8 and an
// optional time.
bool_t xdr_Whis34datArgs(XDR* x, HisWriteOneArgs* a) {
    if (x->x_op == XDR_FREE) return one_free(x, a);
    return lead(x, &a->lead) && xdr_int32_t(x, &a->w1) && xdr_int32_t(x, &a->recid) && xdr_int32_t(x, &a->w2) &&
           one_head(x, a) && exact_longs(x, &a->ftags, a->count) && exact_shorts(x, &a->types, a->count) &&
           one_values(x, a) && xdr_int16_t(x, &a->w8) && xdr_opt_time(x, &a->time);
}

bool_t xdr_WhisasciiArgs(XDR* x, WhisasciiArgs* a) {
    // The free pass releases only the text and the two lists. Coding sends the length word before
    // the leading word, and the text is bounded by kRecordTextMax bytes.
    if (x->x_op == XDR_FREE)
        return bytes(x, &a->text, kRecordTextMax) && exact_longs(x, &a->ftags, a->count) &&
               exact_shorts(x, &a->widths, a->count);
    return xdr_int32_t(x, &a->text_length) && lead(x, &a->lead) && xdr_int32_t(x, &a->recid) &&
           xdr_int32_t(x, &a->w2) && xdr_int16_t(x, &a->count) && a->count >= 0 &&
           exact_longs(x, &a->ftags, a->count) && xdr_int32_t(x, &a->w5) && xdr_char(x, &a->w6) &&
           bytes(x, &a->text, kRecordTextMax) && exact_shorts(x, &a->widths, a->count);
}

}  // namespace vq34
