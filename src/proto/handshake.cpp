// Records of the connection hand-shake procedures and of r_errmess.
#include "proto/handshake.h"

#include <time.h>

namespace vq34 {

bool_t xdr_lead_args(XDR* x, LeadArgs* a) { return xdr_lead(x, &a->lead); }

bool_t xdr_status_result(XDR* x, StatusResult* r) {
    return x->x_op == XDR_FREE || xdr_int32_t(x, &r->status);
}

bool_t xdr_init_da_args(XDR* x, InitDaArgs* a) {
    if (x->x_op == XDR_FREE) return TRUE;
    return xdr_lead(x, &a->lead) && xdr_int32_t(x, &a->group) && xdr_int32_t(x, &a->start_param);
}

bool_t xdr_init_da_result(XDR* x, InitDaResult* r) {
    if (x->x_op == XDR_FREE) return TRUE;
    return xdr_int32_t(x, &r->status) && xdr_opt_long(x, &r->pid) && xdr_opt_long(x, &r->word2) &&
           xdr_opt_long(x, &r->word3);
}

uint32_t tick_count_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

bool_t xdr_round_trip_args(XDR* x, RoundTripArgs* a) {
    if (x->x_op == XDR_FREE) return TRUE;
    if (x->x_op == XDR_ENCODE && a->stamp) a->tick.set(int32_t(tick_count_ms()));
    return xdr_lead(x, &a->lead) && xdr_opt_long(x, &a->tick);
}

bool_t xdr_round_trip_result(XDR* x, RoundTripResult* r) {
    if (x->x_op == XDR_FREE) return TRUE;
    if (!xdr_int32_t(x, &r->status) || !xdr_opt_long(x, &r->tick)) return FALSE;
    if (x->x_op == XDR_DECODE && r->measure)
        r->elapsed_ms = r->tick.present ? tick_count_ms() - uint32_t(r->tick.value) : 0;
    return TRUE;
}

bool_t xdr_server_version_result(XDR* x, ServerVersionResult* r) {
    return x->x_op == XDR_FREE || xdr_opt_long(x, &r->version);
}

bool_t xdr_client_version_args(XDR* x, ClientVersionArgs* a) {
    if (x->x_op == XDR_FREE) return TRUE;
    return xdr_lead(x, &a->lead) && xdr_int32_t(x, &a->a) && xdr_int32_t(x, &a->b);
}

bool_t xdr_client_version_ex_args(XDR* x, ClientVersionExArgs* a) {
    if (x->x_op == XDR_FREE) return TRUE;
    return xdr_lead(x, &a->lead) && xdr_int32_t(x, &a->a) && xdr_int32_t(x, &a->b) && xdr_int32_t(x, &a->c);
}

bool_t xdr_errmess_args(XDR* x, ErrmessArgs* a) {
    if (x->x_op == XDR_FREE) return TRUE;
    return xdr_lead(x, &a->lead) && xdr_opt_errblock(x, &a->eb);
}

bool_t xdr_errmess_result(XDR* x, ErrmessResult* r) {
    if (x->x_op == XDR_FREE) return TRUE;  // the text field is part of the record
    char* p = r->text;
    if (x->x_op == XDR_ENCODE && r->text_count > kErrmessTextMax) return FALSE;
    if (!xdr_bytes(x, &p, &r->text_count, kErrmessTextMax)) return FALSE;
    return xdr_opt_short(x, &r->length);
}

}  // namespace vq34
