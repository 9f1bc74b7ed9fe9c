// Wire records of the synchronous multi-point history reads.
#include "proto/history_multi.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace vq34 {
using namespace wire;

namespace {

// Same decode-only mask as the asynchronous records: bits 0..20 and 31 of recid are kept.
constexpr uint32_t kKeepRecordBits = 0x801FFFFFu;

// A counted list of exactly n items at *p (a request's own lists). Decoding
// allocates it (an owned entry only).
template <class T>
bool_t exact_items(XDR* x, T** p, int64_t n, bool owned, bool_t (*bulk)(XDR*, T*, u_int)) {
    // Every request list is capped at kMaxHisValues whatever n is.
    if (n < 0 || n > int64_t(kMaxHisValues)) return FALSE;
    u_int count = u_int(n);
    if (!xdr_u_int(x, &count)) return FALSE;
    if (x->x_op == XDR_DECODE) {
        // Decoding a sent list is allowed only into an owned entry with a null pointer. A caller's
        // array is never allocated into.
        if (count != u_int(n) || !owned || *p != nullptr) return FALSE;
        *p = alloc_items<T>(count);
        if (*p == nullptr) return FALSE;
    } else if (count > 0 && *p == nullptr) {
        return FALSE;
    }
    return count == 0 || bulk(x, *p, count);
}

// A counted list of results into *p: encode n items; decode at most `room`
// items into the caller's list (which must exist when items come), or into
// an allocated one in an owned entry.
template <class T>
bool_t result_items(XDR* x, T** p, u_int n, u_int room, bool owned, bool_t (*bulk)(XDR*, T*, u_int)) {
    // On encode, n is sent. On decode the wire count is used instead, and n is ignored.
    u_int count = n;
    if (!xdr_u_int(x, &count)) return FALSE;
    if (x->x_op == XDR_DECODE) {
        // With no storage, an empty list is accepted and a non-empty one is allocated only in an
        // owned entry.
        if (*p == nullptr) {
            if (count == 0) return TRUE;
            if (!owned) return FALSE;
            *p = alloc_items<T>(count);
            if (*p == nullptr) return FALSE;
        } else if (count > room) {
            return FALSE;
        }
    } else if (count > 0 && *p == nullptr) {
        return FALSE;
    }
    return count == 0 || bulk(x, *p, count);
}

template <class E>
constexpr bool kInterp = std::is_same_v<E, HisInterpRequest>;

// The request words after word2 and the times of a data or interpolation entry.
template <class E>
bool_t words_and_times(XDR* x, E* e) {
    // Shared by the sent form, which is the only caller here. The interpolation form adds word6
    // and time3.
    if (!xdr_int32_t(x, &e->word3) || !xdr_int32_t(x, &e->word4) || !xdr_int32_t(x, &e->word5)) return FALSE;
    if constexpr (kInterp<E>) {
        if (!xdr_int32_t(x, &e->word6)) return FALSE;
        return xdr_time(x, &e->time1) && xdr_time(x, &e->time2) && xdr_time(x, &e->time3);
    } else {
        return xdr_time(x, &e->time1) && xdr_time(x, &e->time2);
    }
}

// A data or interpolation entry as it is sent. `lists`: the per-value lists
// and the values travel too (343, 382).
template <class E>
bool_t sent_entry(XDR* x, E* e, bool owned, bool lists) {
    if (!xdr_int32_t(x, &e->recid)) return FALSE;
    if (x->x_op == XDR_DECODE) e->recid = int32_t(uint32_t(e->recid) & kKeepRecordBits);
    if (!xdr_u_int(x, &e->word2) || !words_and_times(x, e)) return FALSE;
    if (!xdr_int32_t(x, &e->limit) || !xdr_int16_t(x, &e->nfields)) return FALSE;
    // Both counts size lists below, so negatives fail before any list is coded.
    if (e->limit < 0 || e->nfields < 0) return FALSE;
    auto* ftags = const_cast<int32_t**>(&e->ftags);
    auto* dtypes = const_cast<int16_t**>(&e->dtypes);
    // ftags comes before the per-value lists and dtypes after them, matching the 343 and 382
    // layouts.
    if (!exact_items<int32_t>(x, ftags, e->nfields, owned, bulk_longs)) return FALSE;
    // lists is false for 281, which sends no statuses, times or values.
    if (lists) {
        if (!exact_items<int16_t>(x, &e->statuses, e->limit, owned, bulk_shorts)) return FALSE;
        if (!exact_items<XTS>(x, &e->times, e->limit, owned, bulk_times)) return FALSE;
    }
    if (!exact_items<int16_t>(x, dtypes, e->nfields, owned, bulk_shorts)) return FALSE;
    if (!lists) return TRUE;
    // A sent block holds limit values per field, given as both the count and the room.
    FieldValues fv{e->dtypes, e->nfields, e->values, u_int(e->limit), u_int(e->limit), 0};
    if (x->x_op == XDR_DECODE && e->values != nullptr) return FALSE;
    const bool_t ok = xdr_FieldValues(x, &fv);
    // The entry owns the block even after a failed decode, so his_entry_release frees it.
    if (x->x_op == XDR_DECODE) e->values = fv.bufs;  // the entry owns it from here on
    return ok;
}

// A data or interpolation entry as it comes back.
template <class E>
bool_t returned_entry(XDR* x, E* e, bool owned) {
    // The caller sized its arrays from limit, so limit is the room; a negative limit gives room 0.
    const u_int room = e->limit > 0 ? u_int(e->limit) : 0;
    // Encode sends the entry's own counts. Decode reads into locals, so nothing lands in the entry
    // until the checks pass.
    int32_t nvalues = e->nvalues;
    int16_t status = e->status;
    if (!xdr_int32_t(x, &nvalues) || !xdr_int16_t(x, &status)) return FALSE;
    // Only a caller's (non-owned) entry bounds nvalues by room, for example limit 50 with nvalues
    // 60 fails.
    if (nvalues < 0 || (!owned && u_int(nvalues) > room)) return FALSE;
    if (x->x_op == XDR_DECODE) {
        e->nvalues = nvalues;
        e->status = status;
    }
    const u_int n = u_int(nvalues);
    if (!result_items<int16_t>(x, &e->statuses, n, room, owned, bulk_shorts)) return FALSE;
    if (!result_items<XTS>(x, &e->times, n, room, owned, bulk_times)) return FALSE;
    // nfields comes from the sent form (the caller's entry, or an owned entry's earlier decode).
    if (e->nfields < 0) return FALSE;
    if (n == 0 || e->nfields == 0) return TRUE;
    // Value storage must exist unless an owned entry is being decoded, where xdr_FieldValues may
    // provide it.
    if (e->values == nullptr && (x->x_op != XDR_DECODE || !owned)) return FALSE;
    // Here the count n and the room differ: n values are coded into space sized for room.
    FieldValues fv{e->dtypes, e->nfields, e->values, n, room, 0};
    const bool_t ok = xdr_FieldValues(x, &fv);
    if (x->x_op == XDR_DECODE) e->values = fv.bufs;
    return ok;
}

// The same seven items make up both the sent and the returned aggregate form. Unlike the other
// forms, recid is not masked.
bool_t aggr_items(XDR* x, HisAggrRequest* e) {
    return xdr_int32_t(x, &e->recid) && xdr_u_int(x, &e->word2) && xdr_int32_t(x, &e->word3) &&
           xdr_int32_t(x, &e->word4) && xdr_time(x, &e->time1) && xdr_time(x, &e->time2) &&
           xdr_int32_t(x, &e->nrecords);
}

bool_t aggr_sent(XDR* x, HisAggrRequest* e, bool owned) {
    // A sent aggregate entry decodes only into an owned array.
    if (x->x_op == XDR_DECODE && !owned) return FALSE;
    return aggr_items(x, e);
}

bool_t aggr_returned(XDR* x, HisAggrRequest* e, bool owned) {
    const u_int room = e->nrecords > 0 ? u_int(e->nrecords) : 0;
    // The returned items are decoded into a copy, so a bad nrecords leaves the entry untouched.
    // The copy keeps the entry's records pointer.
    HisAggrRequest got = *e;
    if (!aggr_items(x, &got)) return FALSE;
    // The caller's records array was sized from its own nrecords, for example 8, so a returned 9
    // fails.
    if (got.nrecords < 0 || (!owned && u_int(got.nrecords) > room)) return FALSE;
    if (x->x_op == XDR_DECODE) {
        got.records = e->records;
        *e = got;
    }
    return result_items<HisAggrRecord>(x, &e->records, u_int(e->nrecords), room, owned, bulk_aggrs);
}

bool_t aggreg_sent(XDR* x, HisAggregRequest* e, bool owned) {
    if (x->x_op == XDR_DECODE && !owned) return FALSE;
    if (!xdr_int32_t(x, &e->word1) || !xdr_int32_t(x, &e->word2) || !xdr_int32_t(x, &e->recid) ||
        !xdr_u_int(x, &e->word4) || !xdr_time(x, &e->time1) || !xdr_time(x, &e->time2) ||
        !xdr_time(x, &e->time3) || !xdr_int32_t(x, &e->word8) || !xdr_int32_t(x, &e->word9) ||
        !xdr_int32_t(x, &e->nintervals) || !xdr_int32_t(x, &e->k1) || !xdr_int32_t(x, &e->k2) ||
        !xdr_int32_t(x, &e->k3))
        return FALSE;
    // The three code lists are sized by k1, k2 and k3; a negative k fails in exact_items.
    return exact_items<int16_t>(x, const_cast<int16_t**>(&e->codes1), e->k1, owned, bulk_shorts) &&
           exact_items<int16_t>(x, const_cast<int16_t**>(&e->codes2), e->k2, owned, bulk_shorts) &&
           exact_items<int16_t>(x, const_cast<int16_t**>(&e->codes3), e->k3, owned, bulk_shorts);
}

// k x n items, or 0 for a negative factor.
u_int product_room(int32_t k, int32_t n) {
    // The product is computed in 64 bits, so two int32 factors cannot overflow, and it is capped
    // at kMaxHisValues; for example k 3 and n 10 give 30.
    if (k <= 0 || n <= 0) return 0;
    const uint64_t p = uint64_t(k) * uint64_t(n);
    return p > kMaxHisValues ? kMaxHisValues : u_int(p);
}

bool_t aggreg_returned(XDR* x, HisAggregRequest* e, bool owned) {
    // The caller's sizes are captured before decoding overwrites the counts.
    const int32_t room_n = e->nintervals;
    const int32_t room_k[3] = {e->k1, e->k2, e->k3};
    // The five counts in wire order. Encode sends the entry's values; decode fills w first, so the
    // entry changes only after the checks.
    int32_t w[5] = {e->nintervals, e->k1, e->k2, e->k3, e->nreturned};
    for (auto& v : w)
        if (!xdr_int32_t(x, &v)) return FALSE;
    for (auto v : w)
        if (v < 0) return FALSE;
    if (!owned) {
        // The counts of the answer stay within what the caller's lists were made for.
        if (w[0] > room_n || w[4] > room_n) return FALSE;
        for (int i = 0; i < 3; ++i)
            if (w[i + 1] > room_k[i]) return FALSE;
    }
    if (x->x_op == XDR_DECODE) {
        e->nintervals = w[0];
        e->k1 = w[1];
        e->k2 = w[2];
        e->k3 = w[3];
        e->nreturned = w[4];
    }
    const int32_t nr = e->nreturned;
    // The sent length of each list is k x nreturned, and the room is the caller's k x nintervals.
    // For example k1 2, nintervals 5 and nreturned 3 send 6 times into room for 10.
    return result_items<XTS>(x, &e->times, product_room(e->k1, nr), product_room(room_k[0], room_n), owned,
                             bulk_times) &&
           result_items<double>(x, &e->values, product_room(e->k2, nr), product_room(room_k[1], room_n), owned,
                                bulk_doubles) &&
           result_items<int16_t>(x, &e->words, product_room(e->k3, nr), product_room(room_k[2], room_n), owned,
                                 bulk_shorts);
}

// The counted list of entries, each through `entry`.
template <class E, class F>
bool_t entry_list(XDR* x, Entries<E>* l, F entry) {
    if (x->x_op == XDR_FREE) {
        if (l->owned && l->ptr != nullptr) {
            // Each owned entry first frees what its own pointers hold, then the array itself is
            // freed.
            for (u_int i = 0; i < l->count; ++i) his_entry_release(&l->ptr[i]);
            std::free(l->ptr);
        }
        if (l->owned) {
            l->ptr = nullptr;
            l->owned = 0;
            l->count = 0;
        }
        return TRUE;
    }
    if (!xdr_u_int(x, &l->count)) return FALSE;
    if (x->x_op == XDR_DECODE) {
        if (l->ptr != nullptr) {
            // Results decode into the reader's array, which is bounded by its room.
            if (l->count > l->room) return FALSE;
        } else {
            if (l->count > kMaxHisEntries) return FALSE;
            // As in the asynchronous list, at least one element is allocated and zeroed, so every
            // entry pointer starts null.
            l->ptr = static_cast<E*>(std::calloc(l->count ? l->count : 1, sizeof(E)));
            if (l->ptr == nullptr) return FALSE;
            l->owned = 1;
        }
    } else if (l->count > 0 && l->ptr == nullptr) {
        return FALSE;
    }
    for (u_int i = 0; i < l->count; ++i)
        if (!entry(x, &l->ptr[i], l->owned != 0)) return FALSE;
    return TRUE;
}

template <class E, class F>
bool_t smr_args(XDR* x, SmrHisArgs<E>* a, F entry) {
    if (x->x_op == XDR_FREE) return entry_list(x, &a->entries, entry);
    if (!lead(x, &a->lead) || !xdr_int32_t(x, &a->n) || a->n < 0) return FALSE;
    // n and the entry count must agree on encode, and again after decode.
    if (x->x_op == XDR_ENCODE && a->entries.count != u_int(a->n)) return FALSE;
    if (!entry_list(x, &a->entries, entry)) return FALSE;
    return a->entries.count == u_int(a->n);
}

enum class Order { EntriesFirst, EbFirst };

template <class E, class F>
bool_t smr_result(XDR* x, SmrHisResult<E>* r, Order order, F entry) {
    if (x->x_op == XDR_FREE) return entry_list(x, &r->entries, entry);
    if (!opt_i32(x, &r->out)) return FALSE;
    // The 343 and 382 results send the error block before the entries; the others send it after.
    if (order == Order::EbFirst) return opt_errblock(x, &r->eb) && entry_list(x, &r->entries, entry);
    return entry_list(x, &r->entries, entry) && opt_errblock(x, &r->eb);
}

// 281 sends no per-value lists or values; 343 does.
auto data_sent_281 = [](XDR* x, HisDataRequest* e, bool owned) { return sent_entry(x, e, owned, false); };
auto data_sent_343 = [](XDR* x, HisDataRequest* e, bool owned) { return sent_entry(x, e, owned, true); };
auto interp_sent = [](XDR* x, HisInterpRequest* e, bool owned) { return sent_entry(x, e, owned, true); };
auto data_back = [](XDR* x, HisDataRequest* e, bool owned) { return returned_entry(x, e, owned); };
auto interp_back = [](XDR* x, HisInterpRequest* e, bool owned) { return returned_entry(x, e, owned); };

}  // namespace

// Entries from a sent form hold limit items in each per-value list, so limit is the count used for
// release.
void his_entry_release(HisDataRequest* e) { release_history_entry(e, e->limit); }
void his_entry_release(HisInterpRequest* e) { release_history_entry(e, e->limit); }
void his_entry_release(HisAggrRequest* e) {
    std::free(e->records);
    e->records = nullptr;
}
// Every list of an aggregate entry is freed and nulled, so a second release is harmless.
void his_entry_release(HisAggregRequest* e) {
    std::free(const_cast<int16_t*>(e->codes1));
    std::free(const_cast<int16_t*>(e->codes2));
    std::free(const_cast<int16_t*>(e->codes3));
    std::free(e->times);
    std::free(e->values);
    std::free(e->words);
    e->codes1 = e->codes2 = e->codes3 = nullptr;
    e->times = nullptr;
    e->values = nullptr;
    e->words = nullptr;
}

bool_t xdr_Smrhis34dataArgs(XDR* x, SmrHisDataArgs* a) { return smr_args(x, a, data_sent_281); }
bool_t xdr_Smrhis34dataExArgs(XDR* x, SmrHisDataArgs* a) { return smr_args(x, a, data_sent_343); }
bool_t xdr_Smrhis34interpolateArgs(XDR* x, SmrHisInterpArgs* a) { return smr_args(x, a, interp_sent); }
bool_t xdr_Smrhis34aggrArgs(XDR* x, SmrHisAggrArgs* a) { return smr_args(x, a, aggr_sent); }
bool_t xdr_Smrhis34aggregArgs(XDR* x, SmrHisAggregArgs* a) { return smr_args(x, a, aggreg_sent); }

bool_t xdr_Smrhis34dataResult(XDR* x, SmrHisDataResult* r) {
    return smr_result(x, r, Order::EntriesFirst, data_back);
}
bool_t xdr_Smrhis34dataExResult(XDR* x, SmrHisDataResult* r) { return smr_result(x, r, Order::EbFirst, data_back); }
bool_t xdr_Smrhis34interpolateResult(XDR* x, SmrHisInterpResult* r) {
    return smr_result(x, r, Order::EbFirst, interp_back);
}
bool_t xdr_Smrhis34aggrResult(XDR* x, SmrHisAggrResult* r) {
    return smr_result(x, r, Order::EntriesFirst, aggr_returned);
}
bool_t xdr_Smrhis34aggregResult(XDR* x, SmrHisAggregResult* r) {
    return smr_result(x, r, Order::EntriesFirst, aggreg_returned);
}

// ---- MRDBHISDATA ---------------------------------------------------------------------

namespace {

enum class MrdbForm { Times, Time, SizesTime };

bool_t mrdb_args(XDR* x, MrdbHisArgs* a, MrdbForm form) {
    // The free pass skips the scalars; the n left by the decode still sizes the lists being freed.
    if (x->x_op != XDR_FREE) {
        if (!lead(x, &a->lead) || !xdr_int16_t(x, &a->n) || a->n < 0) return FALSE;
    }
    if (!exact_list(x, &a->pairs, reinterpret_cast<xdrproc_t>(xdr_recid_pair), a->n)) return FALSE;
    if (!exact_shorts(x, &a->types, a->n)) return FALSE;
    // Only 338 carries sizes.
    if (form == MrdbForm::SizesTime && !exact_shorts(x, &a->sizes, a->n)) return FALSE;
    if (form == MrdbForm::Times) {
        if (!exact_list(x, &a->times, reinterpret_cast<xdrproc_t>(xdr_time), a->n)) return FALSE;
    } else if (x->x_op != XDR_FREE && !xdr_opt_time(x, &a->time)) {
        return FALSE;
    }
    return i32(x, &a->w5) && i32(x, &a->w6);
}

}  // namespace

bool_t xdr_MrdbhisdataArgs(XDR* x, MrdbHisArgs* a) { return mrdb_args(x, a, MrdbForm::Times); }
bool_t xdr_MrdbhisdataFixArgs(XDR* x, MrdbHisArgs* a) { return mrdb_args(x, a, MrdbForm::Time); }
bool_t xdr_MrdbhisdataExArgs(XDR* x, MrdbHisArgs* a) { return mrdb_args(x, a, MrdbForm::SizesTime); }

bool_t xdr_MrdbHisResult(XDR* x, MrdbHisResult* r) {
    if (x->x_op == XDR_FREE) return xdr_EbList(x, &r->point_ebs) && xdr_ValuePtrs(x, &r->values);
    // point_ebs and the error block come before the values, so n is checked only after them.
    if (!xdr_int16_t(x, &r->n) || !opt_i16(x, &r->nvalues) || !xdr_EbList(x, &r->point_ebs) ||
        !opt_errblock(x, &r->eb))
        return FALSE;
    // One value per point: never more than the reader's points.
    if (r->n < 0 || r->n > r->values.count) return FALSE;
    // The values decode into the reader's addresses in values, and n has already been bounded by
    // values.count.
    return first_values(x, &r->values, r->n, xdr_ValuePtrs, &ValuePtrs::ptrs);
}

}  // namespace vq34
