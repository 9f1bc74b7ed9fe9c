#include "data/call.h"

#include "rpc/procedures.h"
#include "rpc/runtime.h"

namespace vq34::data {

bool call_begin_run(uint32_t proc, xdrproc_t xargs, const void* args, xdrproc_t xres, void* res, size_t res_size,
                    void (*prepare)(void*), void* ctx) {
    DaBeginRemoteCall(0, res, res_size);
    if (prepare) prepare(ctx);
    int status = rpc_stub(proc, xargs, args, DaGetClientHandle(), xres, res);
    if (status == 0) return true;
    // Whatever a failed decoding allocated is freed before the record is spoilt.
    rpc_free_result(nullptr, xres, res);
    DaCheckCallStatus(1, status, res, res_size);
    return false;
}

void call_end(xdrproc_t xres, void* res) {
    rpc_free_result(DaGetClientHandle(), xres, res);
    DaEndRemoteCall(0);
}

}  // namespace vq34::data
