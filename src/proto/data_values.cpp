/*
 * Codes the records of the field-value procedures over XDR: value lists kept in one buffer
 * (ValueList), values kept at separate addresses (ValuePtrs), the ten argument records and the
 * read and write results. Every argument coder goes through vals_args, whose flag set chooses
 * which members travel. Result coders read a count, an optional done count and an optional error
 * block, then check the value count against the room the reader preset before first_values codes
 * the values. Decoding without a caller buffer allocates one and sets `owned`. Free mode then
 * walks that buffer for its texts, so the type list must still be in place when freeing.
 */
#include "proto/data_values.h"

#include <rpc/rpc.h>

#include <vector>

namespace vq34 {
using namespace wire;

bool_t xdr_ValueList(XDR* x, ValueList* v) {
    if (x->x_op == XDR_FREE) {
        // Only a buffer that decoding allocated is walked (for its texts) and freed.
        if (v->owned && v->buf) {
            if (v->types) xdr_value_list(x, v->buf, v->types, v->count, TextMode::Allocate);
            free(v->buf);
        }
        if (v->owned) {
            v->buf = nullptr;
            v->owned = 0;
        }
        return TRUE;
    }
    // An empty or negative count codes nothing and succeeds even when no type list is set.
    if (v->count <= 0) return TRUE;
    if (!v->types) return FALSE;
    if (x->x_op == XDR_DECODE && !v->buf) {
        // A negative size from value_buffer_bytes means the type list cannot be sized, so decoding
        // fails before anything is allocated.
        long size = value_buffer_bytes(v->types, v->count);
        if (size < 0) return FALSE;
        v->buf = calloc(1, size_t(size) + 8);
        if (!v->buf) return FALSE;
        v->owned = 1;
    }
    // Owned buffers get allocated texts, which the free walk releases. A caller's buffer receives
    // its texts in place.
    return xdr_value_list(x, v->buf, v->types, v->count, v->owned ? TextMode::Allocate : TextMode::IntoCaller);
}

bool_t xdr_ValuePtrs(XDR* x, ValuePtrs* v) {
    if (x->x_op == XDR_FREE) {
        // Each value is walked for its texts before the single block is released.
        if (v->owned && v->ptrs) {
            for (int i = 0; i < v->count; ++i)
                if (v->types) xdr_value(x, v->types[i], v->ptrs[i], TextMode::Allocate);
            free(v->ptrs);  // one block: the pointer table, then the values
        }
        if (v->owned) {
            v->ptrs = nullptr;
            v->owned = 0;
        }
        return TRUE;
    }
    if (v->count <= 0) return TRUE;
    if (!v->types) return FALSE;
    if (x->x_op == XDR_DECODE && !v->ptrs) {
        size_t n = size_t(v->count);
        // Each value slot is its type's word count times two bytes, rounded up to 16. For example,
        // 3 words is 6 bytes and takes a 16-byte slot, while 9 words is 18 bytes and takes 32.
        auto slot = [](int16_t t) { return (size_t(datatype_words(t)) * 2 + 15) / 16 * 16; };
        // The pointer table is padded to 16 bytes so the first slot stays aligned. For example, 3
        // pointers of 8 bytes fill 24 bytes, padded to 32.
        size_t head = (n * sizeof(void*) + 15) / 16 * 16;
        size_t size = head;
        for (size_t i = 0; i < n; ++i) {
            // An invalid type fails the decode before anything is allocated.
            if (!datatype_valid(v->types[i])) return FALSE;
            size += slot(v->types[i]);
        }
        char* block = static_cast<char*>(calloc(1, size));
        if (!block) return FALSE;
        v->ptrs = reinterpret_cast<void**>(block);
        char* p = block + head;
        for (size_t i = 0; i < n; ++i) {
            v->ptrs[i] = p;
            p += slot(v->types[i]);
        }
        v->owned = 1;
    }
    for (int i = 0; i < v->count; ++i) {
        // A caller-supplied table with a null entry fails instead of being written through.
        if (!v->ptrs[i]) return FALSE;
        if (!xdr_value(x, v->types[i], v->ptrs[i], v->owned ? TextMode::Allocate : TextMode::IntoCaller))
            return FALSE;
    }
    return TRUE;
}

namespace {

// These bits pick the members vals_args codes, one combination per procedure coder.
enum Flags : unsigned {
    kSize = 1,     // size word
    kRecid = 2,    // record identifier
    kPairs = 4,    // pairs instead of field tags
    kSizes = 8,    // text-size list
    kValues = 16,  // the values follow
};

// A counted list that holds exactly `count` entries (bulk coded).
template <class T>
bool_t exact(XDR* x, List<T>* l, bool_t (*bulk)(XDR*, T*, u_int), int16_t count) {
    // An encoder must hold exactly `count` entries. A decoder caps the list at `count` and then
    // rejects a shorter one.
    if (x->x_op == XDR_ENCODE && l->count != u_int(count)) return FALSE;
    if (!bulk_list(x, l, bulk, x->x_op == XDR_DECODE ? u_int(count) : kMaxList)) return FALSE;
    return x->x_op != XDR_DECODE || l->count == u_int(count);
}

bool_t vals_args(XDR* x, ValsArgs* a, unsigned f) {
    // Free mode: the values first, their walk needs the type list.
    if (x->x_op == XDR_FREE && (f & kValues) && !xdr_ValueList(x, &a->values)) return FALSE;
    // In free mode the header words are left alone, and only the lists and values are released.
    if (x->x_op != XDR_FREE) {
        if (!lead(x, &a->lead)) return FALSE;
        if ((f & kSize) && !xdr_int32_t(x, &a->size_word)) return FALSE;
        if ((f & kRecid) && !xdr_int32_t(x, &a->recid)) return FALSE;
        // A negative count is rejected, so exact never receives a count that would wrap to a huge
        // unsigned value.
        if (!xdr_int16_t(x, &a->count) || a->count < 0) return FALSE;
    }
    if (f & kPairs) {
        if (!exact(x, &a->pairs, xdr_recid_pairs, a->count)) return FALSE;
    } else if (!exact(x, &a->ftags, xdr_longs, a->count)) {
        return FALSE;
    }
    if (!exact(x, &a->types, xdr_shorts, a->count)) return FALSE;
    if ((f & kSizes) && !exact(x, &a->sizes, xdr_shorts, a->count)) return FALSE;
    if ((f & kValues) && x->x_op != XDR_FREE) {
        // On decode the value list borrows the decoded type list and count, so the values are
        // decoded by the types just read.
        if (x->x_op == XDR_DECODE) {
            a->values.types = a->types.ptr;
            a->values.count = a->count;
        }
        if (!xdr_ValueList(x, &a->values)) return FALSE;
    }
    return TRUE;
}

// The number of values a result carries may not exceed what the reader has room for.
bool_t value_count_ok(XDR* x, int n, int room) { return x->x_op != XDR_DECODE || (n >= 0 && n <= room); }

}  // namespace

bool_t xdr_CRdbvalsArgs(XDR* x, ValsArgs* a) { return vals_args(x, a, kSize | kRecid); }
bool_t xdr_RdbvalsExArgs(XDR* x, ValsArgs* a) { return vals_args(x, a, kRecid | kSizes); }
bool_t xdr_CMrdbvalsArgs(XDR* x, ValsArgs* a) { return vals_args(x, a, kSize | kPairs); }
bool_t xdr_MrdbvalsExArgs(XDR* x, ValsArgs* a) { return vals_args(x, a, kPairs | kSizes); }
bool_t xdr_CWdbvalsArgs(XDR* x, ValsArgs* a) { return vals_args(x, a, kSize | kRecid | kValues); }
bool_t xdr_WdbvalsExArgs(XDR* x, ValsArgs* a) { return vals_args(x, a, kRecid | kSizes | kValues); }
bool_t xdr_CMwdbvalsArgs(XDR* x, ValsArgs* a) { return vals_args(x, a, kSize | kPairs | kValues); }
bool_t xdr_MwdbvalsExArgs(XDR* x, ValsArgs* a) { return vals_args(x, a, kPairs | kSizes | kValues); }
bool_t xdr_RdbdataArgs(XDR* x, ValsArgs* a) { return vals_args(x, a, kRecid); }
bool_t xdr_RdbdataExArgs(XDR* x, ValsArgs* a) { return vals_args(x, a, kRecid | kSizes); }

// Free mode releases only the value buffer; the header words need no freeing.
bool_t xdr_CRdbvalsResult(XDR* x, ValsReadResult* r) {
    if (x->x_op == XDR_FREE) return xdr_ValueList(x, &r->values);
    if (!xdr_int32_t(x, &r->unused_long) || !xdr_int16_t(x, &r->count)) return FALSE;
    if (!opt_i16(x, &r->done) || !opt_errblock(x, &r->eb)) return FALSE;
    // A decoder rejects a count above the `values.count` it preset. For example, with room 4, a
    // sent count of 5 fails.
    if (!value_count_ok(x, r->count, r->values.count)) return FALSE;
    return first_values(x, &r->values, r->count, xdr_ValueList, &ValueList::buf);
}

bool_t xdr_RdbvalsExResult(XDR* x, ValsReadResult* r) {
    if (x->x_op == XDR_FREE) return xdr_ValueList(x, &r->values);
    if (!xdr_int16_t(x, &r->unused_short)) return FALSE;
    if (!opt_i16(x, &r->done) || !opt_errblock(x, &r->eb)) return FALSE;
    // An absent done count means zero values follow.
    int n = r->done.present ? r->done.value : 0;
    // An encoder cannot announce more values than `values` holds.
    if (x->x_op == XDR_ENCODE && n > r->values.count) return FALSE;
    if (!value_count_ok(x, n, r->values.count)) return FALSE;
    return first_values(x, &r->values, n, xdr_ValueList, &ValueList::buf);
}

static bool_t rdbdata_result(XDR* x, ValsReadResult* r, bool by_done) {
    if (x->x_op == XDR_FREE) return xdr_ValuePtrs(x, &r->ptrs);
    if (!xdr_int16_t(x, &r->count)) return FALSE;
    if (!opt_i16(x, &r->done) || !opt_errblock(x, &r->eb)) return FALSE;
    // Record 274 takes its value count from the count word, and 337 takes it from the done count.
    int n = by_done ? (r->done.present ? r->done.value : 0) : r->count;
    if (x->x_op == XDR_ENCODE && n > r->ptrs.count) return FALSE;
    if (!value_count_ok(x, n, r->ptrs.count)) return FALSE;
    return first_values(x, &r->ptrs, n, xdr_ValuePtrs, &ValuePtrs::ptrs);
}
bool_t xdr_RdbdataResult(XDR* x, ValsReadResult* r) { return rdbdata_result(x, r, false); }
bool_t xdr_RdbdataExResult(XDR* x, ValsReadResult* r) { return rdbdata_result(x, r, true); }

// Codes the optional done count and then the optional error block, with nothing further.
bool_t xdr_DoneResult(XDR* x, DoneResult* r) { return opt_i16(x, &r->done) && opt_errblock(x, &r->eb); }

}  // namespace vq34
