// Wire records of the single-point history reads and information calls.
#include "proto/history_reads.h"

#include <cstdlib>
#include <cstring>

namespace vq34 {
using namespace wire;

namespace {

// Option bits that pick among the four RHISDATA argument layouts passed by the public wrappers
// below.
enum : unsigned {
    kLongStart = 1,  // the start time is a long (else an XTS?)
    kSizes = 2,      // the size list follows the types
};

// On the free pass the optional time is left as it is and TRUE comes back, so freeing an argument
// record never walks its times.
bool_t opt_time(XDR* x, wire::Opt<XTS>* o) { return x->x_op == XDR_FREE || xdr_opt_time(x, o); }

// Codes one HisReadArgs in the layout chosen by `f`. The free pass skips the scalar header and
// releases only the lists, sized by the count already held in the record.
bool_t his_read_args(XDR* x, HisReadArgs* a, unsigned f) {
    if (x->x_op != XDR_FREE) {
        if (!lead(x, &a->lead) || !xdr_int32_t(x, &a->recid) || !xdr_int32_t(x, &a->word_a)) return FALSE;
        // kLongStart picks the 32-bit `start`, otherwise the optional 8-byte `start_time`. Only
        // the chosen one travels; the other keeps its value.
        if ((f & kLongStart) ? !xdr_int32_t(x, &a->start) : !opt_time(x, &a->start_time)) return FALSE;
        // A negative count is refused here because it sizes all three lists that follow.
        if (!xdr_int16_t(x, &a->count) || a->count < 0) return FALSE;
    }
    if (!exact_longs(x, &a->ftags, a->count) || !exact_shorts(x, &a->types, a->count)) return FALSE;
    // Only the Ex layouts carry the size list. Without kSizes the `sizes` list is neither coded
    // nor freed.
    if ((f & kSizes) && !exact_shorts(x, &a->sizes, a->count)) return FALSE;
    return i32(x, &a->word_b) && opt_i32(x, &a->cont);
}

// The values of an answer: nfields fields of v values each, against the
// reader's room (decode; the counts stay in `fv` for the free pass) or from
// the sender's buffers (encode: at most fv->nfields fields).
bool_t answer_values(XDR* x, int16_t nfields, int32_t v, FieldValues* fv) {
    // On decode fv->nfields is the reader's preset field count, so a wire answer with more fields
    // than the reader has is refused. On encode the same bound applies to the sender's table.
    if (nfields < 0 || v < 0 || nfields > fv->nfields) return FALSE;
    if (x->x_op == XDR_DECODE) {
        // Into the reader's buffers: no more fields nor values than it has room for.
        if (fv->bufs != nullptr && u_int(v) > fv->room) return FALSE;
        // The wire counts replace the preset ones so the later free pass walks exactly the fields
        // and values that arrived. For example, a reader preset to 3 fields that receives 2 ends
        // with fv->nfields == 2.
        fv->nfields = nfields;
        fv->n = u_int(v);
        return xdr_FieldValues(x, fv);
    }
    // Encoding works on a copy so the sender's FieldValues keeps its own counts after the call.
    FieldValues sent = *fv;
    sent.nfields = nfields;
    sent.n = u_int(v);
    return xdr_FieldValues(x, &sent);
}

// A fixed run of characters or shorts into a reader's buffer, or allocated.
template <class T>
bool_t run(XDR* x, T** p, u_int n, bool owned, bool_t (*bulk)(XDR*, T*, u_int)) {
    // Nothing is freed here; owned runs are released by the caller, as xdr_HisAsciiResult does on
    // its free pass.
    if (x->x_op == XDR_FREE) return TRUE;
    if (n == 0) return TRUE;
    // Only an owned result with an empty slot gets a fresh zeroed run. A preset slot is filled in
    // place, and an unowned empty slot makes the final check fail.
    if (x->x_op == XDR_DECODE && owned && *p == nullptr) {
        // Caps the run at kMaxHisBlock bytes, so a width times count taken from the wire cannot
        // size an unbounded allocation.
        if (size_t(n) * sizeof(T) > kMaxHisBlock) return FALSE;
        *p = static_cast<T*>(std::calloc(n, sizeof(T)));
        if (*p == nullptr) return FALSE;
    }
    return *p != nullptr && bulk(x, *p, n);
}

}  // namespace

bool_t xdr_RhisdataArgs(XDR* x, HisReadArgs* a) { return his_read_args(x, a, kLongStart); }
bool_t xdr_RhisdataxArgs(XDR* x, HisReadArgs* a) { return his_read_args(x, a, 0); }
// Both bits are set: a long start and a size list.
bool_t xdr_RhisdataExArgs(XDR* x, HisReadArgs* a) { return his_read_args(x, a, kLongStart | kSizes); }
bool_t xdr_RhisdataxExArgs(XDR* x, HisReadArgs* a) { return his_read_args(x, a, kSizes); }

bool_t xdr_HisReadResult(XDR* x, HisReadResult* r) {
    // Only the value buffers are released on the free pass.
    if (x->x_op == XDR_FREE) return xdr_FieldValues(x, &r->values);
    if (!xdr_int16_t(x, &r->nfields) || !xdr_int32_t(x, &r->v)) return FALSE;
    if (!opt_i32(x, &r->cont) || !opt_i32(x, &r->nvalues) || !opt_i16(x, &r->nfields_out) ||
        !opt_i16(x, &r->word_c) || !opt_errblock(x, &r->eb))
        return FALSE;
    // The nfields and v just coded drive the value section, so they must travel before it.
    return answer_values(x, r->nfields, r->v, &r->values);
}

bool_t xdr_HisAsciiResult(XDR* x, HisAsciiResult* r) {
    if (x->x_op == XDR_FREE) {
        // Only tables allocated by decoding are released, and caller buffers are left alone. The
        // per-table null checks cover a failed allocation of either table.
        if (r->owned) {
            for (int f = 0; f < r->nfields; ++f) {
                if (r->texts) std::free(r->texts[f]);
                if (r->words) std::free(r->words[f]);
            }
            std::free(r->texts);
            std::free(r->words);
            r->texts = nullptr;
            r->words = nullptr;
            r->owned = 0;
        }
        return TRUE;
    }
    if (!xdr_int16_t(x, &r->nfields) || !xdr_int32_t(x, &r->v)) return FALSE;
    if (!opt_i32(x, &r->cont) || !opt_i32(x, &r->nvalues) || !opt_i16(x, &r->out1) || !opt_i16(x, &r->out2) ||
        !opt_errblock(x, &r->eb))
        return FALSE;
    // nfields_room bounds the field count in both directions. `types` must cover every field,
    // since each field's width comes from it.
    if (r->nfields < 0 || r->v < 0 || r->nfields > r->nfields_room) return FALSE;
    if (r->nfields > 0 && r->types == nullptr) return FALSE;
    const u_int v = u_int(r->v);
    if (x->x_op == XDR_DECODE) {
        // With no preset text table, decoding allocates both tables with one spare null slot each
        // and marks them owned. In this case v is capped by kMaxHisValues instead of the reader's
        // room.
        if (r->texts == nullptr) {
            if (v > kMaxHisValues) return FALSE;
            r->texts = static_cast<char**>(std::calloc(size_t(r->nfields) + 1, sizeof(char*)));
            r->words = static_cast<int16_t**>(std::calloc(size_t(r->nfields) + 1, sizeof(int16_t*)));
            r->owned = 1;
            if (r->texts == nullptr || r->words == nullptr) return FALSE;
        } else if (v > r->room || r->words == nullptr) {
            return FALSE;
        }
    } else if (r->nfields > 0 && (r->texts == nullptr || r->words == nullptr)) {
        return FALSE;
    }
    // Read once so every run in both loops agrees on whether missing slots are allocated.
    const bool owned = r->owned != 0;
    for (int f = 0; f < r->nfields; ++f) {
        const int16_t w = r->types[f];
        if (w < DA_DT_CHAR_MIN || w > DA_DT_CHAR_MAX) return FALSE;
        // Each field's text run is w times v characters. For example, width 8 and 10 values give
        // one run of 80 characters.
        if (!run<char>(x, &r->texts[f], u_int(w) * v, owned, xdr_chars)) return FALSE;
    }
    // The word runs follow all the text runs on the wire, one run of v shorts per field.
    for (int f = 0; f < r->nfields; ++f)
        if (!run<int16_t>(x, &r->words[f], v, owned, xdr_shorts)) return FALSE;
    return TRUE;
}

// ---- RHIS34DATA and RHIS34INTERPOLATE ----------------------------------------

namespace {

// Bits selecting the RHIS34 argument layouts; the size list is chosen by the separate `sizes`
// argument.
enum : unsigned {
    kFourHead = 1,   // four request words before the record id, three times
    kFlags = 2,      // the buffer flags close the record
};

bool_t his34_args(XDR* x, His34ReadArgs* a, unsigned f, bool sizes) {
    // With kFourHead the layout has 4 head words and 3 times (381); otherwise it has 3 head words
    // and 2 times (267, 339).
    const int nhead = (f & kFourHead) ? 4 : 3;
    const int ntimes = (f & kFourHead) ? 3 : 2;
    if (x->x_op != XDR_FREE) {
        if (!lead(x, &a->lead)) return FALSE;
        for (int i = 0; i < nhead; ++i)
            if (!xdr_int32_t(x, &a->head[i])) return FALSE;
        if (!xdr_int32_t(x, &a->recid) || !xdr_int32_t(x, &a->word_r)) return FALSE;
        for (int i = 0; i < ntimes; ++i)
            if (!opt_time(x, &a->t[i])) return FALSE;
        if (!xdr_int16_t(x, &a->count) || a->count < 0) return FALSE;
    }
    if (!exact_longs(x, &a->ftags, a->count) || !exact_shorts(x, &a->types, a->count)) return FALSE;
    if (sizes && !exact_shorts(x, &a->sizes, a->count)) return FALSE;
    if (!i32(x, &a->word_n) || !i32(x, &a->statuses_addr) || !i32(x, &a->times_addr)) return FALSE;
    // Only 267 closes with the flag list, one char per field, sized by count like the other lists.
    if (f & kFlags) return exact_list(x, &a->buffer_flags, reinterpret_cast<xdrproc_t>(xdr_char), a->count);
    return TRUE;
}

}  // namespace

bool_t xdr_Rhis34dataArgs(XDR* x, His34ReadArgs* a) { return his34_args(x, a, kFlags, false); }
bool_t xdr_Rhis34dataExArgs(XDR* x, His34ReadArgs* a) { return his34_args(x, a, 0, true); }
bool_t xdr_Rhis34interpolateArgs(XDR* x, His34ReadArgs* a) { return his34_args(x, a, kFourHead, true); }

bool_t xdr_His34ReadResult(XDR* x, His34ReadResult* r) {
    // The free pass always offers both per-value lists, whether or not they were coded. The shared
    // list coder frees only what decoding allocated.
    if (x->x_op == XDR_FREE)
        return xdr_into_shorts(x, &r->statuses) && xdr_into_times(x, &r->times) && xdr_FieldValues(x, &r->values);
    if (!xdr_int16_t(x, &r->nfields) || !xdr_int32_t(x, &r->v)) return FALSE;
    if (!opt_i32(x, &r->nvalues) || !opt_i16(x, &r->word) || !opt_errblock(x, &r->eb)) return FALSE;
    // with_statuses and with_times are not sent, so reader and sender must set them alike or the
    // rest of the answer is misread.
    if (r->with_statuses && !xdr_into_shorts(x, &r->statuses)) return FALSE;
    if (r->with_times && !xdr_into_times(x, &r->times)) return FALSE;
    return answer_values(x, r->nfields, r->v, &r->values);
}

// ---- RHIS34AGGR and RHIS34AGGREG ----------------------------------------------

bool_t xdr_His34AggrResult(XDR* x, His34AggrResult* r) {
    if (x->x_op == XDR_FREE) return xdr_into_aggrs(x, &r->records);
    // nrecords travels as its own word, separate from the records list's own count.
    return xdr_int32_t(x, &r->nrecords) && xdr_into_aggrs(x, &r->records) && opt_errblock(x, &r->eb);
}

bool_t xdr_His34AggregArgs(XDR* x, His34AggregArgs* a) {
    if (x->x_op != XDR_FREE) {
        if (!lead(x, &a->lead) || !xdr_int32_t(x, &a->w1) || !xdr_int32_t(x, &a->w2) ||
            !xdr_int32_t(x, &a->recid) || !xdr_int32_t(x, &a->w4))
            return FALSE;
        for (auto& t : a->t)
            if (!opt_time(x, &t)) return FALSE;
        if (!xdr_int32_t(x, &a->w8) || !xdr_int32_t(x, &a->w9) || !xdr_int32_t(x, &a->w10)) return FALSE;
        // Each k is checked as it is decoded because it sizes one code list; a negative value or
        // one above kMaxList fails.
        for (auto& k : a->k)
            if (!xdr_int32_t(x, &k) || k < 0 || u_int(k) > kMaxList) return FALSE;
    }
    // On the free pass the k values already in the record size the three lists being released.
    for (int i = 0; i < 3; ++i)
        if (!exact_shorts(x, &a->codes[i], a->k[i])) return FALSE;
    return TRUE;
}

bool_t xdr_His34AggregResult(XDR* x, His34AggregResult* r) {
    if (x->x_op == XDR_FREE)
        return xdr_into_times(x, &r->times) && xdr_into_doubles(x, &r->values) && xdr_into_shorts(x, &r->words);
    return opt_i32(x, &r->n) && xdr_into_times(x, &r->times) && xdr_into_doubles(x, &r->values) &&
           xdr_into_shorts(x, &r->words) && opt_errblock(x, &r->eb);
}

// ---- text reads and information calls ---------------------------------------------

bool_t xdr_NlhisasciiArgs(XDR* x, NlhisasciiArgs* a) {
    // The free pass releases only the text.
    if (x->x_op == XDR_FREE) return bytes(x, &a->text, kRecordTextMax);
    return lead(x, &a->lead) && xdr_int32_t(x, &a->recid) && xdr_int32_t(x, &a->w2) && xdr_int32_t(x, &a->w3) &&
           xdr_int32_t(x, &a->w4) && opt_time(x, &a->time) && xdr_char(x, &a->w6) &&
           bytes(x, &a->text, kMaxList) && opt_i16(x, &a->inout);
}

bool_t xdr_NlhisasciiResult(XDR* x, NlhisasciiResult* r) {
    if (x->x_op == XDR_FREE) return xdr_into_bytes(x, &r->text);
    // The text is bounded by kMaxList and lands in the reader's buffer when one is preset.
    return xdr_into_bytes(x, &r->text, kMaxList) && opt_i16(x, &r->inout) && opt_i16(x, &r->out) &&
           opt_errblock(x, &r->eb);
}

bool_t xdr_GethisliResult(XDR* x, GethisliResult* r) {
    // Only the byte list is released on the free pass, and only when decoding allocated it.
    if (x->x_op == XDR_FREE) return xdr_into_bytes(x, &r->bytes);
    return opt_i32(x, &r->inout) && xdr_into_bytes(x, &r->bytes, kMaxList) && opt_i16(x, &r->w6) &&
           opt_i16(x, &r->w7) && opt_i16(x, &r->w8);
}

}  // namespace vq34
