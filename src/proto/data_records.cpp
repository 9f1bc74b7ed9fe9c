// Hand-written coders of the record lifecycle procedures.
#include "proto/data_records.h"

#include <cstdlib>

namespace vq34 {
namespace {

// Wraps xdr_float in a function of its own so opt_float can pass it through the xdrproc_t cast.
bool_t xdr_float_p(XDR* x, float* f) { return xdr_float(x, f); }

// A float owns no memory, so the free pass returns TRUE without calling xdr_opt; otherwise xdr_opt
// carries the presence flag, then the value only when it is set.
bool_t opt_float(XDR* x, Opt<float>* o) {
    return x->x_op == XDR_FREE || xdr_opt(x, &o->present, &o->value, reinterpret_cast<xdrproc_t>(xdr_float_p));
}

// Carries an int32_t field as a single char on the wire. Encoding sends only its low byte.
// Decoding widens the byte through unsigned char, so a received 200 stays 200 rather than becoming
// negative.
bool_t xdr_char_word(XDR* x, int32_t* v) {
    char c = char(*v);
    if (!xdr_char(x, &c)) return FALSE;
    *v = static_cast<unsigned char>(c);
    return TRUE;
}

// The count, then `n` arrays of the answer (allocated on decode, at most
// wire::kMaxList entries; freed by the free pass).
template <class F>
bool_t counted_arrays(XDR* x, PairsResult* r, bool defs, F&& each) {
    // The free pass releases all three arrays and zeroes the count. A second free pass, or an
    // encode on the reused record, then finds nothing stale.
    if (x->x_op == XDR_FREE) {
        std::free(r->defs);
        std::free(r->values);
        std::free(r->ebs);
        r->defs = nullptr;
        r->values = nullptr;
        r->ebs = nullptr;
        r->count = 0;
        return TRUE;
    }
    if (!xdr_u_int(x, &r->count)) return FALSE;
    if (x->x_op == XDR_DECODE) {
        // The count is checked against wire::kMaxList before anything is allocated.
        if (r->count > wire::kMaxList) return FALSE;
        // A count of zero still allocates one entry. calloc(0) may return null, which would make
        // the check below fail an empty answer.
        const size_t n = r->count ? r->count : 1;
        if (defs) r->defs = static_cast<FieldDefinition*>(std::calloc(n, sizeof(FieldDefinition)));
        r->values = static_cast<int16_t*>(std::calloc(n, sizeof(int16_t)));
        r->ebs = static_cast<ERRBLOCK*>(std::calloc(n, sizeof(ERRBLOCK)));
        if ((defs && !r->defs) || !r->values || !r->ebs) return FALSE;
    }
    // When encoding, the caller must supply every array if the count is nonzero. A zero count
    // passes even with null arrays.
    if (r->count && ((defs && !r->defs) || !r->values || !r->ebs)) return FALSE;
    return each();
}

}  // namespace

bool_t xdr_GetdatatypesArgs(XDR* x, PairsArgs* a) {
    return wire::lead(x, &a->lead) && wire::bulk_list(x, &a->pairs, xdr_recid_pairs);
}

bool_t xdr_MfielddefninfoArgs(XDR* x, PairsArgs* a) {
    if (!xdr_GetdatatypesArgs(x, a)) return FALSE;
    if (x->x_op == XDR_FREE) {
        std::free(a->values.ptr);
        a->values.ptr = nullptr;
        a->values.count = 0;
        return TRUE;
    }
    // The longs that follow have no count of their own. There is one per pair, so 3 pairs are
    // followed by 3 longs.
    const u_int n = a->pairs.count;
    if (x->x_op == XDR_DECODE) {
        a->values.count = n;
        if (n && !a->values.ptr) a->values.ptr = static_cast<int32_t*>(std::calloc(n, sizeof(int32_t)));
    }
    // On encode there must be at least as many values as pairs.
    if (n && (!a->values.ptr || a->values.count < n)) return FALSE;
    return xdr_longs(x, a->values.ptr, n);
}

bool_t xdr_GetdatatypesResult(XDR* x, PairsResult* r) {
    return counted_arrays(x, r, false, [&] {
        // The wire order is all the shorts first, then one ERRBLOCK per entry.
        if (!xdr_shorts(x, r->values, r->count)) return FALSE;
        for (u_int k = 0; k < r->count; ++k)
            if (!xdr_errblock(x, &r->ebs[k])) return FALSE;
        return TRUE;
    });
}

bool_t xdr_MfielddefninfoResult(XDR* x, PairsResult* r) {
    return counted_arrays(x, r, true, [&] {
        // Definitions come first, then the shorts, then the error blocks, each array `count` long.
        for (u_int k = 0; k < r->count; ++k)
            if (!xdr_field_definition(x, &r->defs[k])) return FALSE;
        if (!xdr_shorts(x, r->values, r->count)) return FALSE;
        for (u_int k = 0; k < r->count; ++k)
            if (!xdr_errblock(x, &r->ebs[k])) return FALSE;
        return TRUE;
    });
}

bool_t xdr_FldinfoResult(XDR* x, FldinfoResult* r) {
    // Nothing here is allocated, so the free pass has nothing to release.
    if (x->x_op == XDR_FREE) return TRUE;
    for (auto& s : r->s)
        if (!xdr_opt_short(x, &s)) return FALSE;
    for (auto& c : r->c)
        if (!xdr_opt(x, &c.present, &c.value, reinterpret_cast<xdrproc_t>(xdr_char_word))) return FALSE;
    return xdr_opt_errblock(x, &r->eb);
}

bool_t xdr_YesNoEbResult(XDR* x, YesNoEbResult* r) {
    if (x->x_op == XDR_FREE) return TRUE;
    return xdr_opt(x, &r->yes.present, &r->yes.value, reinterpret_cast<xdrproc_t>(xdr_char_word)) &&
           xdr_opt_errblock(x, &r->eb);
}

bool_t xdr_TablookupArgs(XDR* x, TablookupArgs* a) {
    // The optional x comes before the record and tags, and the optional y comes after them.
    return wire::lead(x, &a->lead) && opt_float(x, &a->x) && wire::i32(x, &a->recid) && wire::i32(x, &a->ftx) &&
           wire::i32(x, &a->fty) && opt_float(x, &a->y);
}

bool_t xdr_TablookupResult(XDR* x, TablookupResult* r) {
    return opt_float(x, &r->x) && opt_float(x, &r->y) && wire::opt_errblock(x, &r->eb);
}

bool_t xdr_field_definition(XDR* x, FieldDefinition* d) {
    if (x->x_op == XDR_FREE) return TRUE;
    // The field `unsent` and the `rest` bytes are never coded, so decoding leaves them as they
    // were.
    return xdr_longs(x, d->l, 10) && xdr_shorts(x, d->s, 8) && xdr_longs(x, d->m, 2) && xdr_shorts(x, d->v, 4);
}

bool_t xdr_FieldDefnResult(XDR* x, FieldDefnResult* r) {
    if (x->x_op == XDR_FREE) return TRUE;
    return xdr_opt(x, &r->defn.present, &r->defn.value, reinterpret_cast<xdrproc_t>(xdr_field_definition)) &&
           wire::opt_i16(x, &r->value) && wire::opt_errblock(x, &r->eb);
}

bool_t xdr_RecordSaveArgs(XDR* x, RecordSaveArgs* a) {
    // The free pass gives xdr_string no length limit so it frees a string of any length, and it
    // skips the plain flags word.
    return wire::lead(x, &a->lead) && wire::i32(x, &a->mode) &&
           xdr_string(x, &a->file, x->x_op == XDR_FREE ? ~0u : kRecordTextMax) && wire::i32(x, &a->value) &&
           wire::i32(x, &a->option) && (x->x_op == XDR_FREE || xdr_u_int(x, &a->flags)) &&
           wire::bulk_list(x, &a->ids, xdr_longs) && wire::i32(x, &a->w[0]) && wire::i32(x, &a->w[1]) &&
           wire::i32(x, &a->w[2]) && wire::i32(x, &a->w[3]);
}

bool_t xdr_SizesResult(XDR* x, SizesResult* r) {
    if (x->x_op == XDR_FREE) return TRUE;
    u_int flag = r->present ? 1 : 0;
    // Any presence word other than 0 or 1 is rejected. The eleven longs follow only when it is 1.
    if (!xdr_u_int(x, &flag) || flag > 1) return FALSE;
    r->present = int32_t(flag);
    return !flag || xdr_longs(x, r->v, 11);
}

}  // namespace vq34
