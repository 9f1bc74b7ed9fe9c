// Base64 (RFC 4648, standard alphabet, "=" padding) for the identity exchange.
#pragma once

#include <cstddef>

namespace vq34 {

// Largest encoded text the identity procedures accept (stored with a
// terminator in 256 bytes); inputs of up to 189 bytes fit.
constexpr size_t kBase64MaxEncoded = 255;

// Encodes `len` bytes of `in` into `out` (capacity kBase64MaxEncoded + 1,
// always terminated). Returns true and the encoded length in *out_len; false
// (and an empty `out`) when `len` is 0 or the encoding would exceed 255
// characters.
bool base64_encode(const void* in, size_t len, char* out, size_t* out_len);

}  // namespace vq34
