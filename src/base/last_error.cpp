// The calling thread's last error and its exports.
#include "base/last_error.h"

#include "velquor34_api.h"

namespace vq34 {

namespace {
thread_local int32_t t_last_error = 0;
}  // namespace

int32_t& thread_last_error() { return t_last_error; }

}  // namespace vq34

extern "C" {

VQ34_API int32_t DaGetLastError(void) { return vq34::thread_last_error(); }

VQ34_API int32_t DaSetLastError(int32_t value) {
    vq34::thread_last_error() = value;
    return 1;
}

}  // extern "C"
