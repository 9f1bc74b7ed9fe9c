// The call frame that every exported database call follows (internal).
#pragma once

#include <cstdint>

#include "servers/call_step.h"
#include "velquor34_api.h"

namespace vq34 {

// Acquire results.
enum { kAcquireGo = 1, kAcquireDown = 2, kAcquireNoServer = 3 };

int DaAcquireServer(int32_t* recid);
int DaAcquireServerVersion(int32_t* recid, uint32_t* version);     // bit 28 cleared
int DaAcquireServerVersionRaw(int32_t* recid, uint32_t* version);  // bit 28 kept
// The outcome of the call into *eb (the thread's last error with the RPC
// status and system error, else the server's block with the server index put
// into a record-carrying arg1); 1 when the call failed in the library.
int DaFinishCall(ERRBLOCK* eb);

// Server index to report for a record identifier (its own, else the default's).
int16_t frame_server_index(int32_t recid);

// Whether the caller gave an error block; without one the thread's last
// error becomes -3 (argument out of range) and the call goes no further.
bool frame_has_eb(const ERRBLOCK* eb);

// Standard preamble of an exported call: presets eb->code = 0, acquires the
// server of recid (stripping its index; a null recid means the default
// server) and fills eb with -1001/-1002 when it cannot be used. When the
// worker may run it clears the error state (DaClearError) and returns true;
// *index gets the server index for the way back. A null eb returns false
// (thread's last error -3). Version gates are the caller's, after this call.
bool frame_enter(int32_t* recid, ERRBLOCK* eb, int16_t* index, uint32_t* version = nullptr);

// The list-of-records rule: -3 for count < 1, -1003 for mixed servers (arg1
// the list's server index, arg2 the other); then the frame on the list's
// server (as frame_enter), and on success strips the server index from every
// entry > 0 (on failure the list is left as given). On success *index is the
// list's server index and the caller must call frame_list_restore afterwards.
bool frame_list_enter(int32_t* ids, int32_t count, ERRBLOCK* eb, int16_t* index);
void frame_list_restore(int32_t* ids, int32_t count, int16_t index);

// The fourteen database codes whose arg1 carries a record identifier.
bool is_record_carrying_code(int code);

}  // namespace vq34
