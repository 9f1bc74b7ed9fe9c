// velquor34d's history reads of several records: SMRHIS34DATA (281, 343),
// SMRHIS34INTERPOLATE, SMRHIS34AGGR, SMRHIS34AGGREG and MRDBHISDATA (297,
// 304, 338); the entry words: docs/history.md.
//
// The answer's entries are the decoded request's own: their result lists
// are malloc'd (or the decoded lists reused), since the free pass of the
// request frees every list an entry points to. All entries of one call
// together get at most kHisMaxValues result values; entries beyond that get
// -84. Variable-size texts (-22..-24) are not served in entries (-21).
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "handlers/history_common.h"
#include "handlers/history_multi.h"
#include "proto/history_multi.h"

namespace vq34::srv {
namespace {

// Allocates at least one element even when n is zero, so an entry list is never set to a null
// pointer only because its count was 0; the block is zeroed and comes back null if calloc fails.
template <class T>
T* alloc_zeroed(size_t n) {
    return static_cast<T*>(std::calloc(n ? n : 1, sizeof(T)));
}

// The value runs of a data or interpolation entry: `limit` values per field.
template <class E>
bool entry_lists(E* e) {
    // Only lists the decoded request left null are allocated; lists the client sent are reused as
    // they are. Each field's run gets room for `limit` values (one if limit is 0) plus 16 spare
    // bytes, the same slack his_run adds so value_align can move the start forward inside the
    // block. A failed allocation returns false and leaves whatever was already allocated in the
    // entry.
    const size_t limit = size_t(e->limit);
    if (!e->statuses) e->statuses = alloc_zeroed<int16_t>(limit);
    if (!e->times) e->times = alloc_zeroed<XTS>(limit);
    if (!e->values) {
        e->values = alloc_zeroed<void*>(size_t(e->nfields));
        if (!e->values) return false;
        for (int f = 0; f < e->nfields; ++f) {
            e->values[f] = std::calloc(1, value_run_bytes(e->dtypes[f], u_int(limit ? limit : 1)) + 16);
            if (!e->values[f]) return false;
        }
    }
    // The statuses and times allocations are checked only here, after the value runs, so all of an
    // entry's lists are attempted before failure is reported.
    return e->statuses && e->times;
}

template <class E>
void entry_answer(E* e, ERRBLOCK st, const HisRows& rows, int64_t* budget) {
    // nvalues is cleared first, so every early return below leaves the entry reporting no values.
    e->nvalues = 0;
    e->status = st.code;
    if (st.code) return;
    const size_t n = rows.times.size();
    // The charge is the room the entry asks for, not the rows returned: limit 100 with 3 fields
    // costs 300 even if the store gives back 10 rows. A field count of 0 still costs `limit`.
    const int64_t cost = int64_t(e->limit) * std::max<int64_t>(e->nfields, 1);
    if (cost > *budget) {
        e->status = store::kHisBadCount;
        return;
    }
    // The budget is checked before anything is allocated, and it is charged only after allocation
    // succeeds, so a refused or failed entry consumes none of it.
    if (!entry_lists(e)) {
        e->status = store::kStorage;
        return;
    }
    *budget -= cost;
    Scratch& s = scratch();
    // The statuses and times lists hold `limit` items, so this loop depends on the store returning
    // no more rows than the limit the query was given.
    for (size_t k = 0; k < n; ++k) {
        e->statuses[k] = int16_t(rows.status[k]);
        e->times[k] = his_xts(rows.times[k]);
    }
    for (int f = 0; f < e->nfields; ++f) {
        const int16_t type = e->dtypes[f];
        unsigned char* p = value_align(static_cast<unsigned char*>(e->values[f]), type);
        const size_t stride = size_t(datatype_words(type)) * 2;
        // When the store kept this field as raw doubles and the asked type is -6, the run is
        // copied in one block. Any other type is converted value by value at a stride of
        // datatype_words × 2 bytes.
        if (rows.as_doubles(size_t(f)) && type == -6) {
            if (n) std::memcpy(p, rows.doubles[size_t(f)].data(), n * sizeof(double));
            continue;
        }
        for (size_t k = 0; k < n; ++k) to_mem(rows.value(size_t(f), k), p + k * stride, s);
    }
    // nvalues is set last, after all lists are filled.
    e->nvalues = int32_t(n);
}

template <class E>
ERRBLOCK entry_types(const E* e, bool old_proc) {
    for (int f = 0; f < e->nfields; ++f)
        if (datatype_is_vartext(e->dtypes[f])) return err(store::kNotSupported, e->dtypes[f]);
    return check_types(e->dtypes, e->nfields, old_proc);
}

template <class E, class R>
void finish_entries(SmrHisArgs<E>& a, R& r, int32_t failed, ERRBLOCK first) {
    r.out.set(failed);
    r.eb.set(first);
    r.entries.ptr = a.entries.ptr;
    r.entries.count = a.entries.count;
    r.entries.owned = 0;
}

// Serves every entry of a multi-point request through `one` (which answers
// the entry in place and gives its outcome), within one budget of values per
// call; counts the entries that failed and keeps the first failure.
template <class E, class R, class F>
Outcome serve_entries(SmrHisArgs<E>& a, R& r, F one) {
    // A single budget is shared by the whole call and consumed in entry order, so earlier entries
    // win. For example, with two entries each costing 60% of kHisMaxValues, the first is served
    // and the second gets kHisBadCount.
    int64_t budget = store::kHisMaxValues;
    int32_t failed = 0;
    ERRBLOCK first = ok();
    for (u_int i = 0; i < a.entries.count; ++i) {
        // A failing entry does not stop the loop. Its error goes only into its own status, into
        // the failed count and, if it is the first failure, into the result's error block.
        const ERRBLOCK st = one(&a.entries.ptr[i], budget);
        if (st.code) {
            if (!failed) first = st;
            ++failed;
        }
    }
    finish_entries(a, r, failed, first);
    // The call always replies; per-entry failures are reported in the result, never as the
    // outcome.
    return kReply;
}

}  // namespace

Outcome serve_smr_data(SmrHisDataArgs& a, SmrHisDataResult& r, bool ex) {
    // The Ex form (343) is refused as an unknown procedure before version 9. The plain form takes
    // the older type rules through !ex below.
    if (ex && version() < 9) return kNoProcedure;
    return serve_entries(a, r, [&](HisDataRequest* e, int64_t& budget) {
        HisRows rows;
        ERRBLOCK st = entry_types(e, !ex);
        if (!st.code) {
            store::HisRawQuery q;
            q.recid = e->recid;
            q.fields = his_asks(e->nfields, e->ftags, e->dtypes, nullptr);
            q.from = his_time(e->time1);
            q.to = his_time(e->time2);
            // The read runs backward only when both bounds are present and the end comes before
            // the start; if either bound is missing, it runs forward.
            q.backward = q.to != kNoHisTime && q.from != kNoHisTime && q.to < q.from;
            // Bit 0 of word2 makes the start exclusive, and bit 1 keeps only good values.
            q.exclusive = (e->word2 & 1) != 0;
            q.good_only = (e->word2 & 2) != 0;
            q.limit = e->limit;
            st = his().read_raw(q, rows);
        }
        entry_answer(e, st, rows, &budget);
        // Only the status code goes back to serve_entries; the store's other error details are not
        // kept per entry.
        return e->status ? err(e->status) : ok();
    });
}

Outcome serve_smr_interp(SmrHisInterpArgs& a, SmrHisInterpResult& r) {
    return serve_entries(a, r, [&](HisInterpRequest* e, int64_t& budget) {
        HisRows rows;
        ERRBLOCK st = entry_types(e, false);
        if (!st.code)
            st = his().interpolate(e->recid, his_asks(e->nfields, e->ftags, e->dtypes, nullptr), his_time(e->time1),
                                   his_time(e->time2), e->word3, HisMethod(int32_t(e->word2)), e->limit, rows);
        entry_answer(e, st, rows, &budget);
        return e->status ? err(e->status) : ok();
    });
}

Outcome serve_smr_aggr(SmrHisAggrArgs& a, SmrHisAggrResult& r) {
    return serve_entries(a, r, [&](HisAggrRequest* e, int64_t& budget) {
        std::vector<store::HisAggregate> out;
        // The arguments follow aggreg_compute's order: word4 as the field tag, word3 as the
        // interval, word2 as the method and nrecords as the room.
        ERRBLOCK st = his().aggregate(e->recid, int32_t(e->word4), his_time(e->time1), his_time(e->time2), e->word3,
                                      HisMethod(int32_t(e->word2)), e->nrecords, out);
        // Unlike data entries, the charge here is the count of records the store actually
        // returned. The error carries the room asked for and the budget left.
        if (!st.code && int64_t(out.size()) > budget) st = err(store::kHisBadCount, e->nrecords, int32_t(budget));
        // The client's record list is freed and replaced in every case, so a failed entry reports
        // zero records and nrecords switches from room to count.
        std::free(e->records);
        e->records = nullptr;
        e->nrecords = 0;
        if (!st.code) {
            budget -= int64_t(out.size());
            // If this allocation fails, the copy loop does nothing and nrecords is reported as 0.
            e->records = alloc_zeroed<HisAggrRecord>(out.size());
            for (size_t k = 0; k < out.size() && e->records; ++k) {
                const store::HisAggregate& g = out[k];
                HisAggrRecord& rec = e->records[k];
                rec.time = his_xts(g.start);
                // The five doubles are stored in min, max, mean, first, last order, the same
                // layout aggr_record fills for RHIS34AGGR.
                const double v[5] = {g.min, g.max, g.mean, g.first, g.last};
                std::memcpy(rec.value, v, sizeof v);
                // Counts are clamped to 0..INT32_MAX, so a negative value is sent as 0.
                rec.word[0] = sat32(g.good);
                rec.word[1] = sat32(g.bad);
                rec.word[2] = g.status;
                rec.word[3] = sat32(g.covered);
            }
            e->nrecords = e->records ? int32_t(out.size()) : 0;
        }
        return st;
    });
}

namespace {

Outcome serve_smr_aggreg(SmrHisAggregArgs& a, SmrHisAggregResult& r) {
    return serve_entries(a, r, [&](HisAggregRequest* e, int64_t& budget) {
        std::vector<XTS> times;
        std::vector<double> values;
        std::vector<int16_t> words;
        int32_t n = 0;
        const int32_t k[3] = {e->k1, e->k2, e->k3};
        const int16_t* codes[3] = {e->codes1, e->codes2, e->codes3};
        ERRBLOCK st = aggreg_compute(e->recid, int32_t(e->word4), his_time(e->time1), his_time(e->time2), e->word1,
                                     e->word2, e->nintervals, k, codes, times, values, words, &n);
        // The charge is the total item count of all three lists. For example, 10 intervals with k
        // = {1, 2, 1} give 10 + 20 + 10 = 40.
        const int64_t cost = int64_t(times.size() + values.size() + words.size());
        if (!st.code && cost > budget) st = err(store::kHisBadCount, e->nintervals, 0);
        // The three client lists are always freed and reset, whether or not the computation
        // succeeded.
        std::free(e->times);
        std::free(e->values);
        std::free(e->words);
        e->times = nullptr;
        e->values = nullptr;
        e->words = nullptr;
        e->nreturned = 0;
        if (!st.code) {
            budget -= cost;
            e->times = alloc_zeroed<XTS>(times.size());
            e->values = alloc_zeroed<double>(values.size());
            e->words = alloc_zeroed<int16_t>(words.size());
            // nreturned becomes the interval count only when all three copies could be allocated;
            // otherwise it stays 0.
            if (e->times && e->values && e->words) {
                if (!times.empty()) std::memcpy(e->times, times.data(), times.size() * sizeof(XTS));
                if (!values.empty()) std::memcpy(e->values, values.data(), values.size() * sizeof(double));
                if (!words.empty()) std::memcpy(e->words, words.data(), words.size() * sizeof(int16_t));
                e->nreturned = n;
            }
        }
        return st;
    });
}

// ---- MRDBHISDATA -----------------------------------------------------------------

Outcome serve_mrdbhis(MrdbHisArgs& a, MrdbHisResult& r, int form) {
    // 338 is the Ex form, which needs version 9; 297 and 304 use the older type rules.
    const bool ex = form == 338;
    if (ex && version() < 9) return kNoProcedure;
    Scratch& s = scratch();
    const int n = a.n;
    // The type check covers all n points up front. If it fails, the loop serves none of them and
    // the reply carries no values or point errors.
    ERRBLOCK e = check_types(a.types.ptr, n, !ex);
    // Form 297 takes its one time from the first element of a list (kNoHisTime if the list is
    // empty); the other forms send a single time.
    const HisTime t = form == 297 ? (a.times.count ? his_time(a.times.ptr[0]) : kNoHisTime) : his_time(a.time);
    s.ptrs.assign(size_t(std::max(n, 0)), nullptr);
    s.ebs.assign(size_t(std::max(n, 0)), ok());
    int16_t served = 0;
    for (int i = 0; i < n && !e.code; ++i) {
        // A text size is taken from the request only in the Ex form with a sizes list; otherwise
        // kMaxTextLen is used.
        HisFieldAsk ask{a.pairs.ptr[i].tag, a.types.ptr[i], ex && a.sizes.ptr ? a.sizes.ptr[i] : store::kMaxTextLen};
        Value v;
        v.type = ask.type;
        uint16_t st = 0;
        ERRBLOCK pe = his().value_at(a.pairs.ptr[i].recid, ask, t, HisMethod(a.w5), &v, &st);
        // A store success that found no value is turned into kHisNoValue for that point, carrying
        // the record and field tag.
        if (!pe.code && st == store::kHisNone) pe = err(store::kHisNoValue, a.pairs.ptr[i].recid, ask.ft);
        // A failed point still gets a value of the asked type (a default Value), so its slot holds
        // a well-formed entry.
        if (pe.code) {
            v = Value{};
            v.type = ask.type;
        }
        s.ebs[size_t(i)] = pe;
        // Every point, failed or not, gets a slot and is counted in `served`; failures show only
        // in its error block.
        s.ptrs[size_t(i)] = value_slot(s, ask.type);
        to_mem(v, s.ptrs[size_t(i)], s);
        ++served;
    }
    r.n = e.code ? 0 : a.n;
    r.nvalues.set(served);
    set_ebs(r.point_ebs, s);
    if (e.code) r.point_ebs.count = 0;
    r.eb.set(e);
    r.values.types = a.types.ptr;
    r.values.count = e.code ? 0 : n;
    r.values.ptrs = s.ptrs.data();
    // The value slots live in the scratch area, so the reply does not own them.
    r.values.owned = 0;
    return kReply;
}

template <class E>
void rec_entries(Recorder& rec, const SmrHisArgs<E>& a) {
    rec.num("n", a.n);
    std::vector<int32_t> ids;
    for (u_int i = 0; i < a.entries.count; ++i) ids.push_back(a.entries.ptr[i].recid);
    rec.list("recids", ids.data(), ids.size());
}

void rec_mrdb(Recorder& rec, const MrdbHisArgs& a) {
    rec.num("n", a.n);
    rec.num("w5", a.w5);
}

using MF = std::function<Outcome(Request&, MrdbHisArgs&, MrdbHisResult&)>;

// The two SMRHIS34DATA forms differ only by the ex flag, and the three MRDBHISDATA forms only by
// the form number passed to serve_mrdbhis.
Registration g_handlers{{
    serve<proto::Smrhis34data>([](Request&, SmrHisDataArgs& a, SmrHisDataResult& r) { return serve_smr_data(a, r, false); },
                               rec_entries<HisDataRequest>),
    serve<proto::Smrhis34dataEx>([](Request&, SmrHisDataArgs& a, SmrHisDataResult& r) { return serve_smr_data(a, r, true); },
                                 rec_entries<HisDataRequest>),
    serve<proto::Smrhis34interpolate>(
        [](Request&, SmrHisInterpArgs& a, SmrHisInterpResult& r) { return serve_smr_interp(a, r); },
        rec_entries<HisInterpRequest>),
    serve<proto::Smrhis34aggr>([](Request&, SmrHisAggrArgs& a, SmrHisAggrResult& r) { return serve_smr_aggr(a, r); },
                               rec_entries<HisAggrRequest>),
    serve<proto::Smrhis34aggreg>(
        [](Request&, SmrHisAggregArgs& a, SmrHisAggregResult& r) { return serve_smr_aggreg(a, r); },
        rec_entries<HisAggregRequest>),
    serve<proto::Mrdbhisdata>(MF([](Request&, MrdbHisArgs& a, MrdbHisResult& r) { return serve_mrdbhis(a, r, 297); }),
                              rec_mrdb),
    serve<proto::MrdbhisdataFix>(MF([](Request&, MrdbHisArgs& a, MrdbHisResult& r) { return serve_mrdbhis(a, r, 304); }),
                                 rec_mrdb),
    serve<proto::MrdbhisdataEx>(MF([](Request&, MrdbHisArgs& a, MrdbHisResult& r) { return serve_mrdbhis(a, r, 338); }),
                                rec_mrdb),
}};

}  // namespace
}  // namespace vq34::srv
