// Records of the connection hand-shake procedures and of r_errmess.
#include "proto/handshake.h"

#include <time.h>

namespace vq34 {

// Builds milliseconds from the monotonic clock as seconds times 1000 plus nanoseconds divided by a
// million, truncated to 32 bits.
uint32_t tick_count_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

bool_t xdr_RoundTripArgs(XDR* x, RoundTripArgs* a) {
    if (x->x_op == XDR_FREE) return TRUE;
    // The stamp is taken while encoding, and it overwrites any tick the caller set.
    if (x->x_op == XDR_ENCODE && a->stamp) a->tick.set(int32_t(tick_count_ms()));
    return xdr_lead(x, &a->lead) && xdr_opt_long(x, &a->tick);
}

bool_t xdr_RoundTripResult(XDR* x, RoundTripResult* r) {
    if (x->x_op == XDR_FREE) return TRUE;
    if (!xdr_int32_t(x, &r->status) || !xdr_opt_long(x, &r->tick)) return FALSE;
    // Unsigned subtraction keeps the result right across the wrap. For example, a tick sent as
    // 4294967290 and read back at 10 gives 16.
    if (x->x_op == XDR_DECODE && r->measure)
        r->elapsed_ms = r->tick.present ? tick_count_ms() - uint32_t(r->tick.value) : 0;
    return TRUE;
}

bool_t xdr_ErrmessResult(XDR* x, ErrmessResult* r) {
    if (x->x_op == XDR_FREE) return TRUE;  // the text field is part of the record
    char* p = r->text;
    // `p` points into the inline array, so xdr_bytes decodes in place and caps incoming text at 78
    // bytes.
    if (x->x_op == XDR_ENCODE && r->text_count > kErrmessTextMax) return FALSE;
    if (!xdr_bytes(x, &p, &r->text_count, kErrmessTextMax)) return FALSE;
    return xdr_opt_short(x, &r->length);
}

}  // namespace vq34
