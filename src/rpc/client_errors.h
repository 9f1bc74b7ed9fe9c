// What the call frame needs to know about a client handle's last failure
// (internal; implemented by the RPC runtime layer).
#pragma once

#include <cstddef>
#include <cstdint>

struct RpcClient;

namespace vq34 {

// RPC status (ONC RPC call status 0..17) and system error number of the
// client's last call. Returns 1 when `client` is not null, else 0.
int rpc_client_last_error(RpcClient* client, int32_t* rpc_status, int32_t* syserr);

// Text of the client's last failure prefixed by `label` (as clnt_sperror
// gives it), written into buf (always terminated); returns buf.
const char* rpc_client_error_text(RpcClient* client, const char* label, char* buf, size_t len);

}  // namespace vq34
