// Coding pieces that the history records share (internal): runs of values of
// one data type, the values of a field list, and counted lists that decode
// straight into memory the caller gives. Each decodes into the caller's
// memory when it is set (never more items than the caller's room; a larger
// count fails before anything is written) and otherwise into memory it
// allocates within fixed bounds, owns (`owned`) and frees in the XDR_FREE
// pass - the form velquor34d decodes requests in.
#pragma once

#include <rpc/types.h>
#include <rpc/xdr.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "proto/record.h"
#include "proto/wire.h"
#include "proto/wire_util.h"
#include "velquor34_api.h"

namespace vq34 {

// Most values per list (a field's run, a per-value list) a decoder allocates for.
constexpr u_int kMaxHisValues = 1u << 20;
// Most bytes one allocation of a history decoder may take.
constexpr size_t kMaxHisBlock = size_t(64) << 20;

// Bytes that n values of `type` take in a value buffer whose start is aligned
// for the type (0 for an invalid type).
size_t value_run_bytes(int16_t type, u_int n);

// n values of one type one after another from `buf` (the first placed by the
// value-buffer rule, each further one at the type's size), no count on the
// wire. The plain numeric types go through the bulk coders. In free mode it
// walks the run only for TextMode::Allocate (to free the texts).
bool_t xdr_value_run(XDR* x, int16_t type, void* buf, u_int n, TextMode mode = TextMode::IntoCaller);

// The values of a field list: `n` values of field f in bufs[f], in the data
// type types[f]; on the wire field after field, no counts. Not sent: the
// types, the buffers and the counts, which the record around it sets.
// Decode into bufs (the caller's): n may not exceed `room`, every buffer must
// be set. Decode with bufs null: one buffer per field is allocated (n at most
// kMaxHisValues) with its texts; all freed in the free pass.
struct FieldValues {
    const int16_t* types = nullptr;
    int nfields = 0;
    void** bufs = nullptr;
    u_int n = 0;     // values per field
    u_int room = 0;  // values each of the caller's buffers holds (decode)
    int32_t owned = 0;
};
bool_t xdr_FieldValues(XDR* x, FieldValues* v);

// A counted list (4-byte count, then the items) that decodes into the
// caller's memory: at most `room` items into `ptr`. With `ptr` null the
// decoder allocates (at most `max` items) and owns it. Encode: `count` items
// from `ptr`.
template <class T>
struct Into {
    T* ptr = nullptr;
    u_int count = 0;
    u_int room = 0;
    int32_t owned = 0;
};
bool_t xdr_into_shorts(XDR* x, Into<int16_t>* l, u_int max = kMaxHisValues);
bool_t xdr_into_longs(XDR* x, Into<int32_t>* l, u_int max = kMaxHisValues);
bool_t xdr_into_doubles(XDR* x, Into<double>* l, u_int max = kMaxHisValues);
bool_t xdr_into_times(XDR* x, Into<XTS>* l, u_int max = kMaxHisValues);
bool_t xdr_into_aggrs(XDR* x, Into<HisAggrRecord>* l, u_int max = kMaxHisValues);
// Counted bytes (xdr_bytes form: count, bytes, padding to 4).
bool_t xdr_into_bytes(XDR* x, Into<char>* l, u_int max = kRecordTextMax);

// One aggregate record: time, five doubles, four longs (64 bytes).
bool_t xdr_aggr_record(XDR* x, HisAggrRecord* r);

// A fixed run of n shorts, chars or times (no count), into or out of `p`.
inline bool_t xdr_time_run(XDR* x, XTS* p, u_int n) {
    return x->x_op == XDR_FREE || xdr_longs(x, reinterpret_cast<int32_t*>(p), 2 * n);
}

// A zeroed area of n items for a decoded history run (at least one item, so
// that an empty run still has an address); null past the limits.
template <class T>
T* alloc_items(u_int n) {
    if (n > kMaxHisValues || size_t(n) * sizeof(T) > kMaxHisBlock) return nullptr;
    return static_cast<T*>(std::calloc(n ? n : 1, sizeof(T)));
}

// The runs of a history answer as bulk coders of (stream, items, count).
inline bool_t bulk_longs(XDR* x, int32_t* p, u_int n) { return xdr_longs(x, p, n); }
inline bool_t bulk_shorts(XDR* x, int16_t* p, u_int n) { return xdr_shorts(x, p, n); }
inline bool_t bulk_times(XDR* x, XTS* p, u_int n) { return xdr_time_run(x, p, n); }
inline bool_t bulk_doubles(XDR* x, double* p, u_int n) { return xdr_doubles(x, p, n); }
inline bool_t bulk_aggrs(XDR* x, HisAggrRecord* p, u_int n) {
    for (u_int i = 0; i < n; ++i)
        if (!xdr_aggr_record(x, &p[i])) return FALSE;
    return TRUE;
}

// A counted list that must hold exactly `count` items (the field lists):
// the decoder allocates it (at most `count` items) and frees it in free mode.
template <class T>
inline bool_t exact_list(XDR* x, wire::List<T>* l, xdrproc_t elem, int count) {
    if (count < 0) return x->x_op == XDR_FREE;
    if (x->x_op == XDR_ENCODE && l->count != u_int(count)) return FALSE;
    if (!wire::list(x, l, elem, x->x_op == XDR_DECODE ? u_int(count) : wire::kMaxList)) return FALSE;
    return x->x_op != XDR_DECODE || l->count == u_int(count);
}
inline bool_t exact_longs(XDR* x, wire::List<int32_t>* l, int count) {
    return exact_list(x, l, reinterpret_cast<xdrproc_t>(xdr_int32_t), count);
}
inline bool_t exact_shorts(XDR* x, wire::List<int16_t>* l, int count) {
    return exact_list(x, l, reinterpret_cast<xdrproc_t>(xdr_int16_t), count);
}

// A number of items from the wire that a decoder accepts: 0..room.
inline bool within(int64_t n, int64_t room) { return n >= 0 && n <= room; }

// Gives back what the library allocated in a history request entry (values
// per field, with the texts of the first `run` values of variable-text
// fields, field tags, data types, statuses, times) and clears its pointers.
template <class E>
void release_history_entry(E* e, int32_t run) {
    if (e->values != nullptr) {
        for (int f = 0; f < e->nfields; ++f) {
            if (e->values[f] == nullptr) continue;
            if (e->dtypes != nullptr && datatype_is_vartext(e->dtypes[f]) && run > 0) {
                XDR x;
                std::memset(&x, 0, sizeof x);
                x.x_op = XDR_FREE;
                xdr_value_run(&x, e->dtypes[f], e->values[f], u_int(run), TextMode::Allocate);
            }
            std::free(e->values[f]);
        }
        std::free(e->values);
        e->values = nullptr;
    }
    std::free(const_cast<int32_t*>(e->ftags));
    std::free(const_cast<int16_t*>(e->dtypes));
    std::free(e->statuses);
    std::free(e->times);
    e->ftags = nullptr;
    e->dtypes = nullptr;
    e->statuses = nullptr;
    e->times = nullptr;
}

}  // namespace vq34
