/*
 * Codes the identity records. Their text lengths travel as shorts at the head, ahead of the
 * leading word, and the texts follow as counted bytes. code_len codes and checks each length;
 * code_bytes then codes the bytes, so a decode accepts no more than the length already read and
 * writes back the count it got. In free mode the head is skipped and only the texts are released.
 * The user-name test records carry plain strings bounded by kUserNameTestMax.
 */
#include "proto/identity.h"

#include <rpc/rpc.h>

#include "proto/wire.h"

namespace vq34 {
namespace {

bool_t code_lead(XDR* xdrs, int32_t* lead) { return xdr_lead(xdrs, lead); }

bool_t code_len(XDR* xdrs, IdText* t) {
    if (!xdr_int16_t(xdrs, &t->len)) return FALSE;
    if (xdrs->x_op == XDR_DECODE && t->len < 0) return FALSE;
    return TRUE;
}

// The bytes of a text: their count must not exceed the length coded before.
bool_t code_bytes(XDR* xdrs, IdText* t) {
    // The head length bounds the decode: with len 5, six bytes fail, while three are accepted and
    // len becomes 3. Free mode lifts the bound so the whole text is released. Encoding a positive
    // length with no bytes fails.
    u_int count = t->len < 0 ? 0 : u_int(t->len);
    u_int max = count;
    if (xdrs->x_op == XDR_FREE) {
        max = ~0u;
    } else if (xdrs->x_op == XDR_ENCODE && t->ptr == nullptr && count > 0) {
        return FALSE;
    }
    if (!xdr_bytes(xdrs, &t->ptr, &count, max)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) t->len = int16_t(count);
    return TRUE;
}

}  // namespace

bool_t xdr_IdentityPairArgs(XDR* xdrs, IdentityPairArgs* a) {
    if (xdrs->x_op != XDR_FREE) {
        if (!code_len(xdrs, &a->domain) || !code_len(xdrs, &a->user) || !code_lead(xdrs, &a->lead)) return FALSE;
    }
    return code_bytes(xdrs, &a->domain) && code_bytes(xdrs, &a->user);
}

bool_t xdr_IdentityQuadArgs(XDR* xdrs, IdentityQuadArgs* a) {
    IdText* t[4] = {&a->domain, &a->user, &a->computer, &a->program};
    if (xdrs->x_op != XDR_FREE) {
        for (IdText* x : t)
            if (!code_len(xdrs, x)) return FALSE;
        if (!code_lead(xdrs, &a->lead)) return FALSE;
    }
    for (IdText* x : t)
        if (!code_bytes(xdrs, x)) return FALSE;
    return TRUE;
}

bool_t xdr_IdentityResult(XDR* xdrs, IdentityResult* r) { return xdr_int32_t(xdrs, &r->status); }

bool_t xdr_UserNameTestArgs(XDR* xdrs, UserNameTestArgs* a) {
    // In free mode only the string is released; the leading word and the status hold nothing to
    // free.
    if (xdrs->x_op != XDR_FREE && !code_lead(xdrs, &a->lead)) return FALSE;
    return xdr_string(xdrs, &a->text, kUserNameTestMax);
}

bool_t xdr_UserNameTestResult(XDR* xdrs, UserNameTestResult* r) {
    if (xdrs->x_op != XDR_FREE && !xdr_int32_t(xdrs, &r->status)) return FALSE;
    return xdr_string(xdrs, &r->text, kUserNameTestMax);
}

}  // namespace vq34
