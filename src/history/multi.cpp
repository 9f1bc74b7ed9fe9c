// Synchronous multi-point history reads: SMRHIS34DATA, SMRHIS34INTERPOLATE,
// SMRHIS34AGGR, SMRHIS34AGGREG, their _FREE calls, and MRDBHISDATA.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "history/common.h"
#include "proto/history_multi.h"

namespace vq34 {
namespace {

using namespace history;

// ---- entries and their server ------------------------------------------------------

// The frame on the call's server: -1001 / -1002 with its index, else the
// preset -71 again and the server's version.
bool enter_server(int16_t index, ERRBLOCK* eb, uint32_t* version) {
    // A record id of 0 carrying only the server index lets frame_enter choose the server by index;
    // the index it reports back is not used.
    int32_t probe = DaEmbedServerIndex(0, index);
    int16_t got = 0;
    if (!frame_enter(&probe, eb, &got, version)) return false;
    // The frame step may have overwritten the preset, so it is restored: the status means no
    // answer until answer_eb replaces it.
    eb->code = kNoReply;
    return true;
}

template <class E>
constexpr bool kValueEntry = std::is_same_v<E, HisDataRequest> || std::is_same_v<E, HisInterpRequest>;


// The caller gave the entry's result storage: the three lists and every value buffer.
template <class E>
bool storage_given(const E& e) {
    // All three lists are needed, and so is a buffer for each of the nfields fields.
    if (!e.statuses || !e.times || !e.values) return false;
    for (int f = 0; f < e.nfields; ++f)
        if (!e.values[f]) return false;
    return true;
}

// Storage that is either all given or all left null.
template <class E>
bool storage_consistent(const E& e) {
    // Given values means full caller storage. Null values requires null statuses and times, so an
    // entry with statuses set but values null is rejected.
    if (e.values) return storage_given(e);
    return !e.statuses && !e.times;
}

// An entry with no fields has no variable text, and the count test keeps dtypes from being read
// when there are none.
bool entry_has_vartext(const HisDataRequest& e) { return e.nfields > 0 && has_vartext(e.dtypes, e.nfields); }
bool entry_has_vartext(const HisInterpRequest& e) { return e.nfields > 0 && has_vartext(e.dtypes, e.nfields); }

// Every variable-text value of a caller's storage offers a text buffer of at
// least one character (its length is the size the server sees).
template <class E>
bool vartext_sizes_ok(const E& e) {
    bool ok = true;
    for (int f = 0; f < e.nfields; ++f) {
        if (!datatype_is_vartext(e.dtypes[f])) continue;
        // Each of the first limit values of a variable-text field is checked; one value with no
        // room makes the whole entry fail.
        each_run_value(e.values[f], e.dtypes[f], e.limit, [&](void* v) { ok = ok && text_room_at(v) >= 1; });
    }
    return ok;
}

// The variable-text rule: a field of type -22..-24 in any entry needs the
// caller's storage in every entry, with sizes of at least 1 (-10).
template <class E>
bool vartext_rule(int32_t n, const E* entries, ERRBLOCK* eb) {
    bool any = false;
    for (int32_t i = 0; i < n && !any; ++i) any = entry_has_vartext(entries[i]);
    if (!any) return true;
    // Once any entry has variable text, every entry must give its own storage, so no library
    // storage is ever allocated for such a call.
    for (int32_t i = 0; i < n; ++i) {
        if (!storage_given(entries[i]) || !vartext_sizes_ok(entries[i])) {
            eb->code = kTextSize;
            return false;
        }
    }
    return true;
}

// ---- library storage ------------------------------------------------------------------

// The result storage of a data or interpolation entry released (the _FREE
// rule): the buffers (variable texts first), the buffer list, the lists.
template <class E>
void release_value_storage(E& e) {
    if (e.values) {
        for (int f = 0; f < e.nfields; ++f) {
            if (!e.values[f]) continue;
            if (e.dtypes && datatype_is_vartext(e.dtypes[f]))
                each_run_value(e.values[f], e.dtypes[f], e.limit, [](void* v) {
                    char* text;
                    std::memcpy(&text, v, sizeof text);
                    std::free(text);
                    text = nullptr;
                    std::memcpy(v, &text, sizeof text);
                });
            std::free(e.values[f]);
            e.values[f] = nullptr;
        }
        std::free(e.values);
        e.values = nullptr;
    }
    std::free(e.statuses);
    e.statuses = nullptr;
    std::free(e.times);
    e.times = nullptr;
}

// A count of 0 becomes 1, so a null result means only that memory ran out; for example, limit 0
// still gets one status slot.
void* zeroed(size_t count, size_t size) { return std::calloc(count ? count : 1, size); }

// Library storage for an entry whose lists the caller left null (zero-filled).
template <class E>
bool allocate_storage(E& e) {
    const size_t limit = size_t(e.limit);
    e.statuses = static_cast<int16_t*>(zeroed(limit, sizeof(int16_t)));
    e.times = static_cast<XTS*>(zeroed(limit, sizeof(XTS)));
    e.values = static_cast<void**>(zeroed(size_t(e.nfields), sizeof(void*)));
    bool ok = e.statuses && e.times && e.values;
    for (int f = 0; ok && f < e.nfields; ++f) {
        // value_run_bytes gives the bytes for limit values of the field's type, zero-filled.
        e.values[f] = zeroed(value_run_bytes(e.dtypes[f], u_int(limit)), 1);
        ok = e.values[f] != nullptr;
    }
    // After a partial failure, buffers not yet reached are still null from calloc; release skips
    // them, and free takes the null lists.
    if (!ok) release_value_storage(e);
    return ok;
}

void release_storage(HisDataRequest& e) { release_value_storage(e); }
void release_storage(HisInterpRequest& e) { release_value_storage(e); }
void release_storage(HisAggrRequest& e) {
    std::free(e.records);
    e.records = nullptr;
}
void release_storage(HisAggregRequest& e) {
    std::free(e.times);
    std::free(e.values);
    std::free(e.words);
    e.times = nullptr;
    e.values = nullptr;
    e.words = nullptr;
}

// Allocates what each entry left null (consistent entries only); on failure
// releases what this call allocated and sets -1002.
template <class E, class Alloc>
bool provide_storage(int32_t n, E* entries, ERRBLOCK* eb, Alloc alloc_one) {
    // ours holds only entries this call allocated. A failure releases those and leaves
    // caller-given storage alone; the failing entry has already released its own partial storage.
    std::vector<E*> ours;
    for (int32_t i = 0; i < n; ++i) {
        int r = alloc_one(entries[i]);  // 0 given, 1 allocated, -1 no memory
        if (r == 1) ours.push_back(&entries[i]);
        if (r < 0) {
            for (E* e : ours) release_storage(*e);
            // Running out of memory is reported with DA_SERVER_DOWN.
            eb->code = DA_SERVER_DOWN;
            return false;
        }
    }
    return true;
}

template <class E>
int value_storage(E& e) {
    // Non-null values means caller storage; storage_consistent has already rejected mixed entries.
    if (e.values) return 0;
    return allocate_storage(e) ? 1 : -1;
}

// ---- SMRHIS34DATA and SMRHIS34INTERPOLATE ------------------------------------------

template <class E, class Old, class New>
void value_entries_read(int32_t n, E* entries, int32_t* out_word, ERRBLOCK* eb) {
    if (!eb) return;
    if (out_word) *out_word = 0;
    *eb = ERRBLOCK{kNoReply, 0, 0};
    // An empty or missing entry list is an argument error, and the -71 preset gives way to it.
    if (n < 1 || !entries) {
        eb->code = kBadArgument;
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        if (!fields_shape_ok(entries[i])) {
            eb->code = kBadArgument;
            return;
        }
    }
    int16_t index = 0;
    // Entries whose record ids name different servers stop the call here, before any frame is
    // entered.
    if (!entries_server(n, entries, &index, eb)) return;
    uint32_t version = 0;
    if (!enter_server(index, eb, &version)) return;
    constexpr bool kInterp = std::is_same_v<E, HisInterpRequest>;
    // For data reads, a server below version 9 cannot return variable text, so such an entry stops
    // the call; interpolation reads skip this check.
    if (!kInterp) {
        for (int32_t i = 0; i < n; ++i) {
            if (version < 9 && entry_has_vartext(entries[i])) {
                eb->code = kTooOld;
                return;
            }
        }
    }
    if (!vartext_rule(n, entries, eb)) return;
    // Below version 7, an XUST field is refused outright rather than converted after the read.
    if (!kInterp && version < 7) {
        // The multi-point reads do not rewrite time types.
        for (int32_t i = 0; i < n; ++i) {
            const E& e = entries[i];
            if (std::find(e.dtypes, e.dtypes + e.nfields, int16_t(DA_DT_XUST)) != e.dtypes + e.nfields) {
                eb->code = kTooOld;
                return;
            }
        }
    }
    // Consistency is checked last, so a failure in any earlier check leaves nothing allocated.
    for (int32_t i = 0; i < n; ++i) {
        if (!storage_consistent(entries[i])) {
            eb->code = kBadArgument;
            return;
        }
    }
    if (!provide_storage(n, entries, eb, [](E& e) { return value_storage(e); })) return;

    SmrHisArgs<E> a;
    a.n = n;
    // All n entries are sent from the caller's array; the answer decodes back into that same
    // array.
    a.entries = Entries<E>{entries, u_int(n), u_int(n), 0};
    SmrHisResult<E> r;
    bool answered = false;
    auto read = [&](auto p) {
        using P = decltype(p);
        // The answer list starts empty with room for n entries, so the server's entries overwrite
        // the caller's in place.
        if (!call_prepared<P>(a, r, [&] { r.entries = Entries<E>{entries, 0, u_int(n), 0}; })) return;
        answered = true;
        out(out_word, r.out);
        answer_eb(r.eb, eb);
        call_end<P>(r);
    };
    // Interpolation has a single form. Data reads use by_version, which picks Old or New by the
    // server version, with 9 as the boundary.
    if constexpr (kInterp)
        read(New{});
    else
        by_version<9, Old, New>(version, read);
    DaFinishCall(eb);
    // Without an answer the value buffers were not filled, so nothing is embedded.
    if (!answered) return;
    for (int32_t i = 0; i < n; ++i) {
        E& e = entries[i];
        // The server's count is clamped to 0..limit: nvalues 50 with limit 20 embeds 20 values,
        // and a negative count embeds none.
        const long got = std::clamp<long>(e.nvalues, 0, e.limit);
        for (int f = 0; f < e.nfields; ++f) run_embed(e.values[f], e.dtypes[f], got, index);
    }
}

// ---- SMRHIS34AGGR and SMRHIS34AGGREG ----------------------------------------------

int aggr_storage(HisAggrRequest& e) {
    // Caller-given records, or a request for zero records, need no library storage.
    if (e.records || e.nrecords == 0) return 0;
    e.records = static_cast<HisAggrRecord*>(zeroed(size_t(e.nrecords), sizeof(HisAggrRecord)));
    return e.records ? 1 : -1;
}

bool aggr_shape_ok(const HisAggrRequest& e) { return e.nrecords >= 0; }

// Items in a result list, k codes times n intervals: k1 3 and nintervals 4 give 12; a count of 0
// or less gives 0.
size_t list_items(int32_t k, int32_t n) { return k > 0 && n > 0 ? size_t(k) * size_t(n) : 0; }

bool aggr_shape_ok(const HisAggregRequest& e) {
    if (e.nintervals < 0) return false;
    const int32_t k[3] = {e.k1, e.k2, e.k3};
    const int16_t* codes[3] = {e.codes1, e.codes2, e.codes3};
    // Each code count must lie between 0 and the wire list limit, and any positive count needs its
    // code list.
    for (int i = 0; i < 3; ++i)
        if (k[i] < 0 || u_int(k[i]) > wire::kMaxList || (k[i] > 0 && !codes[i])) return false;
    // The result lists: all given or all left null (those with room).
    const bool need[3] = {list_items(e.k1, e.nintervals) > 0, list_items(e.k2, e.nintervals) > 0,
                          list_items(e.k3, e.nintervals) > 0};
    // Only lists with room count. With k2 0, values may stay null while times and words are given.
    const bool given[3] = {e.times != nullptr, e.values != nullptr, e.words != nullptr};
    bool any = false, all = true;
    for (int i = 0; i < 3; ++i) {
        if (!need[i]) continue;
        any = any || given[i];
        all = all && given[i];
    }
    return !any || all;
}

int aggr_storage(HisAggregRequest& e) {
    // Any given list marks caller storage; aggr_shape_ok has already required all the needed ones.
    if (e.times || e.values || e.words) return 0;
    const size_t n1 = list_items(e.k1, e.nintervals), n2 = list_items(e.k2, e.nintervals),
                 n3 = list_items(e.k3, e.nintervals);
    if (n1 + n2 + n3 == 0) return 0;
    if (n1) e.times = static_cast<XTS*>(zeroed(n1, sizeof(XTS)));
    if (n2) e.values = static_cast<double*>(zeroed(n2, sizeof(double)));
    if (n3) e.words = static_cast<int16_t*>(zeroed(n3, sizeof(int16_t)));
    // On a partial failure all three lists are released, including any allocated ones.
    if ((n1 && !e.times) || (n2 && !e.values) || (n3 && !e.words)) {
        release_storage(e);
        return -1;
    }
    return 1;
}


template <class E, class P>
void aggr_entries_read(int32_t n, E* entries, int32_t* out_word, ERRBLOCK* eb) {
    if (!eb) return;
    if (out_word) *out_word = 0;
    *eb = ERRBLOCK{kNoReply, 0, 0};
    if (n < 1 || !entries) {
        eb->code = kBadArgument;
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        if (!aggr_shape_ok(entries[i])) {
            eb->code = kBadArgument;
            return;
        }
    }
    int16_t index = 0;
    if (!entries_server(n, entries, &index, eb)) return;
    // back restores the caller's record ids when the function returns, on every path.
    RecidsBack<E> back(entries, n);
    // The entries travel with their record ids stripped; the answer lands in the caller's array.
    std::vector<E> sent(entries, entries + n);
    // Only positive ids are stripped of their server index; others go as given.
    for (E& e : sent)
        if (e.recid > 0) e.recid = DaGetRecordId(e.recid);
    uint32_t version = 0;
    if (!enter_server(index, eb, &version)) return;
    // Storage goes into the caller's entries, so the caller can later release it with the _FREE
    // calls.
    if (!provide_storage(n, entries, eb, [](E& e) { return aggr_storage(e); })) return;
    for (int32_t i = 0; i < n; ++i) {
        if constexpr (std::is_same_v<E, HisAggrRequest>) {
            sent[size_t(i)].records = entries[i].records;
        } else {
            sent[size_t(i)].times = entries[i].times;
            sent[size_t(i)].values = entries[i].values;
            sent[size_t(i)].words = entries[i].words;
        }
    }
    SmrHisArgs<E> a;
    a.n = n;
    a.entries = Entries<E>{sent.data(), u_int(n), u_int(n), 0};
    SmrHisResult<E> r;
    // The server sees the stripped copies, but the answer is decoded into the caller's entries.
    if (call_prepared<P>(a, r, [&] { r.entries = Entries<E>{entries, 0, u_int(n), 0}; })) {
        out(out_word, r.out);
        answer_eb(r.eb, eb);
        call_end<P>(r);
    }
    DaFinishCall(eb);
}

// ---- _FREE ------------------------------------------------------------------------------

template <class E>
void free_entries(int32_t n, E* entries) {
    // Each released pointer is set to null, so a second _FREE on the same entries frees nothing
    // again.
    if (!entries || n < 1) return;
    for (int32_t i = 0; i < n; ++i) release_storage(entries[i]);
}

}  // namespace
}  // namespace vq34

using namespace vq34;
using namespace vq34::history;

extern "C" {

VQ34_API void SMRHIS34DATA(int32_t n, HisDataRequest* requests, int32_t* out_word, ERRBLOCK* eb) {
    guard(eb, [&] {
        value_entries_read<HisDataRequest, proto::Smrhis34data, proto::Smrhis34dataEx>(n, requests, out_word, eb);
    });
}

VQ34_API void SMRHIS34INTERPOLATE(int32_t n, HisInterpRequest* requests, int32_t* out_word, ERRBLOCK* eb) {
    guard(eb, [&] {
        value_entries_read<HisInterpRequest, proto::Smrhis34interpolate, proto::Smrhis34interpolate>(n, requests,
                                                                                                    out_word, eb);
    });
}

VQ34_API void SMRHIS34AGGR(int32_t n, HisAggrRequest* requests, int32_t* out_word, ERRBLOCK* eb) {
    guard(eb, [&] { aggr_entries_read<HisAggrRequest, proto::Smrhis34aggr>(n, requests, out_word, eb); });
}

VQ34_API void SMRHIS34AGGREG(int32_t n, HisAggregRequest* requests, int32_t* out_word, ERRBLOCK* eb) {
    guard(eb, [&] { aggr_entries_read<HisAggregRequest, proto::Smrhis34aggreg>(n, requests, out_word, eb); });
}

VQ34_API void SMRHIS34DATA_FREE(int32_t n, HisDataRequest* requests) { free_entries(n, requests); }
VQ34_API void SMRHIS34INTERPOLATE_FREE(int32_t n, HisInterpRequest* requests) { free_entries(n, requests); }
VQ34_API void SMRHIS34AGGR_FREE(int32_t n, HisAggrRequest* requests) { free_entries(n, requests); }
VQ34_API void SMRHIS34AGGREG_FREE(int32_t n, HisAggregRequest* requests) { free_entries(n, requests); }

VQ34_API void MRDBHISDATA(int16_t n, const DA_RECID_PAIR* pairs, const int16_t* types, const XTS* time,
                          int32_t word5, int32_t word6, void* const* values, int16_t* nvalues, ERRBLOCK* point_ebs,
                          ERRBLOCK* eb) {
    guard(eb, [&] {
        // nvalues reads 0 even when n is below 1 or there is no error block.
        if (nvalues) *nvalues = 0;
        if (n < 1 || !eb) return;
        // Every value buffer must be present as well as the three lists.
        bool ok = pairs && types && values && types_valid(types, n);
        for (int i = 0; ok && i < n; ++i) ok = values[i] != nullptr;
        if (!ok) {
            eb->code = kBadArgument;
            return;
        }
        // The pairs go without server indexes in a copy; the caller's stay as given.
        int16_t index = 0;
        std::vector<RecidPair> stripped;
        // pairs_one_server fills stripped with the pairs minus their server indexes and picks the
        // single server index.
        if (!pairs_one_server(pairs, n, &index, &stripped, eb)) return;
        *eb = ERRBLOCK{kNoReply, 0, 0};
        uint32_t version = 0;
        if (!enter_server(index, eb, &version)) return;
        std::vector<int16_t> sizes;
        // gates fills sizes with one size per value; when it returns false, eb holds the status it
        // set.
        if (!gates(nullptr, values, types, n, version, &sizes, eb)) return;
        std::vector<int16_t> copy;
        // sent points either at types or into copy, so copy has to live until the call ends.
        const int16_t* sent = sent_types(types, n, version, &copy);

        MrdbHisArgs a;
        a.n = n;
        a.pairs = {stripped.data(), u_int(n)};
        a.types = {const_cast<int16_t*>(sent), u_int(n)};
        a.sizes = {sizes.data(), u_int(n)};
        // The oldest form sends n times: the request time first, the others zero.
        std::vector<XTS> times(size_t(n), XTS{0, 0});
        if (time) times[0] = *time;
        a.times = {times.data(), u_int(n)};
        a.time = opt_time(time);
        a.w5 = word5;
        a.w6 = word6;
        MrdbHisResult r;
        bool answered = false;
        int decoded = 0;
        int16_t got = 0;
        // by_version chooses one of three forms from the server version, with 3 and 9 as the
        // boundaries.
        by_version<3, 9, proto::Mrdbhisdata, proto::MrdbhisdataFix, proto::MrdbhisdataEx>(version, [&](auto p) {
            using P = decltype(p);
            if (!call_prepared<P>(a, r, [&] {
                    // With no point error blocks the list has no room.
                    r.point_ebs = EbList{point_ebs, 0, point_ebs ? n : 0, 0};
                    // Values are decoded straight into the caller's buffers, using the types that
                    // were sent.
                    r.values = ValuePtrs{sent, n, const_cast<void**>(values), 0};
                }))
                return;
            answered = true;
            // decoded limits the conversion loop below, and got limits the embedding.
            decoded = r.n;
            got = r.nvalues.present ? r.nvalues.value : 0;
            if (nvalues) *nvalues = got;
            answer_eb(r.eb, eb);
            call_end<P>(r);
        });
        DaFinishCall(eb);
        if (!answered) return;
        for (int i = 0; i < decoded; ++i) {
            // The conversion tests the caller's own types rather than the sent ones, so XUST
            // values read below version 7 are turned back into XUST.
            if (version < 7 && types[i] == DA_DT_XUST) xts_to_xust_at(values[i]);
            // Only the first got values hold data, so only those pointer values get the server
            // index.
            if (i < got && is_pointer_type(types[i])) set_id_at(values[i], embed(id_at(values[i]), index));
        }
    });
}

}  // extern "C"
