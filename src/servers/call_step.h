// The remote-call step that every worker uses: one call on the thread's
// current server, under that server's call lock (internal).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "proto/descriptor.h"
#include "proto/procedures.h"
#include "velquor34_api.h"

struct RpcClient;

namespace vq34 {

// Outcome of the thread's latest call, kept apart from the server slots: the
// end of the remote call makes the default server current again, and the
// finish step must still report the server that was called.
struct CallOutcome {
    int16_t index;      // server index of the latest acquire
    int32_t rpc_status;
    int32_t syserr;
};
CallOutcome& thread_call_outcome();

// The steps of one remote call.
//  - DaClearError: runs queued shutdown callbacks of the thread, clears its
//    last error, its call outcome and the current server's latest statuses.
//  - DaBeginRemoteCall: zeroes the result record, takes the call lock of the
//    current server (server_flag 0; else, or without one, the default) and a
//    reference to it.
//  - DaCheckCallStatus: after a failed call; mode 0 allows another attempt
//    (0 returned, lock still held) within the library-wide retry budget;
//    otherwise ends the call, sets the last error (-1000, or -1023 for status
//    10), marks a lost connection, fills the result with 0xFF and returns -1.
//  - DaEndRemoteCall: gives the lock back and makes the default server current.
//  - DaGetClientHandle: the handle of the server being called (marks activity).
//  - DaReportRpcFailure: records an RPC failure for the server being called
//    and logs it with `label`.
void DaClearError();
void DaBeginRemoteCall(int server_flag, void* result, size_t size);
int DaCheckCallStatus(int mode, int status, void* result, size_t size);
void DaEndRemoteCall(int server_flag);
RpcClient* DaGetClientHandle();
void DaReportRpcFailure(RpcClient* client, const char* label);

// A deadline for every remote call that the calling thread makes while the
// scope lasts (a whole hand-shake; the end calls of the library stop): each
// call's time-out is cut to what is left of it (at least 1 ms). Nested scopes
// keep the earlier deadline.
class CallDeadline {
public:
    using Clock = std::chrono::steady_clock;
    explicit CallDeadline(Clock::time_point at);
    ~CallDeadline();
    CallDeadline(const CallDeadline&) = delete;
    CallDeadline& operator=(const CallDeadline&) = delete;

    // Whether the thread has a deadline and it has passed.
    static bool passed();
    // What is left of the thread's deadline (at least 1 ms); false without one.
    static bool left(RpcTimeout* t);

private:
    Clock::time_point outer_;
};

// How one remote call is made.
struct RemoteCallOptions {
    const RpcTimeout* timeout = nullptr;  // the shared call time-out when null
    // Runs after the result record is zeroed and before the stub: a worker
    // stores pointers to the caller's buffers (or coder flags) in it.
    void (*prepare)(void* ctx) = nullptr;
    void* ctx = nullptr;
    // The start-up and end calls: a failed call is made again while the
    // frame's status check (mode 0) allows it; otherwise mode 1.
    bool retry = false;
};

// Takes the current server's call lock (zeroing *res), calls the stub and
// returns its status. 0: the result is in *res and the lock is still held;
// the caller reads the result and then calls remote_end. Non-zero: whatever
// a failed decoding allocated is freed and the frame's status check has run
// (lock released; thread's last error -1000, or -1023 for a procedure the
// server does not offer).
int remote_begin(uint32_t proc, RpcCoder xargs, const void* args, RpcCoder xres, void* res, size_t size,
                 const RemoteCallOptions& opts = {});

// Frees the decoded result and ends the remote call.
void remote_end(RpcCoder xres, void* res);

// remote_begin with a callable as the prepare step.
template <class F>
inline int remote_begin_prepared(uint32_t proc, RpcCoder xargs, const void* args, RpcCoder xres, void* res,
                                 size_t size, F&& prepare) {
    using G = std::remove_reference_t<F>;
    RemoteCallOptions o;
    o.prepare = [](void* c) { (*static_cast<G*>(c))(); };
    o.ctx = static_cast<void*>(&prepare);
    return remote_begin(proc, xargs, args, xres, res, size, o);
}

// ---- by descriptor (proto/descriptor.h) ----
// One call of procedure P: remote_begin with P's number and coders. True on
// success: the result is in `r` and the call lock is held until call_end<P>.
template <class P>
inline bool call(const typename P::Args& a, typename P::Result& r, const RemoteCallOptions& opts = {}) {
    return remote_begin(P::number, P::xargs(), &a, P::xres(), &r, sizeof r, opts) == 0;
}
// The same with a callable as the prepare step (run on the zeroed result).
template <class P, class F>
inline bool call_prepared(const typename P::Args& a, typename P::Result& r, F&& prepare) {
    return remote_begin_prepared(P::number, P::xargs(), &a, P::xres(), &r, sizeof r, std::forward<F>(prepare)) == 0;
}
// Frees P's decoded result and ends the call.
template <class P>
inline void call_end(typename P::Result& r) {
    remote_end(P::xres(), &r);
}

// Makes the thread's default server its current one when it has none
// (probes run on the current server, else the default). False when the
// thread has neither.
bool probe_target();

}  // namespace vq34
