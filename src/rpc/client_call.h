// The client side of one ONC RPC connection over its own TCP socket: call
// messages encoded into a reusable buffer and sent whole, replies matched by
// xid and decoded while their record-marked fragments arrive, through one
// reusable receive area. libtirpc
// serves only for XDR. Used by the runtime layer (runtime.cpp); not thread
// safe on its own (the runtime serialises the calls of one handle).
#pragma once

#include <rpc/rpc.h>

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace vq34 {

// A growable byte area (malloc'd, never zero-filled).
struct CallBuffer {
    char* data = nullptr;
    size_t cap = 0;

    CallBuffer() = default;
    CallBuffer(const CallBuffer&) = delete;
    CallBuffer& operator=(const CallBuffer&) = delete;
    ~CallBuffer();
    // At least `n` bytes of room, keeping the first `keep` bytes; growing
    // ahead of need never beyond `limit` (nor `n`, when that is larger).
    // False when memory runs out (the old contents are then untouched).
    bool reserve(size_t n, size_t keep, size_t limit = SIZE_MAX);
    // Gives back an area that grew beyond `limit` (after a bulk call).
    void trim(size_t limit);
};

// One connection's call state: the socket (not owned), the next xid, and the
// send and receive buffers kept between calls. A reply that arrives after its
// call gave up is read and dropped by the next call (its xid is stale).
struct CallStream {
    int fd = -1;
    uint32_t program = 0;
    uint32_t version = 0;
    uint32_t next_xid = 0;
    // Largest reply record accepted (the record assembled from its fragments,
    // without their marks); a larger one fails the call as undecodable as
    // soon as its fragments announce it, and its bytes are never buffered.
    size_t reply_cap = 0;
    // The call's deadline: checked before each receive, so a reply of
    // endless fragments ends then even when every receive returns at once.
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();

    CallBuffer out;   // record mark, call header and arguments of one call
    CallBuffer raw;   // bytes received and not yet decoded: [raw_start, raw_end)
    size_t raw_start = 0;
    size_t raw_end = 0;
    // The reply record being decoded: bytes announced by its fragments so
    // far, what is left of the current one, and whether it is the last.
    size_t rec_len = 0;
    uint32_t frag_left = 0;
    bool last_frag = false;
};

// The outcome of one call on the wire, before the runtime's own rules.
struct CallOutcome {
    int32_t status = 0;   // RpcStatus
    int32_t syserr = 0;   // errno for cant-send / cant-recv
    bool broken = false;  // the stream is out of step and must not carry another call
};

// Starts a stream over a connected socket (seeds the xid; the reply cap is
// kRpcDefaultReplyCap of runtime.h).
void call_stream_init(CallStream* s, int fd, uint32_t program, uint32_t version);

// Makes one call. `send_only` sends the request and reports a time-out
// without waiting for the reply (a zero time-out). Blocking sends and
// receives are bounded by the socket's SO_SNDTIMEO / SO_RCVTIMEO, which the
// caller sets, and the whole wait for the reply by `s->deadline`; an
// expired one gives kRpcTimedOut. A reply over `s->reply_cap` gives
// kRpcCantDecode at once. Both leave the stream broken, except a time-out
// before the reply's first byte (a late reply is then dropped by the next
// call). The results are decoded as the reply arrives: a call that fails
// part-way may have filled part of them.
CallOutcome call_stream_call(CallStream* s, uint32_t proc, xdrproc_t xargs, const void* args, xdrproc_t xres,
                             void* res, bool send_only);

}  // namespace vq34
