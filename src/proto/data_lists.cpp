// Coders of the list, walk and folder records (proto/data_lists.h).
#include "proto/data_lists.h"

#include <cstdlib>

namespace vq34 {

using namespace wire;

namespace {

// Counted bytes into a buffer of the record (nothing to free).
bool_t fixed_bytes(XDR* x, char* buf, u_int* count, u_int max) {
    // Nothing to release on free, because the bytes live in an array inside the record and are
    // never allocated here.
    if (x->x_op == XDR_FREE) return TRUE;
    // On encode a count above the cap fails here, before any byte is written.
    if (x->x_op == XDR_ENCODE && *count > max) return FALSE;
    // xdr_bytes takes a char**; pointing a local at the record's array gives it a non-null target,
    // so a decode writes into that array instead of allocating.
    char* p = buf;
    return xdr_bytes(x, &p, count, max);
}

// All fields are inline, so free has nothing to do. The wire order is id, flags, name, name
// length. The 256-byte name array holds either width, so width only caps how many name bytes are
// accepted.
bool_t list_entry(XDR* x, ListEntryW* e, u_int width) {
    if (x->x_op == XDR_FREE) return TRUE;
    return xdr_int32_t(x, &e->id) && xdr_char(x, &e->flags) && fixed_bytes(x, e->name, &e->name_count, width) &&
           xdr_int16_t(x, &e->name_len);
}

// The entry coder (24 or 256 name bytes) is chosen per call, and at most kListEntriesMax (1000)
// entries are taken.
bool_t entries(XDR* x, List<ListEntryW>* l, bool long_names) {
    return list(x, l, reinterpret_cast<xdrproc_t>(long_names ? xdr_list_entry256 : xdr_list_entry24),
                kListEntriesMax);
}

// The leading longs are plain values and are skipped on free. The criteria list is reached in
// every mode, so free releases it.
bool_t record_list_args(XDR* x, RecordListArgs* a, bool audit) {
    if (x->x_op != XDR_FREE) {
        if (!lead(x, &a->lead) || !i32(x, &a->kind) || !i32(x, &a->recid) || !i32(x, &a->sel1) ||
            !i32(x, &a->sel2) || !i32(x, &a->sel3))
            return FALSE;
    }
    if (!list(x, &a->criteria, reinterpret_cast<xdrproc_t>(xdr_criterion), kListCriteriaMax)) return FALSE;
    // After the criteria only plain longs remain, so free stops here.
    if (x->x_op == XDR_FREE) return TRUE;
    if (!i32(x, &a->sel4)) return FALSE;
    // The audit-time forms alone carry the extra long, between sel4 and cursor.
    if (audit && !i32(x, &a->audit)) return FALSE;
    return i32(x, &a->cursor);
}

bool_t list_result(XDR* x, ListResult* r, bool long_names) {
    // The cursor comes before the entries; free skips it and goes straight to releasing the
    // entries.
    if (x->x_op != XDR_FREE && !i32(x, &r->cursor)) return FALSE;
    return entries(x, &r->entries, long_names);
}

bool_t index_result(XDR* x, IndexResult* r, bool long_names) {
    // Entries come first here, then the extra long and the optional ERRBLOCK.
    if (!entries(x, &r->entries, long_names)) return FALSE;
    if (x->x_op == XDR_FREE) return TRUE;
    return i32(x, &r->extra) && opt_errblock(x, &r->eb);
}

// A list of identifiers counted by a short word.
bool_t short_counted_ids(XDR* x, List<int32_t>* l) {
    // The list's storage must come from the calloc below (or another malloc-family call), since it
    // is released with std::free.
    if (x->x_op == XDR_FREE) {
        std::free(l->ptr);
        l->ptr = nullptr;
        l->count = 0;
        return TRUE;
    }
    // The count travels as a 16-bit word, not the usual unsigned int.
    int16_t n = int16_t(l->count);
    if (x->x_op == XDR_ENCODE && l->count > kMaxList) return FALSE;
    if (!xdr_int16_t(x, &n)) return FALSE;
    if (x->x_op == XDR_DECODE) {
        // A negative count from the wire is refused before anything is allocated.
        if (n < 0) return FALSE;
        l->count = u_int(n);
        // A zero count allocates nothing and leaves ptr as it was.
        if (n > 0) {
            l->ptr = static_cast<int32_t*>(std::calloc(size_t(n), sizeof(int32_t)));
            if (!l->ptr) return FALSE;
        }
    }
    // The same loop writes the ids on encode and reads them on decode.
    for (u_int k = 0; k < l->count; ++k)
        if (!xdr_int32_t(x, &l->ptr[k])) return FALSE;
    return TRUE;
}

}  // namespace

// The two routines differ only in the name cap: 24 bytes, or 256 for the _lname procedures.
bool_t xdr_list_entry24(XDR* x, ListEntryW* e) { return list_entry(x, e, 24); }
bool_t xdr_list_entry256(XDR* x, ListEntryW* e) { return list_entry(x, e, 256); }

bool_t xdr_criterion(XDR* x, CriterionW* c) {
    if (x->x_op == XDR_FREE) return TRUE;
    // The pattern cap is the size of its array (24 bytes).
    return xdr_int32_t(x, &c->ftag) && xdr_int16_t(x, &c->op) &&
           fixed_bytes(x, c->pattern, &c->pattern_count, sizeof c->pattern);
}

bool_t xdr_RecordListArgs(XDR* x, RecordListArgs* a) { return record_list_args(x, a, false); }
// This is the only caller that asks for the audit long.
bool_t xdr_RecordListAuditArgs(XDR* x, RecordListArgs* a) { return record_list_args(x, a, true); }
bool_t xdr_ListResult24(XDR* x, ListResult* r) { return list_result(x, r, false); }
bool_t xdr_ListResult256(XDR* x, ListResult* r) { return list_result(x, r, true); }
bool_t xdr_IndexResult24(XDR* x, IndexResult* r) { return index_result(x, r, false); }
bool_t xdr_IndexResult256(XDR* x, IndexResult* r) { return index_result(x, r, true); }

bool_t xdr_FolderArgs(XDR* x, FolderArgs* a) {
    // Lead and folder are plain longs and are skipped on free; the id list is still reached so
    // that free releases it.
    if (x->x_op != XDR_FREE && (!lead(x, &a->lead) || !i32(x, &a->folder))) return FALSE;
    return short_counted_ids(x, &a->ids);
}

bool_t xdr_SortArgs(XDR* x, SortArgs* a) {
    if (x->x_op != XDR_FREE && (!lead(x, &a->lead) || !i32(x, &a->selector))) return FALSE;
    // The ids use bulk_list with xdr_longs, not the short-counted form that folder calls use.
    return bulk_list(x, &a->ids, xdr_longs);
}

bool_t xdr_SortResult(XDR* x, SortResult* r) { return bulk_list(x, &r->ids, xdr_longs); }

}  // namespace vq34
