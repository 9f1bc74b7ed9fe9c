// Record walks and lists: walks by name and number, the records of a
// definition, free numbers, field-tag and reference searches, folder
// contents, filtered lists with names (and audit times), counts, types,
// sorting and the audit time of a record.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/last_error.h"
#include "data/call.h"
#include "proto/data_lists.h"

namespace vq34 {
namespace {

// Non-positive ids have no server index and get 0. strip leaves them unchanged, so sentinels such
// as 0 and -1 pass through as they are.
int16_t raw_index(int32_t id) { return int16_t(id > 0 ? DaGetServerIndex(id) : 0); }
int32_t strip(int32_t id) { return id > 0 ? DaGetRecordId(id) : id; }

// The frame of a call without an error block: false (the thread's last
// error tells why) when the server cannot be used; *code the frame's status.
bool enter_quiet(int32_t* recid, int16_t* code = nullptr) {
    ERRBLOCK eb{};
    // The local error block only carries the frame's refusal code out to the thread's last error
    // and to *code.
    if (!frame_enter(recid, &eb, nullptr)) {
        thread_last_error() = eb.code;
        if (code) *code = eb.code;
        return false;
    }
    return true;
}

// True when the finishing step reports no error.
bool finished() {
    ERRBLOCK scratch{};
    // The finishing step's error details are discarded; only zero versus nonzero matters.
    return DaFinishCall(&scratch) == 0;
}

// The iterator frame: the call runs on the server of `frame_id`; the
// identifier found goes to *cursor (`failure` when the call cannot be made
// or fails) and is given that server's index when positive.
template <class P>
void step(int32_t frame_id, typename P::Args& a, int32_t* cursor, int32_t failure, int32_t* extra = nullptr) {
    // The index is read before enter_quiet, which may rewrite frame_id.
    const int16_t index = frame_server_index(frame_id);
    if (!enter_quiet(&frame_id)) {
        *cursor = failure;
        return;
    }
    typename P::Result r;
    bool ok = data::call<P>(a, r);
    if (ok) {
        // A result type with an extra member carries the next identifier in r.cursor. Others carry
        // it in r.value. Only NXTREFER passes a place for extra.
        if constexpr (requires { r.extra; }) {
            *cursor = r.cursor;
            if (extra) *extra = r.extra;
        } else {
            *cursor = r.value;
        }
        data::call_end<P>(r);
    }
    // A call that succeeds but whose finishing step fails still ends with the failure value.
    if (!finished() || !ok) *cursor = failure;
    *cursor = data::embed(*cursor, index);
}

// One remote question on the server of `frame_id` answered by a long; `failure`
// when the call cannot be made or fails.
template <class P>
int32_t ask(int32_t frame_id, const typename P::Args& a, int32_t failure) {
    // No server index is added to the answer: it is returned as the server gave it.
    if (!enter_quiet(&frame_id)) return failure;
    typename P::Result r;
    int32_t value = failure;
    const bool ok = data::call<P>(a, r);
    if (ok) {
        value = r.value;
        data::call_end<P>(r);
    }
    return finished() && ok ? value : failure;
}

template <class P>
void walk_cursor(int32_t* cursor, int32_t failure) {
    // The frame uses the indexed cursor, so the walk stays on that cursor's server. The request
    // carries the stripped cursor.
    int32_t frame_id = *cursor;
    CursorArgs a;
    a.cursor = strip(*cursor);
    step<P>(frame_id, a, cursor, failure);
}

template <class P>
void walk_two(int32_t s1, int32_t s2, int32_t* cursor) {
    TwoSelCursorArgs a;
    a.sel1 = s1;
    a.sel2 = s2;
    a.cursor = strip(*cursor);
    // Field-tag walks end with 0, unlike the cursor walks, which end with -1.
    step<P>(*cursor, a, cursor, 0);
}

template <class P>
void walk_free(int32_t selector, int32_t* cursor) {
    SelCursorArgs a;
    a.selector = selector;
    a.cursor = strip(*cursor);
    step<P>(*cursor, a, cursor, 0);
}

template <class P>
void walk_definition(int32_t selector, int32_t definition, int32_t* cursor, bool backwards) {
    // A definition below 1 or a negative cursor ends the walk with 0 and sends nothing.
    if (definition < 1 || *cursor < 0) {
        *cursor = 0;
        return;
    }
    const int16_t ci = raw_index(*cursor);
    const int16_t di = raw_index(definition);
    // Forward, a cursor without an index may start the walk. Backward, any positive cursor must
    // match. Take a definition on server 3 and a positive cursor of index 0: forward sends the
    // request, backward ends with 0. A cursor of index 2 ends both.
    const bool other = backwards ? (*cursor > 0 && ci != di) : (ci != 0 && ci != di);
    if (other) {
        *cursor = 0;
        return;
    }
    SelRecCursorArgs a;
    a.selector = selector;
    a.recid = strip(definition);
    a.cursor = strip(*cursor);
    // The frame is chosen from the definition, not from the cursor.
    step<P>(definition, a, cursor, 0);
}

// ---- list calls ------------------------------------------------------------------

constexpr size_t kShortName = 24, kLongName = 256;

// Where the caller's entry arrays go; any of them may be null.
struct Entries {
    // ids receive identifiers with the server index added.
    int32_t* ids;
    uint8_t* flags;
    // names is a block of fixed-width slots, 24 or 256 characters each, one per entry.
    char* names;
    int16_t* lens;
    // count receives the number of entries actually copied.
    int32_t* count;
};

// Copies at most `limit` entries of a reply into the caller's arrays, the
// identifiers with the server index.
void copy_entries(const wire::List<ListEntryW>& l, size_t limit, bool long_names, int16_t index, const Entries& out) {
    // Each name fills its slot padded with spaces and has no terminator. With short names, entry 2
    // starts 48 characters in. A name longer than the slot is cut off.
    const size_t width = long_names ? kLongName : kShortName;
    const size_t n = std::min<size_t>(l.count, limit);
    for (size_t k = 0; k < n; ++k) {
        const ListEntryW& e = l.ptr[k];
        if (out.ids) out.ids[k] = data::embed(e.id, index);
        if (out.flags) out.flags[k] = uint8_t(e.flags);
        if (out.names) {
            char* dst = out.names + k * width;
            std::memset(dst, ' ', width);
            std::memcpy(dst, e.name, std::min<size_t>(e.name_count, width));
        }
        // A length past the name block would send a caller reading the name astray.
        if (out.lens) out.lens[k] = std::clamp<int16_t>(e.name_len, 0, int16_t(width));
    }
    // count holds the copied count, which may be less than the reply held when the limit is
    // smaller.
    if (out.count) *out.count = int32_t(n);
}

// The most entries a list reply may fill: the caller's maximum count
// selector (1..kListEntriesMax; anything else gets none).
size_t page_limit(int32_t max) { return max >= 1 && u_int(max) <= kListEntriesMax ? size_t(max) : 0; }

// The server choice of the list calls: false when nothing is to be sent
// (the cursor says what happened). *frame_id names the chosen server.
bool list_server(int32_t* cursor, int32_t* related, bool related_is_record, int32_t* frame_id) {
    // A negative cursor sends nothing and is left as it was.
    if (*cursor < 0) return false;
    const int16_t ci = raw_index(*cursor);
    *cursor = strip(*cursor);
    int16_t ri = 0;
    // related is checked and stripped only when it names a record. Otherwise it is sent unchanged.
    if (related_is_record && *related > 0) {
        ri = raw_index(*related);
        *related = strip(*related);
    }
    // A cursor and a related record on different servers end the list with -1.
    if (ci != 0 && ri != 0 && ci != ri) {
        *cursor = -1;
        return false;
    }
    const int16_t s = ci ? ci : ri;
    *frame_id = s ? DaEmbedServerIndex(1, s) : 0;
    return true;
}

// Runs one list call of P on the chosen server and fills the entries.
template <class P>
void run_list(int32_t frame_id, const typename P::Args& a, int32_t* cursor, size_t limit, bool long_names,
              const Entries& out) {
    const int16_t index = frame_server_index(frame_id);
    int16_t code = 0;
    // If the server is down, the cursor keeps the stripped value list_server left. Any other
    // refusal ends the list with -1.
    if (!enter_quiet(&frame_id, &code)) {
        if (code != DA_SERVER_DOWN) *cursor = -1;
        return;
    }
    typename P::Result r;
    const bool ok = data::call<P>(a, r);
    int32_t next = -1;
    if (ok) {
        next = r.cursor;
        copy_entries(r.entries, limit, long_names, index, out);
        data::call_end<P>(r);
    }
    // After a failure the count is reset to 0, even though copy_entries may already have filled
    // the arrays.
    if (!finished() || !ok) {
        next = -1;
        if (out.count) *out.count = 0;
    }
    *cursor = data::embed(next, index);
}

template <class P>
void getreclist(bool long_names, int32_t* cursor, int32_t related, int32_t sel1, const char* text, int32_t len,
                int32_t sel2, int32_t sel3, int32_t sel4, const Entries& out) {
    // The count is zeroed before any check, so every exit reports an empty page.
    if (out.count) *out.count = 0;
    if (!cursor) return;
    // The pattern must be non-negative, present when non-empty, and at most kRecordTextMax long.
    // Otherwise the list ends with -1.
    if (len < 0 || (len > 0 && !text) || u_int(len) > kRecordTextMax) {
        *cursor = -1;
        return;
    }
    int32_t frame_id = 0;
    if (!list_server(cursor, &related, true, &frame_id)) return;
    GetreclistArgs a;
    a.cursor = *cursor;
    a.recid = related;
    a.sel1 = sel1;
    a.pattern.ptr = const_cast<char*>(text);
    a.pattern.count = u_int(len);
    a.sel2 = sel2;
    a.sel3 = sel3;
    a.sel4 = sel4;
    // The page size comes from sel2, which is also sent to the server.
    run_list<P>(frame_id, a, cursor, page_limit(sel2), long_names, out);
}

// The caller's criteria (a linked list of nodes) as wire records; false
// when the list is longer than a request may carry.
bool criteria_of(const DA_SELECTION* node, std::vector<CriterionW>* out) {
    for (; node; node = node->next) {
        // A list with more than kListCriteriaMax nodes is refused as a whole, not cut short.
        if (out->size() == kListCriteriaMax) return false;
        CriterionW c;
        c.ftag = node->ftag;
        c.op = node->op;
        // strnlen is bounded by the pattern array, so an unterminated pattern stops at its end.
        // The pattern is copied without a terminator.
        c.pattern_count = u_int(strnlen(node->pattern, sizeof node->pattern));
        std::memcpy(c.pattern, node->pattern, c.pattern_count);
        out->push_back(c);
    }
    return true;
}

template <class P>
void getrecordlist(bool long_names, int32_t kind, int32_t related, int32_t s1, int32_t s2, int32_t s3,
                   const DA_SELECTION* criteria, int32_t s4, int32_t audit, int32_t* cursor, const Entries& out) {
    if (out.count) *out.count = 0;
    if (!cursor) return;
    // Only kinds 2, 3, 4 and 7 treat related as a record id for the server choice and stripping.
    const bool related_is_record = kind == 2 || kind == 3 || kind == 4 || kind == 7;
    int32_t frame_id = 0;
    if (!list_server(cursor, &related, related_is_record, &frame_id)) return;
    std::vector<CriterionW> nodes;
    if (!criteria_of(criteria, &nodes)) {
        *cursor = -1;
        return;
    }
    RecordListArgs a;
    a.kind = kind;
    a.recid = related;
    a.sel1 = s1;
    a.sel2 = s2;
    a.sel3 = s3;
    a.criteria.ptr = nodes.data();
    a.criteria.count = u_int(nodes.size());
    a.sel4 = s4;
    a.audit = audit;
    a.cursor = *cursor;
    // Here the page size comes from s1, unlike getreclist, which uses sel2.
    run_list<P>(frame_id, a, cursor, page_limit(s1), long_names, out);
}

template <class P>
void getrecsbyindex(bool long_names, int32_t index_rec, const char* text, int32_t len, const Entries& out,
                    int32_t* extra, ERRBLOCK* eb) {
    if (!frame_has_eb(eb)) return;
    *eb = ERRBLOCK{DA_ARGUMENT_OUT_OF_RANGE, 0, 0};
    if (out.count) *out.count = 0;
    if (index_rec < 0 || len < 0 || (len > 0 && !text) || u_int(len) > kRecordTextMax) return;
    int16_t index = 0;
    if (!frame_enter(&index_rec, eb, &index)) return;
    IndexArgs a;
    a.recid = index_rec;
    a.text.ptr = const_cast<char*>(text);
    a.text.count = u_int(len);
    typename P::Result r;
    if (data::call<P>(a, r)) {
        // There is no caller-given page size here; up to kListEntriesMax entries are copied.
        copy_entries(r.entries, kListEntriesMax, long_names, index, out);
        if (extra) *extra = r.extra;
        data::copy_eb(r.eb, eb);
        data::call_end<P>(r);
    }
    DaFinishCall(eb);
}

}  // namespace
}  // namespace vq34

using namespace vq34;

extern "C" {

VQ34_API void NXTALPID(int32_t* cursor) {
    try {
        // A null or negative cursor returns at once. Exceptions here and in the other quiet entry
        // points are swallowed without a report.
        if (!cursor || *cursor < 0) return;
        walk_cursor<proto::Nxtalpid>(cursor, -1);
    } catch (...) {
    }
}

VQ34_API void NXTLOCID(int32_t* cursor) {
    try {
        if (!cursor) return;
        // Unlike NXTALPID, a negative cursor is normalized to -1.
        if (*cursor < 0) {
            *cursor = -1;
            return;
        }
        walk_cursor<proto::Nxtlocid>(cursor, -1);
    } catch (...) {
    }
}

VQ34_API void NXTDFREC(int32_t selector, int32_t definition, int32_t* cursor) {
    try {
        // A null cursor is ignored. The forward walk allows a cursor without an index.
        if (cursor) walk_definition<proto::Nxtdfrec>(selector, definition, cursor, false);
    } catch (...) {
    }
}

VQ34_API void LSTDFREC(int32_t selector, int32_t definition, int32_t* cursor) {
    try {
        if (cursor) walk_definition<proto::Lstdfrec>(selector, definition, cursor, true);
    } catch (...) {
    }
}

VQ34_API void NXTFREE(int32_t selector, int32_t* cursor) {
    try {
        // The free-number walks end with 0 on any failure.
        if (cursor) walk_free<proto::Nxtfree>(selector, cursor);
    } catch (...) {
    }
}

VQ34_API void LSTFREE(int32_t selector, int32_t* cursor) {
    try {
        if (cursor) walk_free<proto::Lstfree>(selector, cursor);
    } catch (...) {
    }
}

// These four walks share walk_two and end with 0 on failure.
#define VQ34_FIELD_TAG_WALK(NAME, Proc)                               \
    VQ34_API void NAME(int32_t sel1, int32_t sel2, int32_t* cursor) { \
        try {                                                         \
            if (cursor) walk_two<proto::Proc>(sel1, sel2, cursor);    \
        } catch (...) {                                               \
        }                                                             \
    }
VQ34_FIELD_TAG_WALK(NXTFTDEF, Nxtftdef)
VQ34_FIELD_TAG_WALK(LSTFTDEF, Lstftdef)
VQ34_FIELD_TAG_WALK(NXTFTREC, Nxtftrec)
VQ34_FIELD_TAG_WALK(LSTFTREC, Lstftrec)
#undef VQ34_FIELD_TAG_WALK

VQ34_API void NXTREFER(int32_t record, int32_t selector, int32_t* cursor, int32_t* extra) {
    try {
        if (!cursor || record <= 0) return;
        // A positive cursor on another server than the record returns without touching the cursor
        // or extra.
        if (*cursor > 0 && frame_server_index(*cursor) != frame_server_index(record)) return;
        ReferArgs a;
        a.recid = strip(record);
        a.selector = selector;
        a.cursor = strip(*cursor);
        // The frame follows the record, and extra is written only when the call succeeds.
        step<proto::Nxtrefer>(record, a, cursor, 0, extra);
    } catch (...) {
    }
}

VQ34_API void NXTFOLDER(int32_t selector, int32_t folder, int32_t* cursor) {
    try {
        if (!cursor) return;
        const int16_t fi = raw_index(folder), ci = raw_index(*cursor);
        // Conflicting folder and cursor servers end the walk with -1.
        if (fi != 0 && ci != 0 && fi != ci) {
            *cursor = -1;
            return;
        }
        SelRecCursorArgs a;
        a.selector = selector;
        a.recid = strip(folder);
        a.cursor = strip(*cursor);
        // The server is taken from the folder when it has an index, else from the cursor, else
        // from frame 0.
        step<proto::Nxtfolder>(fi ? folder : ci ? *cursor : 0, a, cursor, -1);
    } catch (...) {
    }
}

VQ34_API void NXTFLDFT(int32_t record, int32_t* ftag) {
    try {
        if (!ftag) return;
        FldftArgs a;
        a.recid = strip(record);
        // The field tag is both sent and replaced by the answer. A failure leaves 0.
        a.value = *ftag;
        *ftag = ask<proto::Nxtfldft>(record, a, 0);
    } catch (...) {
    }
}

VQ34_API void GETRECLIST(int32_t* cursor, int32_t related, int32_t sel1, const char* text, int32_t length,
                         int32_t sel2, int32_t sel3, int32_t sel4, int32_t* ids, uint8_t* flags, char* names,
                         int16_t* name_lengths, int32_t* count) {
    try {
        // The Entries members follow the parameter order: ids, flags, names, lengths, count.
        getreclist<proto::Getreclist>(false, cursor, related, sel1, text, length, sel2, sel3, sel4,
                                      Entries{ids, flags, names, name_lengths, count});
    } catch (...) {
    }
}

VQ34_API void GETRECLIST_LNAME(int32_t* cursor, int32_t related, int32_t sel1, const char* text, int32_t length,
                               int32_t sel2, int32_t sel3, int32_t sel4, int32_t* ids, uint8_t* flags, char* names,
                               int16_t* name_lengths, int32_t* count) {
    try {
        getreclist<proto::GetreclistL>(true, cursor, related, sel1, text, length, sel2, sel3, sel4,
                                       Entries{ids, flags, names, name_lengths, count});
    } catch (...) {
    }
}

VQ34_API void GETRECORDLIST(int32_t kind, int32_t related, int32_t sel1, int32_t sel2, int32_t sel3,
                            const DA_SELECTION* criteria, int32_t sel4, int32_t* cursor, int32_t* ids,
                            uint8_t* flags, char* names, int16_t* name_lengths, int32_t* count) {
    try {
        // The variants without an audit time send 0 in its place.
        getrecordlist<proto::Getrecordlist>(false, kind, related, sel1, sel2, sel3, criteria, sel4, 0, cursor,
                                            Entries{ids, flags, names, name_lengths, count});
    } catch (...) {
    }
}

VQ34_API void GETRECORDLIST_LNAME(int32_t kind, int32_t related, int32_t sel1, int32_t sel2, int32_t sel3,
                                  const DA_SELECTION* criteria, int32_t sel4, int32_t* cursor, int32_t* ids,
                                  uint8_t* flags, char* names, int16_t* name_lengths, int32_t* count) {
    try {
        getrecordlist<proto::GetrecordlistL>(true, kind, related, sel1, sel2, sel3, criteria, sel4, 0, cursor,
                                             Entries{ids, flags, names, name_lengths, count});
    } catch (...) {
    }
}

VQ34_API void GETRECORDLISTAUDITTIME(int32_t kind, int32_t related, int32_t sel1, int32_t sel2, int32_t sel3,
                                     const DA_SELECTION* criteria, int32_t sel4, int32_t audit_time,
                                     int32_t* cursor, int32_t* ids, uint8_t* flags, char* names,
                                     int16_t* name_lengths, int32_t* count) {
    try {
        getrecordlist<proto::Getrecordlistaudittime>(false, kind, related, sel1, sel2, sel3, criteria, sel4,
                                                     audit_time, cursor,
                                                     Entries{ids, flags, names, name_lengths, count});
    } catch (...) {
    }
}

VQ34_API void GETRECORDLISTAUDITTIME_LNAME(int32_t kind, int32_t related, int32_t sel1, int32_t sel2, int32_t sel3,
                                           const DA_SELECTION* criteria, int32_t sel4, int32_t audit_time,
                                           int32_t* cursor, int32_t* ids, uint8_t* flags, char* names,
                                           int16_t* name_lengths, int32_t* count) {
    try {
        getrecordlist<proto::GetrecordlistaudittimeL>(true, kind, related, sel1, sel2, sel3, criteria, sel4,
                                                      audit_time, cursor,
                                                      Entries{ids, flags, names, name_lengths, count});
    } catch (...) {
    }
}

VQ34_API void GETRECSBYINDEX(int32_t index_record, const char* text, int32_t length, int32_t* ids, uint8_t* flags,
                             char* names, int16_t* name_lengths, int32_t* count, int32_t* extra, ERRBLOCK* eb) {
    // data::guard wraps the list call so that a thrown exception is reported in eb.
    data::guard(eb, [&] {
        getrecsbyindex<proto::Getrecsbyindex>(false, index_record, text, length,
                                              Entries{ids, flags, names, name_lengths, count}, extra, eb);
    });
}

VQ34_API void GETRECSBYINDEX_LNAME(int32_t index_record, const char* text, int32_t length, int32_t* ids,
                                   uint8_t* flags, char* names, int16_t* name_lengths, int32_t* count,
                                   int32_t* extra, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        getrecsbyindex<proto::GetrecsbyindexL>(true, index_record, text, length,
                                               Entries{ids, flags, names, name_lengths, count}, extra, eb);
    });
}

VQ34_API int32_t GETRECTYPE(int32_t record) {
    try {
        RecArgs a;
        a.recid = strip(record);
        // 0 is returned both for failure and for a server answer of 0.
        return ask<proto::Getrectype>(record, a, 0);
    } catch (...) {
        return 0;
    }
}

VQ34_API int32_t RECTYPEOK(int32_t record, int32_t type_record) {
    try {
        // Records on different servers return 0 without a request.
        if (frame_server_index(record) != frame_server_index(type_record)) return 0;
        FldftArgs a;
        a.recid = strip(record);
        a.value = strip(type_record);
        return ask<proto::Rectypeok>(record, a, 0);
    } catch (...) {
        return 0;
    }
}

VQ34_API void GETDEFINEDRECCNT(int32_t definition, int32_t* count, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        // *count stays 0 unless the reply carries a present count.
        if (count) *count = 0;
        if (!frame_enter(&definition, eb, nullptr)) return;
        RecArgs a;
        a.recid = definition;
        CountResult r;
        if (data::call<proto::Getdefinedreccnt>(a, r)) {
            if (count && r.count.present) *count = r.count.value;
            data::copy_eb(r.eb, eb);
            data::call_end<proto::Getdefinedreccnt>(r);
        }
        DaFinishCall(eb);
    });
}

VQ34_API void GETPOINTCOUNT(int32_t* a, int32_t* b) {
    try {
        // Both values start at 0, are written only at the end, and are zeroed on any failure.
        int32_t va = 0, vb = 0;
        int32_t frame_id = 0;
        if (enter_quiet(&frame_id)) {
            LeadArgs args;
            TwoLongResult r;
            const bool ok = data::call<proto::Getpointcount>(args, r);
            if (ok) {
                va = r.a;
                vb = r.b;
                data::call_end<proto::Getpointcount>(r);
            }
            if (!finished() || !ok) va = vb = 0;
        }
        if (a) *a = va;
        if (b) *b = vb;
    } catch (...) {
    }
}

VQ34_API void RECSV_SORT(int32_t* records, int32_t* sorted, int32_t selector, int32_t count) {
    try {
        // count must be between 1 and wire::kMaxList, and both arrays must be given. Otherwise
        // nothing happens.
        if (count < 1 || !records || !sorted || u_int(count) > wire::kMaxList) return;
        int32_t first = 0;
        for (int32_t k = 0; k < count; ++k) {
            // Non-positive entries are skipped in the server check. Mixed servers return before
            // any request, leaving both arrays untouched.
            if (records[k] <= 0) continue;
            if (!first) first = records[k];
            else if (frame_server_index(records[k]) != frame_server_index(first)) return;
        }
        // If no entry is positive, first stays 0 and the frame uses identifier 0.
        int32_t frame_id = first;
        const int16_t index = frame_server_index(frame_id);
        if (!enter_quiet(&frame_id)) return;
        // records is stripped in place for the request and restored below.
        for (int32_t k = 0; k < count; ++k) records[k] = strip(records[k]);
        SortArgs a;
        a.selector = selector;
        a.ids.ptr = records;
        a.ids.count = u_int(count);
        SortResult r;
        bool ok = data::call<proto::RecsvSort>(a, r);
        if (ok) {
            // A reply of a different length is treated as failure, and sorted is not written.
            ok = r.ids.count == u_int(count);
            if (ok) std::memcpy(sorted, r.ids.ptr, sizeof(int32_t) * size_t(count));
            data::call_end<proto::RecsvSort>(r);
        }
        ok = finished() && ok;
        for (int32_t k = 0; k < count; ++k) {
            records[k] = data::embed(records[k], index);
            // sorted is given the server index only when its contents came from a successful
            // reply.
            if (ok) sorted[k] = data::embed(sorted[k], index);
        }
    } catch (...) {
    }
}

VQ34_API int32_t GetRecordLastAuditTime(int32_t record) {
    try {
        RecArgs a;
        a.recid = strip(record);
        // 0 is returned both on failure and for a stored audit time of 0.
        return ask<proto::Getrecordlastaudittime>(record, a, 0);
    } catch (...) {
        return 0;
    }
}

}  // extern "C"
