// Records of a regular shape - scalars, optional scalars and error blocks in
// a fixed order - generated from one table row each: the struct and its
// coder (encode, decode and a free pass that has nothing to free).
//
//   #define CLIENT_VERSION_ARGS(M) M(lead, lead) M(long, a) M(long, b)
//   VQ34_RECORD(ClientVersionArgs, xdr_ClientVersionArgs, CLIENT_VERSION_ARGS)
//
// gives `struct ClientVersionArgs { int32_t lead = 0; int32_t a = 0; int32_t b = 0; };`
// and `bool_t xdr_ClientVersionArgs(XDR*, ClientVersionArgs*)`, coding the
// members in the order of the row. Member kinds and their wire form:
//   lead          the leading word of an argument record (xdr_lead)
//   long, short   int32_t, int16_t (4 bytes each on the wire)
//   ulong         uint32_t
//   text          char*, a zero-terminated text as an XDR string; decoding
//                 takes at most kRecordTextMax bytes and allocates (the free
//                 pass frees it)
//   errblock      ERRBLOCK (short code, long arg1, long arg2)
//   time          XTS, the 8-byte time record (two 4-byte words)
//   byte          char, one byte in a 4-byte unit
//   real, dubl    float, double
//   yesno         char, a one-character answer (xdr_char)
//   bytes         counted bytes (wire::Bytes); decoding takes at most
//                 kRecordTextMax bytes and allocates (the free pass frees it)
//   opt_long, opt_short, opt_errblock, opt_time, opt_byte
//                 optional data: a flag word, then the item when present
// Records with value lists or other irregular parts are written by hand.
#pragma once

#include <rpc/types.h>
#include <rpc/xdr.h>

#include <cstdint>

#include "proto/wire.h"
#include "proto/wire_util.h"

namespace vq34 {
// Longest text a generated record's decoder accepts.
constexpr u_int kRecordTextMax = 64 * 1024;

// The 8-byte time record (XTS: two 4-byte words) and one byte (4 wire bytes).
inline bool_t xdr_time(XDR* x, XTS* t) {
    return x->x_op == XDR_FREE || (xdr_int32_t(x, &t->ts) && xdr_int32_t(x, &t->cycle));
}
inline bool_t xdr_byte(XDR* x, char* c) { return x->x_op == XDR_FREE || xdr_char(x, c); }
inline bool_t xdr_opt_time(XDR* x, Opt<XTS>* o) { return xdr_opt_t<XTS>(x, o, xdr_time); }
inline bool_t xdr_opt_byte(XDR* x, Opt<char>* o) { return xdr_opt_t<char>(x, o, xdr_byte); }
}  // namespace vq34

#define VQ34_RECORD_MEMBER_lead(n) int32_t n = 0;
#define VQ34_RECORD_MEMBER_ulong(n) uint32_t n = 0;
#define VQ34_RECORD_MEMBER_text(n) char* n = nullptr;
#define VQ34_RECORD_MEMBER_long(n) int32_t n = 0;
#define VQ34_RECORD_MEMBER_short(n) int16_t n = 0;
#define VQ34_RECORD_MEMBER_errblock(n) ERRBLOCK n{};
#define VQ34_RECORD_MEMBER_real(n) float n = 0;
#define VQ34_RECORD_MEMBER_dubl(n) double n = 0;
#define VQ34_RECORD_MEMBER_yesno(n) char n = 0;
#define VQ34_RECORD_MEMBER_bytes(n) ::vq34::wire::Bytes n;
#define VQ34_RECORD_MEMBER_opt_long(n) ::vq34::Opt<int32_t> n;
#define VQ34_RECORD_MEMBER_opt_short(n) ::vq34::Opt<int16_t> n;
#define VQ34_RECORD_MEMBER_opt_errblock(n) ::vq34::Opt<ERRBLOCK> n;
#define VQ34_RECORD_MEMBER_time(n) XTS n{};
#define VQ34_RECORD_MEMBER_byte(n) char n = 0;
#define VQ34_RECORD_MEMBER_opt_time(n) ::vq34::Opt<XTS> n;
#define VQ34_RECORD_MEMBER_opt_byte(n) ::vq34::Opt<char> n;

#define VQ34_RECORD_CODE_lead(n) &&::vq34::xdr_lead(x, &r->n)
#define VQ34_RECORD_CODE_ulong(n) &&xdr_u_int(x, &r->n)
#define VQ34_RECORD_CODE_text(n) &&xdr_string(x, &r->n, ::vq34::kRecordTextMax)
#define VQ34_RECORD_CODE_long(n) &&xdr_int32_t(x, &r->n)
#define VQ34_RECORD_CODE_short(n) &&xdr_int16_t(x, &r->n)
#define VQ34_RECORD_CODE_errblock(n) &&::vq34::xdr_errblock(x, &r->n)
#define VQ34_RECORD_CODE_real(n) &&xdr_float(x, &r->n)
#define VQ34_RECORD_CODE_dubl(n) &&xdr_double(x, &r->n)
#define VQ34_RECORD_CODE_yesno(n) &&xdr_char(x, &r->n)
#define VQ34_RECORD_CODE_bytes(n) &&::vq34::wire::bytes(x, &r->n, ::vq34::kRecordTextMax)
#define VQ34_RECORD_CODE_opt_long(n) &&::vq34::xdr_opt_long(x, &r->n)
#define VQ34_RECORD_CODE_opt_short(n) &&::vq34::xdr_opt_short(x, &r->n)
#define VQ34_RECORD_CODE_opt_errblock(n) &&::vq34::xdr_opt_errblock(x, &r->n)
#define VQ34_RECORD_CODE_time(n) &&::vq34::xdr_time(x, &r->n)
#define VQ34_RECORD_CODE_byte(n) &&::vq34::xdr_byte(x, &r->n)
#define VQ34_RECORD_CODE_opt_time(n) &&::vq34::xdr_opt_time(x, &r->n)
#define VQ34_RECORD_CODE_opt_byte(n) &&::vq34::xdr_opt_byte(x, &r->n)

// The free pass: only texts own memory.
#define VQ34_RECORD_FREE_lead(n)
#define VQ34_RECORD_FREE_long(n)
#define VQ34_RECORD_FREE_ulong(n)
#define VQ34_RECORD_FREE_short(n)
#define VQ34_RECORD_FREE_errblock(n)
#define VQ34_RECORD_FREE_opt_long(n)
#define VQ34_RECORD_FREE_opt_short(n)
#define VQ34_RECORD_FREE_opt_errblock(n)
#define VQ34_RECORD_FREE_time(n)
#define VQ34_RECORD_FREE_byte(n)
#define VQ34_RECORD_FREE_opt_time(n)
#define VQ34_RECORD_FREE_opt_byte(n)
#define VQ34_RECORD_FREE_real(n)
#define VQ34_RECORD_FREE_dubl(n)
#define VQ34_RECORD_FREE_yesno(n)
#define VQ34_RECORD_FREE_bytes(n) ::vq34::wire::bytes(x, &r->n, ~0u);
#define VQ34_RECORD_FREE_text(n) xdr_string(x, &r->n, ~0u);

#define VQ34_RECORD_DECLARE(kind, name) VQ34_RECORD_MEMBER_##kind(name)
#define VQ34_RECORD_CODE(kind, name) VQ34_RECORD_CODE_##kind(name)
#define VQ34_RECORD_RELEASE(kind, name) VQ34_RECORD_FREE_##kind(name)

#define VQ34_RECORD(Name, coder, MEMBERS)                 \
    struct Name {                                         \
        MEMBERS(VQ34_RECORD_DECLARE)                      \
    };                                                    \
    inline bool_t coder(XDR* x, Name* r) {                \
        if (x->x_op == XDR_FREE) {                        \
            MEMBERS(VQ34_RECORD_RELEASE)                  \
            return TRUE;                                  \
        }                                                 \
        return true MEMBERS(VQ34_RECORD_CODE);            \
    }
