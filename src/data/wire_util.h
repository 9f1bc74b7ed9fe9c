// Small coding helpers shared by the data family's wire records (internal).
#pragma once

#include <rpc/types.h>
#include <rpc/xdr.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "velquor34_api.h"

namespace vq34::wire {

// Largest count of a counted list that a decoder accepts (counts travel as
// 16-bit values in the records that carry them).
constexpr u_int kMaxList = 32767;

// The leading word of an argument record: sent as 0; a decoded word with a
// non-zero low byte makes the record fail.
inline bool_t lead(XDR* x, int32_t* w) {
    if (x->x_op == XDR_FREE) return TRUE;
    if (!xdr_int32_t(x, w)) return FALSE;
    return x->x_op != XDR_DECODE || (*w & 0xFF) == 0;
}

inline bool_t i16(XDR* x, int16_t* v) { return x->x_op == XDR_FREE || xdr_int16_t(x, v); }
inline bool_t i32(XDR* x, int32_t* v) { return x->x_op == XDR_FREE || xdr_int32_t(x, v); }

// A record identifier that came off the wire never carries a server index.
inline bool_t recid_stripped(XDR* x, int32_t* v) {
    if (!i32(x, v)) return FALSE;
    if (x->x_op == XDR_DECODE) *v = int32_t(uint32_t(*v) & 0x801FFFFFu);
    return TRUE;
}

// Optional data held inline: a presence flag (0 or 1 on the wire), then the
// item when present.
template <class T>
struct Opt {
    int32_t present = 0;
    T value{};
    void set(const T& v) { present = 1; value = v; }
};

template <class T, class F>
inline bool_t opt(XDR* x, Opt<T>* o, F code) {
    if (x->x_op == XDR_FREE) return TRUE;
    u_int flag = o->present ? 1 : 0;
    if (!xdr_u_int(x, &flag)) return FALSE;
    if (x->x_op == XDR_DECODE) {
        if (flag > 1) return FALSE;
        o->present = int32_t(flag);
        if (!flag) o->value = T{};
    }
    return flag ? code(x, &o->value) : TRUE;
}

inline bool_t opt_i16(XDR* x, Opt<int16_t>* o) { return opt(x, o, xdr_int16_t); }
inline bool_t opt_i32(XDR* x, Opt<int32_t>* o) { return opt(x, o, xdr_int32_t); }

// The error block: short code, long arg1, long arg2.
inline bool_t errblock(XDR* x, ERRBLOCK* e) {
    return xdr_int16_t(x, &e->code) && xdr_int32_t(x, &e->arg1) && xdr_int32_t(x, &e->arg2);
}
inline bool_t opt_errblock(XDR* x, Opt<ERRBLOCK>* o) { return opt(x, o, errblock); }

// A counted array owned by its record: allocated on decode (at most `max`
// elements), freed in free mode.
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
