// Remote procedures of the database program, the shared call time-out and
// the one client stub that every procedure goes through (internal).
#pragma once

#include <cstddef>
#include <cstdint>

#include "rpc/runtime.h"

namespace vq34 {

// The database program and the version used when a server entry gives 0.
constexpr uint32_t kDatabaseProgram = 300363;
constexpr uint32_t kDatabaseFallbackVersion = 1;

// Procedure numbers: kProc_<label> (for example kProc_c_rdbvals = 212).
enum RpcProcedure : uint32_t {
#define VQ34_PROC(num, name, users, into) kProc_##name = num,
#include "proto/procedures.def"
#undef VQ34_PROC
};

// One row of the procedure table.
struct ProcedureInfo {
    uint32_t number;
    const char* label;   // procedure name, used in failure labels
    const char* users;   // exported calls that use it ("" = none)
    bool into_caller;    // decodes its bulk data into the caller's buffers
};

// The whole table, ordered by number.
const ProcedureInfo* procedure_table(size_t* count);
// Row of a procedure number; null when the number is not used.
const ProcedureInfo* procedure_info(uint32_t number);
// Label of a procedure number ("unknown_procedure" for an unused number).
const char* procedure_label(uint32_t number);

// ---- the shared call time-out ----------------------------------------------
// One seconds/microseconds pair for the whole process, initially 25 s 0 us;
// every stub is handed it (connection set-up replaces it).
RpcTimeout call_timeout();
void set_call_timeout(RpcTimeout t);

// Failure labels of a procedure: "<label>:Client Handle=(nil)!" for a call
// without a client handle, "<label>_V1" for a failed call. Returns buf.
const char* stub_failure_label(uint32_t proc, bool null_handle, char* buf, size_t len);

// ---- the stub ---------------------------------------------------------------
// How a failed stub call reaches the layers above (they record and log it):
// the client handle (null when there was none) and the failure label.
using StubFailure = void (*)(RpcClient* client, const char* label);

// Calls procedure `proc` on `client`:
//  - null client: reports "<label>:Client Handle=(nil)!" with no handle and
//    returns kRpcFailed (16) without network traffic;
//  - otherwise makes the call with the time-out pair (the shared pair when
//    `timeout` is null); a non-zero status is reported with the label
//    "<label>_V1" and returned.
// Reports go to `report` (none when null). The stub neither retries nor
// frees: the worker around it does.
int rpc_stub(uint32_t proc, RpcCoder xargs, const void* args, RpcClient* client, RpcCoder xres, void* res,
             const RpcTimeout* timeout = nullptr, StubFailure report = nullptr);

// The stub of the procedures that decode into the caller's buffers: the
// result record `res` (of `res_size` bytes) is zeroed except the pointer
// members at the byte offsets `keep` (saved and put back), so that the
// reply lands in the caller's buffers and no stale data survives; then
// as rpc_stub.
int rpc_stub_into(uint32_t proc, RpcCoder xargs, const void* args, RpcClient* client, RpcCoder xres, void* res,
                  size_t res_size, const size_t* keep, size_t nkeep, const RpcTimeout* timeout = nullptr,
                  StubFailure report = nullptr);

}  // namespace vq34
