// Time conversions used inside the library (internal). The exported time
// calls wrap these.
#pragma once

#include <cstdint>

namespace vq34 {

// Converts a delta-time text (as ASCII2DTIM takes it) of `len` characters into
// a delta time. Returns 0 on success, 1 on failure (*dtim then untouched).
int util_ascii_to_dtim(const char* text, int16_t len, int32_t* dtim);

}  // namespace vq34
