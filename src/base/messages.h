// Message texts of status codes (internal side of ERRMESS).
#pragma once

#include <cstddef>
#include <cstdint>

#include "velquor34_api.h"

namespace vq34 {

// Maximum text length of ERRMESS (the caller's buffer holds 78 bytes).
constexpr size_t kMessageMax = 77;

// Text of a library ("DA") status code with the block's detail words into
// text (cap bytes, terminated; at most 77 characters); its length, 0 when
// the code has no text.
int da_status_text(const ERRBLOCK* eb, char* text, size_t cap);

// Text of an ONC RPC call status (-1000's first part); never null.
const char* rpc_status_text(int32_t status, char* buf, size_t cap);

// Where the -1002 text finds a server's name: its group and its alias (else
// its host name) into `name`; false when no server has that index. Set by
// the server table.
using ServerNameFn = bool (*)(int16_t index, int16_t* group, char* name, size_t cap);
void set_server_name_source(ServerNameFn fn);

// Text of a history-administration code (-2999..-2000); 0 when there is none.
int histadmin_status_text(const ERRBLOCK* eb, char* text, size_t cap);

}  // namespace vq34
