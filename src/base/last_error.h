// The calling thread's last error (internal side of DaGetLastError).
#pragma once

#include <cstdint>

namespace vq34 {

// The thread's last error (0 = none); every layer above reports through it.
int32_t& thread_last_error();

}  // namespace vq34
