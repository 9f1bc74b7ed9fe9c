// Records of the connection hand-shake procedures and of r_errmess
// (internal; shared by the library and velquor34d).
//
//   1   init_da                  lead, long group, long start param  -> long status, long? pid, long? w2, long? w3
//   101 r_inisetc                lead                                -> long status
//   102 r_endsetc                lead                                -> long status
//   158 r_errmess                lead, ERRBLOCK?                     -> bytes<=78 text, short? length
//   295 GetNetWorkRoundTripTime  lead, long? tick                    -> long status, long? tick
//   303 GetDAServerVersion       lead                                -> long? version
//   308 SendDAClientVersion      lead, long, long                    -> long status
//   353 SendDAClientVersionEx    lead, long, long, long              -> long status
#pragma once

#include <cstdint>

#include "proto/descriptor.h"
#include "proto/record.h"
#include "proto/wire.h"

namespace vq34 {

// Argument record that carries only the leading word (101, 102, 303).
#define VQ34_LEAD_ARGS(M) M(lead, lead)
VQ34_RECORD(LeadArgs, xdr_LeadArgs, VQ34_LEAD_ARGS)

// Result record that carries only a status word (101, 102, 308, 353).
#define VQ34_STATUS_RESULT(M) M(long, status)
VQ34_RECORD(StatusResult, xdr_StatusResult, VQ34_STATUS_RESULT)

// 1 init_da: the group and start parameter of the entry; the status (1
// accepted, -2 client machine not authorised) and the server's process id.
#define VQ34_INIT_DA_ARGS(M) M(lead, lead) M(long, group) M(long, start_param)
VQ34_RECORD(InitDaArgs, xdr_InitDaArgs, VQ34_INIT_DA_ARGS)
#define VQ34_INIT_DA_RESULT(M) M(long, status) M(opt_long, pid) M(opt_long, word2) M(opt_long, word3)
VQ34_RECORD(InitDaResult, xdr_InitDaResult, VQ34_INIT_DA_RESULT)

// 295 GetNetWorkRoundTripTime. With `stamp` set, encoding stores the
// current millisecond tick count into `tick` (so the measured time covers
// encoding, transport and decoding); decoding the result computes
// `elapsed_ms` from the returned tick.
struct RoundTripArgs {
    int32_t lead = 0;
    Opt<int32_t> tick;
    bool stamp = true;
};
bool_t xdr_RoundTripArgs(XDR* x, RoundTripArgs* a);

struct RoundTripResult {
    int32_t status = 0;
    Opt<int32_t> tick;         // the tick count sent, returned
    uint32_t elapsed_ms = 0;   // filled by decoding (not on the wire)
    bool measure = true;       // decoding computes elapsed_ms
};
bool_t xdr_RoundTripResult(XDR* x, RoundTripResult* r);

// The millisecond tick count used by the round trip (wraps at 2^32).
uint32_t tick_count_ms();

// 303 GetDAServerVersion: the protocol version (bit 28 a flag), no status.
#define VQ34_SERVER_VERSION_RESULT(M) M(opt_long, version)
VQ34_RECORD(ServerVersionResult, xdr_ServerVersionResult, VQ34_SERVER_VERSION_RESULT)

// 308 SendDAClientVersion: a = 6, b = the library's client version.
#define VQ34_CLIENT_VERSION_ARGS(M) M(lead, lead) M(long, a) M(long, b)
VQ34_RECORD(ClientVersionArgs, xdr_ClientVersionArgs, VQ34_CLIENT_VERSION_ARGS)

// 353 SendDAClientVersionEx: a = 17, b = c = 0.
#define VQ34_CLIENT_VERSION_EX_ARGS(M) M(lead, lead) M(long, a) M(long, b) M(long, c)
VQ34_RECORD(ClientVersionExArgs, xdr_ClientVersionExArgs, VQ34_CLIENT_VERSION_EX_ARGS)

// 158 r_errmess.
#define VQ34_ERRMESS_ARGS(M) M(lead, lead) M(opt_errblock, eb)
VQ34_RECORD(ErrmessArgs, xdr_ErrmessArgs, VQ34_ERRMESS_ARGS)

constexpr u_int kErrmessTextMax = 78;
struct ErrmessResult {
    char text[kErrmessTextMax] = {};  // decoded in place (never allocated)
    u_int text_count = 0;             // bytes of text on the wire (<= 78)
    Opt<int16_t> length;
};
bool_t xdr_ErrmessResult(XDR* x, ErrmessResult* r);

// ---- descriptors -------------------------------------------------------------
namespace proto {
VQ34_PROCEDURE(InitDa, init_da, InitDaArgs, xdr_InitDaArgs, InitDaResult, xdr_InitDaResult);
VQ34_PROCEDURE(Inisetc, r_inisetc, LeadArgs, xdr_LeadArgs, StatusResult, xdr_StatusResult);
VQ34_PROCEDURE(Endsetc, r_endsetc, LeadArgs, xdr_LeadArgs, StatusResult, xdr_StatusResult);
VQ34_PROCEDURE(Errmess, r_errmess, ErrmessArgs, xdr_ErrmessArgs, ErrmessResult, xdr_ErrmessResult);
VQ34_PROCEDURE(RoundTrip, GetNetWorkRoundTripTime, RoundTripArgs, xdr_RoundTripArgs, RoundTripResult,
               xdr_RoundTripResult);
VQ34_PROCEDURE(ServerVersion, GetDAServerVersion, LeadArgs, xdr_LeadArgs, ServerVersionResult,
               xdr_ServerVersionResult);
VQ34_PROCEDURE(ClientVersion, SendDAClientVersion, ClientVersionArgs, xdr_ClientVersionArgs, StatusResult,
               xdr_StatusResult);
VQ34_PROCEDURE(ClientVersionEx, SendDAClientVersionEx, ClientVersionExArgs, xdr_ClientVersionExArgs,
               StatusResult, xdr_StatusResult);
using HandshakeProcedures = ProcedureList<InitDa, Inisetc, Endsetc, Errmess, RoundTrip, ServerVersion, ClientVersion,
                                          ClientVersionEx>;
}  // namespace proto

}  // namespace vq34
