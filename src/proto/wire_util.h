// Small coding helpers of the data family's wire records (internal), on top
// of the shared coders of rpc/wire.h.
#pragma once

#include <rpc/types.h>
#include <rpc/xdr.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "proto/wire.h"
#include "velquor34_api.h"

namespace vq34::wire {

// Largest count of a counted list that a decoder accepts (counts travel as
// 16-bit values in the records that carry them).
constexpr u_int kMaxList = 32767;

inline bool_t lead(XDR* x, int32_t* w) { return x->x_op == XDR_FREE || xdr_lead(x, w); }
inline bool_t i16(XDR* x, int16_t* v) { return x->x_op == XDR_FREE || xdr_int16_t(x, v); }
inline bool_t i32(XDR* x, int32_t* v) { return x->x_op == XDR_FREE || xdr_int32_t(x, v); }

template <class T>
using Opt = vq34::Opt<T>;
inline bool_t opt_i16(XDR* x, Opt<int16_t>* o) { return x->x_op == XDR_FREE || xdr_opt_short(x, o); }
inline bool_t opt_i32(XDR* x, Opt<int32_t>* o) { return x->x_op == XDR_FREE || xdr_opt_long(x, o); }
inline bool_t opt_errblock(XDR* x, Opt<ERRBLOCK>* o) { return x->x_op == XDR_FREE || xdr_opt_errblock(x, o); }

// A counted array owned by its record (element by element through `elem`):
// allocated on decode (at most `max` elements), freed in free mode.
template <class T>
struct List {
    T* ptr = nullptr;
    u_int count = 0;
};

template <class T>
inline bool_t list(XDR* x, List<T>* l, xdrproc_t elem, u_int max = kMaxList) {
    char* p = reinterpret_cast<char*>(l->ptr);
    if (x->x_op == XDR_FREE) max = ~0u;
    bool_t ok = xdr_array(x, &p, &l->count, max, sizeof(T), elem);
    l->ptr = reinterpret_cast<T*>(p);
    if (x->x_op == XDR_FREE) l->count = 0;
    return ok;
}

// The same counted array coded by the bulk fast path: the count word, then
// the elements through `bulk` (xdr_longs, xdr_shorts, xdr_recid_pairs).
// Decoding allocates when `ptr` is null (at most `max` elements); the free
// pass frees what the record holds.
template <class T>
inline bool_t bulk_list(XDR* x, List<T>* l, bool_t (*bulk)(XDR*, T*, u_int), u_int max = kMaxList) {
    if (x->x_op == XDR_FREE) {
        std::free(l->ptr);
        l->ptr = nullptr;
        l->count = 0;
        return TRUE;
    }
    if (!xdr_u_int(x, &l->count)) return FALSE;
    if (x->x_op == XDR_DECODE) {
        if (l->count > max) return FALSE;
        if (l->count == 0) return TRUE;
        if (l->ptr == nullptr) {
            l->ptr = static_cast<T*>(std::calloc(l->count, sizeof(T)));
            if (l->ptr == nullptr) return FALSE;
        }
    }
    if (l->count > 0 && l->ptr == nullptr) return FALSE;
    return bulk(x, l->ptr, l->count);
}

// Codes the first n values of a value list (ValueList, ValuePtrs) through a
// copy with that count; what decoding set (the values' memory `data` and its
// ownership) goes back to the list.
template <class L, class P>
inline bool_t first_values(XDR* x, L* list, int n, bool_t (*code)(XDR*, L*), P L::*data) {
    L v = *list;
    v.count = n;
    bool_t ok = code(x, &v);
    list->*data = v.*data;
    list->owned = v.owned;
    return ok;
}

// Counted bytes owned by the record (xdr_bytes).
struct Bytes {
    char* ptr = nullptr;
    u_int count = 0;
};
inline bool_t bytes(XDR* x, Bytes* b, u_int max) {
    if (x->x_op == XDR_FREE) max = ~0u;
    return xdr_bytes(x, &b->ptr, &b->count, max);
}

}  // namespace vq34::wire
