/*
 * Wraps one remote procedure call in the frame's begin, status-check and end steps on the thread's
 * current server; remote_end must follow only a zero remote_begin.
 */
#include "servers/remote_call.h"

#include "frame/frame.h"
#include "servers/server.h"
#include "servers/table_internal.h"

namespace vq34 {

int remote_begin(uint32_t proc, RpcCoder xargs, const void* args, RpcCoder xres, void* res, size_t size,
                 const RpcTimeout* timeout) {
    DaBeginRemoteCall(0, res, size);
    int status = rpc_stub(proc, xargs, args, DaGetClientHandle(), xres, res, timeout);
    if (status != 0) DaCheckCallStatus(1, status, res, size);
    return status;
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
    // The current slot now holds its own reference, so the look-up's is given back.
    server_release(d);
    return true;
}

}  // namespace vq34
