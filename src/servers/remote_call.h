// One remote call on the thread's current server through the frame's
// remote-call step (internal; used by the connection and identity calls).
#pragma once

#include <cstddef>

#include "rpc/procedures.h"

namespace vq34 {

// Takes the current server's call lock (zeroing *res), calls the stub and
// returns its status. 0: the result is in *res and the lock is still held;
// the caller reads the result and then calls remote_end. Non-zero: the
// frame's status check (mode 1) has run: lock released, thread's last error
// -1000 (or -1023 for a procedure the server does not offer).
int remote_begin(uint32_t proc, RpcCoder xargs, const void* args, RpcCoder xres, void* res, size_t size,
                 const RpcTimeout* timeout = nullptr);

// Frees the decoded result and ends the remote call.
void remote_end(RpcCoder xres, void* res);

template <typename A, typename R>
inline int remote_begin_typed(uint32_t proc, bool_t (*xargs)(XDR*, A*), const A* args, bool_t (*xres)(XDR*, R*),
                              R* res, const RpcTimeout* timeout = nullptr) {
    return remote_begin(proc, reinterpret_cast<RpcCoder>(xargs), args, reinterpret_cast<RpcCoder>(xres), res,
                        sizeof(R), timeout);
}
template <typename R>
inline void remote_end_typed(bool_t (*xres)(XDR*, R*), R* res) {
    remote_end(reinterpret_cast<RpcCoder>(xres), res);
}

// Makes the thread's default server its current one when it has none
// (probes run on the current server, else the default). False when the
// thread has neither.
bool probe_target();

}  // namespace vq34
