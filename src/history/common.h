// What the history family's exports share (internal): the shared rules, the
// calls by descriptor, and the small steps every history export takes.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "frame/frame.h"
#include "frame/rules.h"
#include "proto/history_wire.h"
#include "servers/call_step.h"
#include "velquor34_api.h"

namespace vq34::history {

using namespace vq34::rules;
using vq34::call;
using vq34::call_end;
using vq34::call_prepared;

// Preset of the HIS34 calls: no answer obtained (yet).
constexpr int16_t kNoReply = -71;
constexpr int16_t kBadArgument = DA_ARGUMENT_OUT_OF_RANGE;

// The room a numbered word gives (negative: none).
inline u_int room_of(int64_t n) { return n > 0 ? (n > int64_t(kMaxHisValues) ? kMaxHisValues : u_int(n)) : 0; }

// A counted answer list into the caller's list: with no list given, a
// stand-in that takes nothing (any item sent fails the decoding).
template <class T>
Into<T> into_caller(T* list, u_int room) {
    static T none[1];
    return list ? Into<T>{list, 0, room, 0} : Into<T>{none, 0, 0, 0};
}

// The server's error block of an answer into the caller's: copied when the
// answer carries one, else the preset status gives way to 0.
template <class Opt>
void answer_eb(Opt& decoded, ERRBLOCK* eb) {
    if (decoded.present)
        copy_eb(decoded, eb);
    else
        eb->code = 0;
}

// Optional out values of an answer into the caller's out arguments (may be null).
template <class T, class Opt>
void out(T* dst, const Opt& o) {
    if (dst && o.present) *dst = static_cast<T>(o.value);
}

// Optional time argument: sent when the caller gives one.
inline wire::Opt<XTS> opt_time(const XTS* t) {
    wire::Opt<XTS> o;
    if (t) o.set(*t);
    return o;
}
template <class T>
wire::Opt<T> opt_in(const T* p) {
    wire::Opt<T> o;
    if (p) o.set(*p);
    return o;
}

// A field list of a history call: count >= 0; with fields, tags, valid data
// types and one buffer per field.
inline bool fields_ok(int16_t count, const int32_t* ftags, const int16_t* types, const void* const* bufs) {
    if (count < 0) return false;
    if (count == 0) return true;
    if (!ftags || !types || !bufs || !types_valid(types, count)) return false;
    for (int i = 0; i < count; ++i)
        if (!bufs[i]) return false;
    return true;
}

// After a read of `v` values into each of the first `nfields` field buffers:
// below version 7 the -17 values (read as -8) go back to XUST, and the
// record-pointer values get the server index.
inline void after_read(void* const* bufs, const int16_t* types, int nfields, long v, bool rewrote, int16_t index) {
    for (int i = 0; i < nfields; ++i) {
        if (rewrote && types[i] == DA_DT_XUST) each_run_value(bufs[i], types[i], v, xts_to_xust_at);
        run_embed(bufs[i], types[i], v, index);
    }
}

// The server of a list of entries (or queries) by their record ids: an
// entry whose record carries no server index fits any; the first index found
// is the call's; another one stops the call (-1003). With no index at all,
// the default server.
template <class E>
bool entries_server(int32_t n, const E* entries, int16_t* index, ERRBLOCK* eb) {
    int first = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t id = entries[i].recid;
        const int idx = id > 0 ? DaGetServerIndex(id) : 0;
        if (idx == 0) continue;
        if (first == 0) {
            first = idx;
        } else if (idx != first) {
            set_mismatch(eb, int16_t(first), int16_t(idx));
            return false;
        }
    }
    *index = first ? int16_t(first) : GET_DEFAULT_NODE();
    return true;
}

// The record ids of the caller's entries, given back as they came on every path.
template <class E>
struct RecidsBack {
    E* entries;
    std::vector<int32_t> ids;
    RecidsBack(E* e, int32_t n) : entries(e), ids(size_t(n)) {
        for (int32_t i = 0; i < n; ++i) ids[size_t(i)] = e[i].recid;
    }
    ~RecidsBack() {
        for (size_t i = 0; i < ids.size(); ++i) entries[i].recid = ids[i];
    }
};

// The shape of a data or interpolation entry: counts >= 0, tags and valid
// types for its fields.
template <class E>
bool fields_shape_ok(const E& e) {
    if (e.nfields < 0 || e.limit < 0) return false;
    return e.nfields == 0 || (e.ftags && e.dtypes && types_valid(e.dtypes, e.nfields));
}

}  // namespace vq34::history
