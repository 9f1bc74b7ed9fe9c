// Coders of the text-call records that are not table rows: a value of any
// data type, and the list form of MRDBASCII.
#include "proto/data_ascii.h"

namespace vq34 {
using namespace wire;

// The type word is coded and checked first because it decides which wire form the value takes; an
// unknown type fails before any value byte is read.
bool_t xdr_typed_value(XDR* x, TypedValue* v) {
    if (x->x_op == XDR_FREE) {
        // Only a value decoded into the record's own memory owns a text.
        if (!v->at && datatype_is_vartext(v->type)) return xdr_value(x, v->type, v->store, TextMode::Allocate);
        return TRUE;
    }
    if (!xdr_int16_t(x, &v->type) || !datatype_valid(v->type)) return FALSE;
    // Decoding into the caller's memory accepts only the type the caller expects in `want`;
    // decoding into `store` accepts any valid type.
    if (x->x_op == XDR_DECODE && v->at && v->type != v->want) return FALSE;
    // Caller memory takes its text into the caller's buffer, while `store` gets an allocated text
    // that the free pass later releases.
    return xdr_value(x, v->type, v->data(), v->at ? TextMode::IntoCaller : TextMode::Allocate);
}

bool_t xdr_Data2asciidbArgs(XDR* x, Data2asciidbArgs* a) {
    // The scalar words own nothing, so freeing the value alone releases everything.
    if (x->x_op == XDR_FREE) return xdr_typed_value(x, &a->value);
    // The fields follow the wire order of the call, and the first failing field stops the rest.
    return lead(x, &a->lead) && i32(x, &a->recid) && i32(x, &a->ftag) && xdr_typed_value(x, &a->value) &&
           i32(x, &a->option) && i32(x, &a->w3) && i32(x, &a->w4) && i16(x, &a->size);
}

bool_t xdr_Data2asciiArgs(XDR* x, Data2asciiArgs* a) {
    if (x->x_op == XDR_FREE) return xdr_typed_value(x, &a->value);
    return lead(x, &a->lead) && i32(x, &a->recid) && xdr_char(x, &a->option) && xdr_typed_value(x, &a->value) &&
           i16(x, &a->size);
}

bool_t xdr_Ascii2dataResult(XDR* x, Ascii2dataResult* r) {
    if (x->x_op == XDR_FREE) return xdr_typed_value(x, &r->value);
    // On encode, any nonzero `present` is sent as 1; on decode, only 0 or 1 are accepted, so a
    // word of 2 fails.
    u_int flag = r->present ? 1 : 0;
    if (!xdr_u_int(x, &flag) || flag > 1) return FALSE;
    r->present = int32_t(flag);
    // An absent value codes nothing, but the error block still follows.
    if (flag && !xdr_typed_value(x, &r->value)) return FALSE;
    return opt_errblock(x, &r->eb);
}

bool_t xdr_MrdbasciiArgs(XDR* x, MrdbasciiArgs* a) {
    // The references travel as a counted list of record-identifier pairs.
    return lead(x, &a->lead) && bulk_list(x, &a->refs, xdr_recid_pairs) && i32(x, &a->cursor) &&
           i32(x, &a->more) && i16(x, &a->size);
}

bool_t xdr_MrdbasciiResult(XDR* x, MrdbasciiResult* r) {
    if (x->x_op == XDR_FREE) {
        // The free pass releases a text of any length, and the error list is freed even if that
        // call reports failure.
        bytes(x, &r->text, ~0u);
        return xdr_EbList(x, &r->ebs);
    }
    // Outside the free pass the text may be at most kMaxVarText bytes.
    return bytes(x, &r->text, kMaxVarText) && i16(x, &r->done) && i32(x, &r->cursor) && i32(x, &r->more) &&
           xdr_EbList(x, &r->ebs) && opt_errblock(x, &r->eb);
}

namespace {
// Serves 288 and 278; `occurrences` adds the first occurrence and the option after the tag, the
// only difference between the two records.
bool_t mdata_args(XDR* x, MdataArgs* a, bool occurrences) {
    if (x->x_op == XDR_FREE) {
        // The values first: freeing them walks the type list.
        a->values.types = a->types.ptr;
        xdr_ValuePtrs(x, &a->values);
        // The type list goes last because freeing the values still reads it.
        return bulk_list(x, &a->types, xdr_shorts);
    }
    if (!lead(x, &a->lead) || !i32(x, &a->recid) || !i32(x, &a->ftag)) return FALSE;
    if (occurrences && (!i16(x, &a->first) || !i32(x, &a->option))) return FALSE;
    if (!i32(x, &a->width) || !bulk_list(x, &a->types, xdr_shorts)) return FALSE;
    // A decoder learns the value count from the type list just read, and the cleared pointer makes
    // xdr_ValuePtrs decode into a block of its own.
    if (x->x_op == XDR_DECODE) {
        a->values.types = a->types.ptr;
        a->values.count = int(a->types.count);
        a->values.ptrs = nullptr;
    }
    // On encode the caller must give as many values as types; a mismatch fails before any value is
    // sent.
    if (a->values.count != int(a->types.count)) return FALSE;
    return xdr_ValuePtrs(x, &a->values) && i32(x, &a->cursor) && i32(x, &a->more);
}
}  // namespace

// 288: no occurrence fields.
bool_t xdr_Mdata2asciidbArgs(XDR* x, MdataArgs* a) { return mdata_args(x, a, false); }
// 278: first occurrence and option follow the tag.
bool_t xdr_Moccdata2asciidbArgs(XDR* x, MdataArgs* a) { return mdata_args(x, a, true); }

bool_t xdr_MdataResult(XDR* x, MdataResult* r) {
    if (x->x_op == XDR_FREE) {
        // The counts are released and the error list is freed regardless of that result.
        bulk_list(x, &r->counts, xdr_shorts);
        return xdr_EbList(x, &r->ebs);
    }
    return bulk_list(x, &r->counts, xdr_shorts) && i32(x, &r->cursor) && i32(x, &r->more) &&
           xdr_EbList(x, &r->ebs) && opt_errblock(x, &r->eb);
}

}  // namespace vq34
