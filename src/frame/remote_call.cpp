#include "frame/remote_call.h"

#include "frame/frame.h"
#include "rpc/runtime.h"
#include "servers/server.h"
#include "servers/table_internal.h"

namespace vq34 {

int remote_begin(uint32_t proc, RpcCoder xargs, const void* args, RpcCoder xres, void* res, size_t size,
                 const RemoteCallOptions& opts) {
    DaBeginRemoteCall(0, res, size);
    for (;;) {
        if (opts.prepare) opts.prepare(opts.ctx);
        int status = rpc_stub(proc, xargs, args, DaGetClientHandle(), xres, res, opts.timeout);
        if (status == 0) return 0;
        // Whatever a failed decoding allocated is freed before the record is spoilt.
        rpc_free_result(nullptr, xres, res);
        // Mode 0 answers 0 while another attempt is allowed (lock still held).
        if (DaCheckCallStatus(opts.retry ? 0 : 1, status, res, size) != 0) return status;
    }
}

void remote_end(RpcCoder xres, void* res) {
    rpc_free_result(DaGetClientHandle(), xres, res);
    DaEndRemoteCall(0);
}

bool probe_target() {
    if (thread_current()) return true;
    DaServer* d = thread_default_ref();
    if (!d) return false;
    thread_set_current(d);
    server_release(d);
    return true;
}

}  // namespace vq34
