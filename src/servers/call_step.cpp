// The remote-call step: the server's call lock held for one call, the
// stub, the status check that marks a lost connection, and the thread's
// outcome of its latest call (what the frame reports).
#include "servers/call_step.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

#include "base/last_error.h"
#include "base/log.h"
#include "rpc/client_errors.h"
#include "rpc/runtime.h"
#include "servers/server.h"
#include "servers/shutdown_callbacks.h"
#include "servers/table_internal.h"

namespace vq34 {

namespace {

// Library-wide retry counter of the start-up and end calls (mode 0).
std::atomic<int> g_retry{0};
constexpr int kMaxRetries = 20;

// Servers whose call lock the thread holds (innermost last).
constexpr int kMaxNested = 8;
struct CallStack {
    DaServer* held[kMaxNested];
    int depth;
    int overflow;  // begins that found the stack full (ended without a lock)
};
thread_local CallStack t_calls = {};

thread_local CallOutcome t_outcome = {};

// The thread's call deadline (max: none).
thread_local CallDeadline::Clock::time_point t_deadline = CallDeadline::Clock::time_point::max();

// Cuts the handle's time-out to what is left of the thread's deadline for one
// call (the call lock is held, so no other call sees the handle meanwhile).
struct DeadlineCut {
    RpcClient* c = nullptr;
    RpcTimeout saved{};
    RpcTimeout left{};
    bool restore = false;
    bool cut = false;  // `left` is shorter than the time-out the call had

    DeadlineCut(RpcClient* client, const RpcTimeout* given) {
        if (!client || !CallDeadline::left(&left)) return;
        c = client;
        const bool had = rpc_client_get_timeout(c, &saved);
        const RpcTimeout now = had ? saved : (given ? *given : call_timeout());
        if (int64_t(left.sec) * 1000000 + left.usec >= int64_t(now.sec) * 1000000 + now.usec) return;
        cut = true;
        if (had) restore = rpc_client_set_timeout(c, left);
    }
    ~DeadlineCut() {
        if (restore) rpc_client_set_timeout(c, saved);
    }
    // The time-out to hand to the stub.
    const RpcTimeout* timeout(const RpcTimeout* given) const { return cut && !restore ? &left : given; }
};

uint32_t thread_id() {
    thread_local const uint32_t id = static_cast<uint32_t>(syscall(SYS_gettid));
    return id;
}

DaServer* held_server() { return t_calls.depth > 0 ? t_calls.held[t_calls.depth - 1] : nullptr; }

// Gives back the innermost call lock and its reference.
void release_held() {
    if (t_calls.overflow > 0) {
        --t_calls.overflow;
        return;
    }
    if (t_calls.depth == 0) return;
    DaServer* s = t_calls.held[--t_calls.depth];
    if (!s) return;
    s->lock_owner.store(0, std::memory_order_relaxed);
    s->call_lock.unlock();
    server_release(s);
}

}  // namespace

CallOutcome& thread_call_outcome() { return t_outcome; }

CallDeadline::CallDeadline(Clock::time_point at) : outer_(t_deadline) {
    if (at < t_deadline) t_deadline = at;
}

CallDeadline::~CallDeadline() { t_deadline = outer_; }

bool CallDeadline::passed() {
    return t_deadline != Clock::time_point::max() && Clock::now() >= t_deadline;
}

bool CallDeadline::left(RpcTimeout* t) {
    if (t_deadline == Clock::time_point::max()) return false;
    int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(t_deadline - Clock::now()).count();
    if (us < 1000) us = 1000;
    if (us > int64_t(INT32_MAX) * 1000000) us = int64_t(INT32_MAX) * 1000000;
    t->sec = int32_t(us / 1000000);
    t->usec = int32_t(us % 1000000);
    return true;
}

void DaClearError() {
    shutdown_callbacks_deliver_queued();
    thread_last_error() = 0;
    t_outcome.rpc_status = 0;
    t_outcome.syserr = 0;
    if (DaServer* s = thread_current()) {
        s->last_da_status = 0;
        s->last_rpc_status = 0;
        s->last_syserr = 0;
    }
}

void DaBeginRemoteCall(int server_flag, void* result, size_t size) {
    if (result && size) std::memset(result, 0, size);
    if (t_calls.depth >= kMaxNested) {
        ++t_calls.overflow;
        da_log(kLogError, "Remote calls nested too deeply.");
        return;
    }
    DaServer* s = nullptr;
    if (server_flag == 0 && (s = thread_current())) server_addref(s);
    if (!s) s = thread_default_ref();
    if (s) {
        s->call_lock.lock();
        s->lock_owner.store(thread_id(), std::memory_order_relaxed);
    }
    t_calls.held[t_calls.depth++] = s;
}

int DaCheckCallStatus(int mode, int status, void* result, size_t size) {
    if (mode == 0) {
        int n = g_retry.load(std::memory_order_relaxed);
        while (n < kMaxRetries) {
            if (g_retry.compare_exchange_weak(n, n + 1, std::memory_order_relaxed)) {
                if (result && size) std::memset(result, 0, size);
                return 0;
            }
        }
        g_retry.store(0, std::memory_order_relaxed);
        release_held();
        if (result && size) std::memset(result, 0xFF, size);
        return -1;
    }
    DaServer* s = held_server();
    if (!s) s = thread_current();
    server_addref(s);
    DaEndRemoteCall(0);
    const int32_t err = status == 10 ? DA_NOT_SUPPORTED_BY_SERVER : DA_RPC_ERROR;
    thread_last_error() = err;
    if (s) {
        s->last_da_status = static_cast<int16_t>(err);
        if (status != 10) {
            int16_t up = DA_STATE_CONNECTED;
            s->state.compare_exchange_strong(up, DA_STATE_CONNECTION_LOST);
        }
    }
    g_retry.store(0, std::memory_order_relaxed);
    if (result && size) std::memset(result, 0xFF, size);
    server_release(s);
    return -1;
}

void DaEndRemoteCall(int /*server_flag*/) {
    release_held();
    DaServer* d = thread_default_slot();
    if (d && d->index >= 1 && !d->removal_pending.load(std::memory_order_acquire)) thread_set_current(d);
}

RpcClient* DaGetClientHandle() {
    DaServer* s = held_server();
    if (!s) s = thread_current();
    if (!s) s = thread_default_slot();
    if (!s) return nullptr;
    s->activity.store(1, std::memory_order_relaxed);
    return s->client;
}

void DaReportRpcFailure(RpcClient* client, const char* label) {
    const int saved_errno = errno;
    DaServer* s = held_server();
    if (!s) s = thread_current();
    if (!client && s) client = s->client;
    if (!client && !s) return;
    int32_t rpc_status = 0;
    int32_t syserr = saved_errno;
    if (client) rpc_client_last_error(client, &rpc_status, &syserr);
    thread_last_error() = DA_RPC_ERROR;
    t_outcome.rpc_status = rpc_status;
    t_outcome.syserr = syserr;
    if (s) {
        s->failures.fetch_add(1, std::memory_order_relaxed);
        s->last_da_status = DA_RPC_ERROR;
        s->last_rpc_status = rpc_status;
        s->last_syserr = syserr;
    }
    if (client && (!s || (s->log_flags & (kLogErrors | kLogStderr)))) {
        char text[512];
        rpc_client_error_text(client, label ? label : "", text, sizeof text);
        da_log(kLogError, "%s", text);
    }
}

int remote_begin(uint32_t proc, RpcCoder xargs, const void* args, RpcCoder xres, void* res, size_t size,
                 const RemoteCallOptions& opts) {
    DaBeginRemoteCall(0, res, size);
    for (;;) {
        if (opts.prepare) opts.prepare(opts.ctx);
        RpcClient* client = DaGetClientHandle();
        int status;
        {
            DeadlineCut cut(client, opts.timeout);
            status = rpc_stub(proc, xargs, args, client, xres, res, cut.timeout(opts.timeout), &DaReportRpcFailure);
        }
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
