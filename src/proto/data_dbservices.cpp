// Hand-written coders of the database-service records (proto/data_dbservices.h).
#include "proto/data_dbservices.h"

#include <cstdlib>

namespace vq34 {

// Only memory this coder allocated is released; a caller's buffer is left alone, and `owned` is
// reset so a repeated free pass frees nothing.
bool_t xdr_db_text(XDR* x, DbText* t) {
    if (x->x_op == XDR_FREE) {
        if (t->owned && t->ptr) std::free(t->ptr);
        if (t->owned) t->ptr = nullptr;
        t->owned = false;
        t->count = 0;
        return TRUE;
    }
    // The length word comes before the bytes in both directions and may exceed the byte count.
    if (!xdr_int32_t(x, &t->length)) return FALSE;
    if (x->x_op == XDR_ENCODE) return xdr_bytes(x, &t->ptr, &t->count, kDbTextMax);
    // Decoding: into the caller's buffer when there is one, never past it.
    if (t->into) {
        // With a non-null pointer, xdr_bytes writes into that buffer instead of allocating.
        t->ptr = t->into;
        t->owned = false;
        return xdr_bytes(x, &t->ptr, &t->count, t->room);
    }
    // A null pointer makes xdr_bytes allocate, and `owned` marks that memory for the free pass.
    t->ptr = nullptr;
    t->owned = true;
    return xdr_bytes(x, &t->ptr, &t->count, kDbTextMax);
}

bool_t xdr_DbVersionResult(XDR* x, DbVersionResult* r) {
    if (x->x_op == XDR_FREE) return xdr_db_text(x, &r->text);
    return xdr_int32_t(x, &r->major) && xdr_int32_t(x, &r->minor) && xdr_int32_t(x, &r->third) &&
           xdr_db_text(x, &r->text);
}

bool_t xdr_GetReposResult(XDR* x, GetReposResult* r) {
    if (x->x_op == XDR_FREE) {
        // All three texts are released without stopping early.
        for (auto& t : r->text) xdr_db_text(x, &t);
        return TRUE;
    }
    // The three texts go in fixed order, each as a length and bytes, before the value and the
    // error block.
    for (auto& t : r->text)
        if (!xdr_db_text(x, &t)) return FALSE;
    return xdr_opt_long(x, &r->value) && xdr_opt_errblock(x, &r->eb);
}

bool_t xdr_SetReposArgs(XDR* x, SetReposArgs* a) {
    if (x->x_op == XDR_FREE) {
        for (auto& t : a->text) xdr_db_text(x, &t);
        return TRUE;
    }
    // The lead comes first, then the three texts; nothing follows them.
    if (!xdr_lead(x, &a->lead)) return FALSE;
    for (auto& t : a->text)
        if (!xdr_db_text(x, &t)) return FALSE;
    return TRUE;
}

}  // namespace vq34
