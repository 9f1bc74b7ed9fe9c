/*
 * Codes the occurrence read, write, delete and insert records. Most of them travel through
 * OccBuffer: count occurrences of one datatype, each occ_size bytes wide. Character types (type >
 * 0) go as one counted byte run; other types go as an element count followed by each value. A
 * decode either fills a buffer the caller supplied, within its room, or allocates one and marks it
 * owned; free releases only owned storage. Write arguments fix the buffer to the occurrence range,
 * read results cap it by the done count, and in free mode value lists are released before the type
 * lists their walk reads.
 */
#include "proto/data_occs.h"

#include <rpc/rpc.h>

#include <new>

namespace vq34 {
using namespace wire;

size_t occ_size(int16_t type) {
    // Types 1..600 are character widths rounded up to an even size: 7 gives 8 and 10 stays 10.
    if (type >= 1 && type <= 600) return size_t(type + (type & 1));
    // An invalid type gives 0, which the coders below treat as failure.
    if (!datatype_valid(type)) return 0;
    return size_t(datatype_words(type)) * 2;
}

bool_t xdr_OccBuffer(XDR* x, OccBuffer* b) {
    size_t esize = occ_size(b->type);
    if (x->x_op == XDR_FREE) {
        // Variable-text elements hold their own text, which is released element by element before
        // the buffer itself.
        if (b->owned && b->buf) {
            if (datatype_is_vartext(b->type))
                for (u_int i = 0; i < b->count; ++i)
                    xdr_value(x, b->type, static_cast<char*>(b->buf) + i * esize, TextMode::Allocate);
            free(b->buf);
        }
        // Caller-supplied buffers are left untouched, and only owned ones are reset.
        if (b->owned) {
            b->buf = nullptr;
            b->owned = 0;
        }
        return TRUE;
    }
    if (esize == 0) return FALSE;
    u_int n = b->count;
    // Character occurrences send a byte count, not an element count.
    if (b->type > 0) {
        // Character occurrences: counted bytes.
        u_int nbytes = u_int(n * esize);
        if (!xdr_u_int(x, &nbytes)) return FALSE;
        if (x->x_op == XDR_DECODE) {
            // On decode the byte count must be a whole number of occurrences: with type 7 (8 bytes
            // each), 24 gives 3 and 20 is refused.
            if (nbytes % esize != 0) return FALSE;
            n = u_int(nbytes / esize);
        }
    } else if (!xdr_u_int(x, &n)) {
        return FALSE;
    }
    if (x->x_op == XDR_DECODE) {
        if (b->buf) {
            // A decode into the caller's buffer may not exceed its room, so room must be set
            // before the call.
            if (int64_t(n) > b->room) return FALSE;
        } else {
            if (n > kMaxList) return FALSE;
            // At least one element is allocated, so even an empty decode yields a non-null owned
            // buffer.
            b->buf = calloc(n ? n : 1, esize);
            if (!b->buf) return FALSE;
            b->owned = 1;
        }
        b->count = n;
    } else if (n > 0 && !b->buf) {
        return FALSE;
    }
    if (b->type > 0) {
        u_int nbytes = u_int(n * esize);
        if (!xdr_opaque(x, static_cast<char*>(b->buf), nbytes)) return FALSE;
        return TRUE;
    }
    // The text mode follows ownership: owned buffers let xdr_value allocate text, while caller
    // buffers take text in place.
    TextMode mode = b->owned ? TextMode::Allocate : TextMode::IntoCaller;
    for (u_int i = 0; i < n; ++i)
        if (!xdr_value(x, b->type, static_cast<char*>(b->buf) + i * esize, mode)) return FALSE;
    return TRUE;
}

// Follows OccBuffer's scheme: a caller array bounded by room, or else an owned calloc of at least
// one block.
bool_t xdr_EbList(XDR* x, EbList* l) {
    if (x->x_op == XDR_FREE) {
        if (l->owned) free(l->ptr);
        if (l->owned) {
            l->ptr = nullptr;
            l->owned = 0;
        }
        return TRUE;
    }
    u_int n = l->count;
    if (!xdr_u_int(x, &n)) return FALSE;
    if (x->x_op == XDR_DECODE) {
        if (l->ptr) {
            if (int64_t(n) > l->room) return FALSE;
        } else {
            if (n > kMaxList) return FALSE;
            l->ptr = static_cast<ERRBLOCK*>(calloc(n ? n : 1, sizeof(ERRBLOCK)));
            if (!l->ptr) return FALSE;
            l->owned = 1;
        }
        l->count = n;
    } else if (n > 0 && !l->ptr) {
        return FALSE;
    }
    for (u_int i = 0; i < n; ++i)
        if (!xdr_errblock(x, &l->ptr[i])) return FALSE;
    return TRUE;
}

namespace {

// Free skips the char, since it owns nothing.
bool_t ch(XDR* x, char* c) { return x->x_op == XDR_FREE || xdr_char(x, c); }

// The occurrence buffer of a write: exactly the range's occurrences.
bool_t range_buffer(XDR* x, OccBuffer* b, int16_t type, int16_t first, int16_t last) {
    // The type comes from the arguments, not from the buffer, so a decoded buffer uses the type
    // read earlier.
    if (x->x_op != XDR_FREE) b->type = type;
    int n = occ_range(first, last);
    // On decode room is the range's size, which bounds a caller buffer, and the count check
    // afterwards demands exactly that many occurrences.
    if (x->x_op == XDR_ENCODE) b->count = u_int(n);
    if (x->x_op == XDR_DECODE) b->room = n;
    if (!xdr_OccBuffer(x, b)) return FALSE;
    return x->x_op != XDR_DECODE || b->count == u_int(n);
}

// Unlike data_names.cpp's exact_list, encode and free use the general kMaxList cap, and only a
// decode is capped at count.
template <class T>
bool_t exact(XDR* x, List<T>* l, xdrproc_t elem, int count) {
    if (x->x_op == XDR_ENCODE && l->count != u_int(count)) return FALSE;
    if (!list(x, l, elem, x->x_op == XDR_DECODE ? u_int(count) : kMaxList)) return FALSE;
    return x->x_op != XDR_DECODE || l->count == u_int(count);
}

bool_t occ_head(XDR* x, OccArgs* a) { return lead(x, &a->lead) && i32(x, &a->recid) && i32(x, &a->ftag); }

}  // namespace

bool_t xdr_RdboccsArgs(XDR* x, OccArgs* a) {
    // Here the range comes before the type.
    return occ_head(x, a) && i16(x, &a->first) && i16(x, &a->last) && i16(x, &a->type);
}
bool_t xdr_RdboccsExArgs(XDR* x, OccArgs* a) { return xdr_RdboccsArgs(x, a) && i16(x, &a->text_size); }
bool_t xdr_WdboccsArgs(XDR* x, OccArgs* a) {
    // The buffer follows the header, so a decode already knows the type and range when it reaches
    // the buffer.
    return xdr_RdboccsArgs(x, a) && range_buffer(x, &a->occ, a->type, a->first, a->last);
}
bool_t xdr_IrdboccsArgs(XDR* x, OccArgs* a) {
    // This variant sends the type before the range and adds the option char.
    return occ_head(x, a) && i16(x, &a->type) && i16(x, &a->first) && i16(x, &a->last) && ch(x, &a->option);
}
bool_t xdr_IrdboccsExArgs(XDR* x, OccArgs* a) { return xdr_IrdboccsArgs(x, a) && i16(x, &a->text_size); }
bool_t xdr_IwdboccsArgs(XDR* x, OccArgs* a) {
    // Here the option char sits between the type and the range.
    return occ_head(x, a) && i16(x, &a->type) && ch(x, &a->option) && i16(x, &a->first) && i16(x, &a->last) &&
           range_buffer(x, &a->occ, a->type, a->first, a->last);
}

// A read's occurrence buffer: at most the done count (and the reader's room).
static bool_t read_buffer(XDR* x, OccResult* r) {
    if (x->x_op == XDR_FREE) return xdr_OccBuffer(x, &r->occ);
    // An absent done counts as 0, so any non-empty buffer then fails.
    int done = r->done.present ? r->done.value : 0;
    if (x->x_op == XDR_ENCODE && int64_t(r->occ.count) > done) return FALSE;
    if (!xdr_OccBuffer(x, &r->occ)) return FALSE;
    return x->x_op != XDR_DECODE || int64_t(r->occ.count) <= done;
}

bool_t xdr_RdboccsResult(XDR* x, OccResult* r) {
    return opt_i16(x, &r->done) && i16(x, &r->type) && opt_errblock(x, &r->eb) && read_buffer(x, r);
}
bool_t xdr_RdboccsExResult(XDR* x, OccResult* r) {
    return opt_i16(x, &r->done) && i16(x, &r->type) && i16(x, &r->extra) && opt_errblock(x, &r->eb) &&
           read_buffer(x, r);
}
bool_t xdr_IrdboccsResult(XDR* x, OccResult* r) {
    return i16(x, &r->extra) && opt_i16(x, &r->done) && xdr_EbList(x, &r->ebs) && opt_errblock(x, &r->eb) &&
           read_buffer(x, r);
}
// Write results carry no occurrence buffer.
bool_t xdr_IwdboccsResult(XDR* x, OccResult* r) {
    return opt_i16(x, &r->done) && xdr_EbList(x, &r->ebs) && opt_errblock(x, &r->eb);
}

static bool_t xocc_args(XDR* x, XOccArgs* a, bool sizes, bool values) {
    // Free mode: the values first, their walk needs the type list.
    if (x->x_op == XDR_FREE && values && !xdr_ValuePtrs(x, &a->values)) return FALSE;
    if (x->x_op != XDR_FREE) {
        if (!lead(x, &a->lead) || !i32(x, &a->recid) || !i32(x, &a->ftag) || !i16(x, &a->first) ||
            !i16(x, &a->last) || !ch(x, &a->option))
            return FALSE;
    }
    int n = occ_range(a->first, a->last);
    if (!exact(x, &a->types, reinterpret_cast<xdrproc_t>(xdr_int16_t), n)) return FALSE;
    if (sizes && !exact(x, &a->sizes, reinterpret_cast<xdrproc_t>(xdr_int16_t), n)) return FALSE;
    if (values && x->x_op != XDR_FREE) {
        if (x->x_op == XDR_DECODE) {
            // On decode the value list borrows the type list's storage, so types must outlive
            // values.
            a->values.types = a->types.ptr;
            a->values.count = n;
        }
        if (!xdr_ValuePtrs(x, &a->values)) return FALSE;
    }
    return TRUE;
}
bool_t xdr_XrdboccsArgs(XDR* x, XOccArgs* a) { return xocc_args(x, a, false, false); }
bool_t xdr_XrdboccsExArgs(XDR* x, XOccArgs* a) { return xocc_args(x, a, true, false); }
bool_t xdr_XwdboccsArgs(XDR* x, XOccArgs* a) { return xocc_args(x, a, false, true); }

bool_t xdr_XrdboccsResult(XDR* x, XOccResult* r) {
    if (x->x_op == XDR_FREE) return xdr_EbList(x, &r->ebs) && xdr_ValuePtrs(x, &r->values);
    if (!xdr_int16_t(x, &r->s1) || !xdr_int16_t(x, &r->s2) || !opt_i16(x, &r->done) || !opt_errblock(x, &r->eb) ||
        !xdr_EbList(x, &r->ebs))
        return FALSE;
    // done says how many values are coded, and it must fall within the values the caller provided.
    int n = r->done.present ? r->done.value : 0;
    if (n < 0 || n > r->values.count) return FALSE;
    return first_values(x, &r->values, n, xdr_ValuePtrs, &ValuePtrs::ptrs);
}
bool_t xdr_XwdboccsResult(XDR* x, XOccResult* r) {
    return opt_i16(x, &r->done) && xdr_EbList(x, &r->ebs) && opt_errblock(x, &r->eb);
}

static bool_t mocc_args(XDR* x, MOccArgs* a, int kind) {  // 0: 192, 1: 330, 2: 194
    if (x->x_op != XDR_FREE) {
        // A negative count is refused before it sizes any list.
        if (!lead(x, &a->lead) || !xdr_int32_t(x, &a->recid) || !xdr_int16_t(x, &a->count) || a->count < 0)
            return FALSE;
        // Only 194 sends first and last before the lists; the other kinds send them at the end.
        if (kind == 2 && (!xdr_int16_t(x, &a->first) || !xdr_int16_t(x, &a->last))) return FALSE;
    }
    if (!exact(x, &a->ftags, reinterpret_cast<xdrproc_t>(xdr_int32_t), a->count)) return FALSE;
    if (!exact(x, &a->types, reinterpret_cast<xdrproc_t>(xdr_int16_t), a->count)) return FALSE;
    if (kind == 1 && !exact(x, &a->sizes, reinterpret_cast<xdrproc_t>(xdr_int16_t), a->count)) return FALSE;
    if (kind != 2) return x->x_op == XDR_FREE || (xdr_int16_t(x, &a->first) && xdr_int16_t(x, &a->last));
    // 194: the buffers. A decoder allocates the table of buffers.
    if (x->x_op == XDR_FREE) {
        // The table came from new[], so it is released with delete[] after each buffer frees its
        // own storage.
        if (a->owned && a->occs) {
            for (int i = 0; i < a->count; ++i) xdr_OccBuffer(x, &a->occs[i]);
            delete[] a->occs;
            a->occs = nullptr;
            a->owned = 0;
        }
        return TRUE;
    }
    if (x->x_op == XDR_DECODE) {
        // The allocation uses nothrow new so that failure returns FALSE, and it holds at least one
        // entry, so a zero count still gets a table.
        a->occs = new (std::nothrow) OccBuffer[size_t(a->count ? a->count : 1)];
        if (!a->occs) return FALSE;
        a->owned = 1;
    }
    if (a->count > 0 && !a->occs) return FALSE;
    for (int i = 0; i < a->count; ++i)
        if (!range_buffer(x, &a->occs[i], a->types.ptr[i], a->first, a->last)) return FALSE;
    return TRUE;
}
bool_t xdr_MrdboccsArgs(XDR* x, MOccArgs* a) { return mocc_args(x, a, 0); }
bool_t xdr_MrdboccsExArgs(XDR* x, MOccArgs* a) { return mocc_args(x, a, 1); }
bool_t xdr_MwdboccsArgs(XDR* x, MOccArgs* a) { return mocc_args(x, a, 2); }

bool_t xdr_MrdboccsResult(XDR* x, MOccResult* r) {
    if (x->x_op == XDR_FREE) {
        // Each buffer frees only what it owns; the table is freed only if it is owned.
        if (r->occs) {
            for (int i = 0; i < r->nocc; ++i) xdr_OccBuffer(x, &r->occs[i]);
            if (r->owned) {
                free(r->occs);
                r->occs = nullptr;
                r->owned = 0;
            }
        }
        return TRUE;
    }
    for (int i = 0; i < 3; ++i)
        if (!xdr_int16_t(x, &r->s[i])) return FALSE;
    if (!opt_i16(x, &r->done) || !opt_i16(x, &r->field_out) || !opt_errblock(x, &r->eb)) return FALSE;
    // nocc never travels, so the caller sets nocc and occs before a decode.
    if (r->nocc < 0 || (r->nocc > 0 && !r->occs)) return FALSE;
    for (int i = 0; i < r->nocc; ++i)
        if (!xdr_OccBuffer(x, &r->occs[i])) return FALSE;
    return TRUE;
}
bool_t xdr_MwdboccsResult(XDR* x, MOccResult* r) {
    return opt_i16(x, &r->done) && opt_i16(x, &r->field_out) && opt_errblock(x, &r->eb);
}

bool_t xdr_DeloccsArgs(XDR* x, DelOccArgs* a) {
    // The range travels as longs here, unlike the shorts of the read and write calls.
    return lead(x, &a->lead) && i32(x, &a->recid) && i32(x, &a->ftag) && i32(x, &a->first) && i32(x, &a->last);
}

bool_t xdr_InsoccsArgs(XDR* x, InsOccArgs* a) {
    // Free mode: the values first, their walk needs the type list.
    if (x->x_op == XDR_FREE) {
        // The values are freed first, because their walk reads the type list that exact() releases
        // below.
        if (!xdr_ValuePtrs(x, &a->values)) return FALSE;
    } else {
        // A negative n is refused before it sizes the two lists.
        if (!lead(x, &a->lead) || !xdr_int32_t(x, &a->recid) || !xdr_int32_t(x, &a->ftag) ||
            !xdr_int16_t(x, &a->n) || a->n < 0 || !xdr_int32_t(x, &a->a) || !xdr_int32_t(x, &a->b))
            return FALSE;
    }
    if (!exact(x, &a->longs, reinterpret_cast<xdrproc_t>(xdr_int32_t), a->n)) return FALSE;
    if (!exact(x, &a->types, reinterpret_cast<xdrproc_t>(xdr_int16_t), a->n)) return FALSE;
    if (x->x_op == XDR_FREE) return TRUE;
    if (x->x_op == XDR_DECODE) {
        // The value list borrows the decoded type list, so types must outlive values.
        a->values.types = a->types.ptr;
        a->values.count = a->n;
    }
    return xdr_ValuePtrs(x, &a->values);
}

bool_t xdr_InsoccsResult(XDR* x, InsOccResult* r) {
    // Free returns at once, with no release pass over any field.
    if (x->x_op == XDR_FREE) return TRUE;
    if (!xdr_int16_t(x, &r->unused)) return FALSE;
    // The number of optional shorts is fixed by the size of out.
    for (auto& o : r->out)
        if (!opt_i16(x, &o)) return FALSE;
    return opt_errblock(x, &r->eb);
}

}  // namespace vq34
