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
#include "proto/wire.h"

namespace vq34 {

// Argument record that carries only the leading word (101, 102, 303).
struct LeadArgs {
    int32_t lead = 0;
};
bool_t xdr_lead_args(XDR* x, LeadArgs* a);

// Result record that carries only a status word (101, 102, 308, 353).
struct StatusResult {
    int32_t status = 0;
};
bool_t xdr_status_result(XDR* x, StatusResult* r);

// 1 init_da.
struct InitDaArgs {
    int32_t lead = 0;
    int32_t group = 0;
    int32_t start_param = 0;
};
bool_t xdr_init_da_args(XDR* x, InitDaArgs* a);

struct InitDaResult {
    int32_t status = 0;        // 1 accepted, -2 client machine not authorised
    Opt<int32_t> pid;          // the server's process id
    Opt<int32_t> word2;
    Opt<int32_t> word3;
};
bool_t xdr_init_da_result(XDR* x, InitDaResult* r);

// 295 GetNetWorkRoundTripTime. With `stamp` set, encoding stores the
// current millisecond tick count into `tick` (so the measured time covers
// encoding, transport and decoding); decoding the result computes
// `elapsed_ms` from the returned tick.
struct RoundTripArgs {
    int32_t lead = 0;
    Opt<int32_t> tick;
    bool stamp = true;
};
bool_t xdr_round_trip_args(XDR* x, RoundTripArgs* a);

struct RoundTripResult {
    int32_t status = 0;
    Opt<int32_t> tick;         // the tick count sent, returned
    uint32_t elapsed_ms = 0;   // filled by decoding (not on the wire)
    bool measure = true;       // decoding computes elapsed_ms
};
bool_t xdr_round_trip_result(XDR* x, RoundTripResult* r);

// The millisecond tick count used by the round trip (wraps at 2^32).
uint32_t tick_count_ms();

// 303 GetDAServerVersion: the protocol version (bit 28 a flag), no status.
struct ServerVersionResult {
    Opt<int32_t> version;
};
bool_t xdr_server_version_result(XDR* x, ServerVersionResult* r);

// 308 SendDAClientVersion.
struct ClientVersionArgs {
    int32_t lead = 0;
    int32_t a = 0;   // 6
    int32_t b = 0;   // the library's client version
};
bool_t xdr_client_version_args(XDR* x, ClientVersionArgs* a);

// 353 SendDAClientVersionEx.
struct ClientVersionExArgs {
    int32_t lead = 0;
    int32_t a = 0;   // 17
    int32_t b = 0;
    int32_t c = 0;
};
bool_t xdr_client_version_ex_args(XDR* x, ClientVersionExArgs* a);

// 158 r_errmess.
struct ErrmessArgs {
    int32_t lead = 0;
    Opt<ERRBLOCK> eb;
};
bool_t xdr_errmess_args(XDR* x, ErrmessArgs* a);

constexpr u_int kErrmessTextMax = 78;
struct ErrmessResult {
    char text[kErrmessTextMax] = {};  // decoded in place (never allocated)
    u_int text_count = 0;             // bytes of text on the wire (<= 78)
    Opt<int16_t> length;
};
bool_t xdr_errmess_result(XDR* x, ErrmessResult* r);

// ---- descriptors -------------------------------------------------------------
namespace proto {
VQ34_PROCEDURE(InitDa, init_da, InitDaArgs, xdr_init_da_args, InitDaResult, xdr_init_da_result);
VQ34_PROCEDURE(Inisetc, r_inisetc, LeadArgs, xdr_lead_args, StatusResult, xdr_status_result);
VQ34_PROCEDURE(Endsetc, r_endsetc, LeadArgs, xdr_lead_args, StatusResult, xdr_status_result);
VQ34_PROCEDURE(Errmess, r_errmess, ErrmessArgs, xdr_errmess_args, ErrmessResult, xdr_errmess_result);
VQ34_PROCEDURE(RoundTrip, GetNetWorkRoundTripTime, RoundTripArgs, xdr_round_trip_args, RoundTripResult,
               xdr_round_trip_result);
VQ34_PROCEDURE(ServerVersion, GetDAServerVersion, LeadArgs, xdr_lead_args, ServerVersionResult,
               xdr_server_version_result);
VQ34_PROCEDURE(ClientVersion, SendDAClientVersion, ClientVersionArgs, xdr_client_version_args, StatusResult,
               xdr_status_result);
VQ34_PROCEDURE(ClientVersionEx, SendDAClientVersionEx, ClientVersionExArgs, xdr_client_version_ex_args,
               StatusResult, xdr_status_result);
using HandshakeProcedures = ProcedureList<InitDa, Inisetc, Endsetc, Errmess, RoundTrip, ServerVersion, ClientVersion,
                                          ClientVersionEx>;
}  // namespace proto

}  // namespace vq34
