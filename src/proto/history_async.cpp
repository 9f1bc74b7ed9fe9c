// Wire records of the asynchronous multi-point history reads and of the
// callback program.
#include "proto/history_async.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace vq34 {
using namespace wire;

namespace {

// Mask applied to each decoded recid: it keeps bits 0..20 and bit 31 and clears bits 21..30, so
// 0x00300005 decodes as 0x00100005. Encoding sends recid as it is.
constexpr uint32_t kKeepRecordBits = 0x801FFFFFu;

// A counted list of exactly n items at *p; decoding allocates it (into an
// owned record only, where *p starts null).
template <class T>
bool_t exact(XDR* x, T** p, int64_t n, u_int max, bool_t (*bulk)(XDR*, T*, u_int)) {
    // n is checked against 0..max before anything is coded, so the u_int casts below cannot wrap.
    if (n < 0 || n > int64_t(max)) return FALSE;
    u_int count = u_int(n);
    if (!xdr_u_int(x, &count)) return FALSE;
    // On decode the count on the wire must equal n, which was decoded earlier (for example nfields
    // 3 with 4 items on the wire fails). On encode this holds by construction.
    if (count != u_int(n)) return FALSE;
    if (x->x_op == XDR_DECODE) {
        // Decoding never replaces a list the record already points to, which is why an owned
        // record must start with null pointers.
        if (*p != nullptr) return FALSE;
        *p = alloc_items<T>(count);
        if (*p == nullptr) return FALSE;
    } else if (count > 0 && *p == nullptr) {
        return FALSE;
    }
    return count == 0 || bulk(x, *p, count);
}

// The interpolation forms carry one more word (word6) and a third time.
template <class T>
constexpr bool kInterpLike = std::is_same_v<T, HisInterpQuery> || std::is_same_v<T, HisInterpRequest>;

// The request items of a data or interpolation query or entry, up to the times.
template <class T>
bool_t head_items(XDR* x, T* e) {
    if (!xdr_int32_t(x, &e->recid)) return FALSE;
    // Only a decoded recid is masked, so a round trip through the decoder can change it.
    if (x->x_op == XDR_DECODE) e->recid = int32_t(uint32_t(e->recid) & kKeepRecordBits);
    if (!xdr_u_int(x, &e->word2) || !xdr_int32_t(x, &e->word3) || !xdr_int32_t(x, &e->word4) ||
        !xdr_int32_t(x, &e->word5))
        return FALSE;
    // Chosen at compile time, so the data forms never name word6 or time3.
    if constexpr (kInterpLike<T>) {
        if (!xdr_int32_t(x, &e->word6)) return FALSE;
        return xdr_time(x, &e->time1) && xdr_time(x, &e->time2) && xdr_time(x, &e->time3);
    } else {
        return xdr_time(x, &e->time1) && xdr_time(x, &e->time2);
    }
}

// nfields, ftags, dtypes, limit.
template <class T>
bool_t field_items(XDR* x, T* e) {
    // nfields is read and bounded first because it sizes both lists that follow; a negative count
    // or one above kMaxList fails.
    if (!xdr_int16_t(x, &e->nfields) || e->nfields < 0 || u_int(e->nfields) > kMaxList) return FALSE;
    // The const_cast is needed because the record's list members point to const.
    if (!exact<int32_t>(x, const_cast<int32_t**>(&e->ftags), e->nfields, kMaxList, bulk_longs)) return FALSE;
    if (!exact<int16_t>(x, const_cast<int16_t**>(&e->dtypes), e->nfields, kMaxList, bulk_shorts)) return FALSE;
    if (x->x_op == XDR_DECODE) {
        // Each decoded type must pass datatype_valid before the value block is coded from these
        // types.
        for (int f = 0; f < e->nfields; ++f)
            if (!datatype_valid(e->dtypes[f])) return FALSE;
    }
    // A negative limit fails. In answers, limit is the upper bound that value_answer puts on
    // nvalues.
    return xdr_int32_t(x, &e->limit) && e->limit >= 0;
}

// Aggregate queries have no field lists and no masked-then-field split; the data and interpolation
// queries are the head items followed by the field items.
template <class Q>
bool_t query(XDR* x, Q* q) {
    if constexpr (std::is_same_v<Q, HisAggrQuery>) {
        if (!xdr_int32_t(x, &q->recid)) return FALSE;
        if (x->x_op == XDR_DECODE) q->recid = int32_t(uint32_t(q->recid) & kKeepRecordBits);
        return xdr_u_int(x, &q->word2) && xdr_int32_t(x, &q->word3) && xdr_int32_t(x, &q->word4) &&
               xdr_time(x, &q->time1) && xdr_time(x, &q->time2) && xdr_int32_t(x, &q->nrecords);
    } else {
        return head_items(x, q) && field_items(x, q);
    }
}

// Picks the release call by type: query types free their field lists, answer entry types free
// everything the entry points to.
template <class E>
void release_item(E* e) {
    if constexpr (std::is_same_v<E, HisDataQuery> || std::is_same_v<E, HisInterpQuery> ||
                  std::is_same_v<E, HisAggrQuery>)
        async_query_release(e);
    else
        async_entry_release(e);
}

// A counted list of at most kMaxHisEntries items, each through `item`.
template <class E, class F>
bool_t async_list(XDR* x, AsyncList<E>* l, F item) {
    // The free pass touches only an owned list, so a sender's array is never freed. The reset to
    // empty makes a second free pass do nothing.
    if (x->x_op == XDR_FREE) {
        if (l->owned && l->ptr != nullptr) {
            for (u_int i = 0; i < l->count; ++i) release_item(&l->ptr[i]);
            std::free(l->ptr);
        }
        if (l->owned) *l = AsyncList<E>{};
        return TRUE;
    }
    if (!xdr_u_int(x, &l->count)) return FALSE;
    if (x->x_op == XDR_DECODE) {
        // A decoded list must start empty, and no more than kMaxHisEntries entries are accepted.
        if (l->ptr != nullptr || l->count > kMaxHisEntries) return FALSE;
        // At least one element is allocated, so even an empty list gets a non-null pointer. calloc
        // zeroes the items, so their list pointers are null, which exact requires.
        l->ptr = static_cast<E*>(std::calloc(l->count ? l->count : 1, sizeof(E)));
        if (l->ptr == nullptr) return FALSE;
        // owned is set before any item is decoded, so a later failure still leaves the list for
        // the free pass.
        l->owned = 1;
    } else if (l->count > 0 && l->ptr == nullptr) {
        return FALSE;
    }
    for (u_int i = 0; i < l->count; ++i) {
        if (!item(x, &l->ptr[i])) {
            // Only the items decoded so far are counted (the rest are zero).
            if (x->x_op == XDR_DECODE) l->count = i + 1;
            return FALSE;
        }
    }
    return TRUE;
}

// zero_first places the constant word: the aggregate request sends it before the queries, the data
// and interpolation requests send it after them.
template <class Q>
bool_t amr_args(XDR* x, AmrHisArgs<Q>* a, bool zero_first) {
    auto item = [](XDR* xx, Q* q) { return query(xx, q); };
    // On the free pass only the query list holds allocations.
    if (x->x_op == XDR_FREE) return async_list(x, &a->queries, item);
    if (!lead(x, &a->lead) || !xdr_opt_long(x, &a->id) || !xdr_u_int(x, &a->word) ||
        !xdr_int32_t(x, &a->timeout) || !xdr_int32_t(x, &a->n) || a->n < 0)
        return FALSE;
    // An encoder whose n disagrees with its list is refused before any query is sent.
    if (x->x_op == XDR_ENCODE && a->queries.count != u_int(a->n)) return FALSE;
    if (zero_first && !xdr_int32_t(x, &a->zero)) return FALSE;
    // The decoded count must also match n, for example n 2 with 3 queries fails.
    if (!async_list(x, &a->queries, item) || a->queries.count != u_int(a->n)) return FALSE;
    return zero_first || xdr_int32_t(x, &a->zero);
}

// The answer part of a data or interpolation entry.
template <class E>
bool_t value_answer(XDR* x, E* e) {
    if (!xdr_int32_t(x, &e->nvalues) || !xdr_int16_t(x, &e->status)) return FALSE;
    // limit was decoded earlier in field_items, so for example limit 10 with nvalues 11 fails, as
    // does any nvalues above kMaxHisValues.
    if (e->nvalues < 0 || e->nvalues > e->limit || u_int(e->nvalues) > kMaxHisValues) return FALSE;
    const u_int n = u_int(e->nvalues);
    if (!exact<int16_t>(x, &e->statuses, n, kMaxHisValues, bulk_shorts)) return FALSE;
    if (!exact<XTS>(x, &e->times, n, kMaxHisValues, bulk_times)) return FALSE;
    // With no values or no fields there is no value block on the wire.
    if (n == 0 || e->nfields == 0) return TRUE;
    if (x->x_op == XDR_DECODE) {
        // A decoded entry must not already point to values. An encoded entry with values to send
        // must have them.
        if (e->values != nullptr) return FALSE;
    } else if (e->values == nullptr) {
        return FALSE;
    }
    // n is passed as both the count and the room, so the block holds exactly nvalues values per
    // field.
    FieldValues fv{e->dtypes, e->nfields, e->values, n, n, 0};
    const bool_t ok = xdr_FieldValues(x, &fv);
    // The pointer is taken over even when decoding fails, so the free pass also releases a partly
    // built block.
    if (x->x_op == XDR_DECODE) e->values = fv.bufs;  // the entry owns it from here on
    return ok;
}

template <class E>
bool_t answer_entry(XDR* x, E* e) {
    if constexpr (std::is_same_v<E, HisAggrRequest>) {
        if (!xdr_int32_t(x, &e->recid)) return FALSE;
        // The aggregate answer masks recid the same way as the other forms.
        if (x->x_op == XDR_DECODE) e->recid = int32_t(uint32_t(e->recid) & kKeepRecordBits);
        if (!xdr_u_int(x, &e->word2) || !xdr_int32_t(x, &e->word3) || !xdr_int32_t(x, &e->word4) ||
            !xdr_time(x, &e->time1) || !xdr_time(x, &e->time2) || !xdr_int32_t(x, &e->nrecords))
            return FALSE;
        // Exactly nrecords records follow. A negative nrecords, or one above kMaxHisValues, fails
        // inside exact.
        return exact<HisAggrRecord>(x, &e->records, e->nrecords, kMaxHisValues, bulk_aggrs);
    } else {
        return head_items(x, e) && field_items(x, e) && value_answer(x, e);
    }
}

template <class E>
bool_t cb_answer(XDR* x, CbAnswerArgs<E>* a) {
    auto item = [](XDR* xx, E* e) { return answer_entry(xx, e); };
    if (x->x_op == XDR_FREE) return async_list(x, &a->entries, item);
    // Wire order: lead, id, entries, n, optional error block. Unlike the requests, n is not
    // compared with the entry count here.
    return lead(x, &a->lead) && xdr_u_int(x, &a->id) && async_list(x, &a->entries, item) &&
           xdr_int32_t(x, &a->n) && xdr_opt_errblock(x, &a->eb);
}

template <class Q>
void release_query(Q* q) {
    // The pointers are nulled after freeing, so releasing the same query twice is harmless.
    std::free(const_cast<int32_t*>(q->ftags));
    std::free(const_cast<int16_t*>(q->dtypes));
    q->ftags = nullptr;
    q->dtypes = nullptr;
}

}  // namespace

void async_query_release(HisDataQuery* q) { release_query(q); }
void async_query_release(HisInterpQuery* q) { release_query(q); }

// The answer's value block holds nvalues values per field, so that count is what the release uses.
void async_entry_release(HisDataRequest* e) { release_history_entry(e, e->nvalues); }
void async_entry_release(HisInterpRequest* e) { release_history_entry(e, e->nvalues); }
// An aggregate answer entry owns only its record list.
void async_entry_release(HisAggrRequest* e) {
    std::free(e->records);
    e->records = nullptr;
}

bool_t xdr_AmrHisDataArgs(XDR* x, AmrHisDataArgs* a) { return amr_args(x, a, false); }
bool_t xdr_AmrHisInterpArgs(XDR* x, AmrHisInterpArgs* a) { return amr_args(x, a, false); }
// Only the aggregate request sends its zero word before the queries.
bool_t xdr_AmrHisAggrArgs(XDR* x, AmrHisAggrArgs* a) { return amr_args(x, a, true); }

bool_t xdr_CbDataAnswerArgs(XDR* x, CbDataAnswerArgs* a) { return cb_answer(x, a); }
bool_t xdr_CbInterpAnswerArgs(XDR* x, CbInterpAnswerArgs* a) { return cb_answer(x, a); }
bool_t xdr_CbAggrAnswerArgs(XDR* x, CbAggrAnswerArgs* a) { return cb_answer(x, a); }

}  // namespace vq34
