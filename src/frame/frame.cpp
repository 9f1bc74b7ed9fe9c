// The call frame of every exported database call: acquiring the server named
// by a record identifier, the remote-call step (lock, reference, status
// check) and copying the outcome into the caller's error block.
#include "frame/frame.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

#include "frame/log.h"
#include "rpc/client_errors.h"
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

// Outcome of the thread's latest call, kept apart from the server slots: the
// end of the remote call makes the default server current again, and the
// finish step must still report the server that was called.
struct CallOutcome {
    int16_t index;      // server index of the latest acquire
    int32_t rpc_status;
    int32_t syserr;
};
thread_local CallOutcome t_outcome = {};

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

int acquire(int32_t* recid, uint32_t* version, bool raw) {
    if (!recid || table_count() == 0) return kAcquireNoServer;
    // Negative identifiers are no record numbers and carry no server index.
    int idx = *recid > 0 ? DaGetServerIndex(*recid) : 0;
    if (idx == 0) idx = GET_DEFAULT_NODE();
    if (idx < 1 || idx < table_low_index() || idx > table_high_index()) return kAcquireNoServer;
    DaServer* cur = thread_current();
    if (!cur || cur->index != idx || cur->removal_pending.load(std::memory_order_acquire)) {
        DaServer* s = server_lookup(idx);
        if (!s) return kAcquireNoServer;
        thread_set_current(s);
        server_release(s);
        cur = s;
    }
    t_outcome.index = static_cast<int16_t>(idx);
    if (cur->state.load(std::memory_order_acquire) != DA_STATE_CONNECTED) return kAcquireDown;
    if (*recid > 0) *recid = DaGetRecordId(*recid);
    if (version) {
        uint32_t v = cur->protocol_version.load(std::memory_order_acquire);
        *version = raw ? v : (v & ~kVersionFlagBit);
    }
    return kAcquireGo;
}

}  // namespace

int DaAcquireServer(int32_t* recid) { return acquire(recid, nullptr, false); }
int DaAcquireServerVersion(int32_t* recid, uint32_t* version) { return acquire(recid, version, false); }
int DaAcquireServerVersionRaw(int32_t* recid, uint32_t* version) { return acquire(recid, version, true); }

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

int DaFinishCall(ERRBLOCK* eb) {
    DaServer* s = thread_current();
    if (!s) return 1;
    const int32_t err = thread_last_error();
    const int16_t index = t_outcome.index > 0 ? t_outcome.index : s->index;
    if (err != 0) {
        if (eb) {
            eb->code = static_cast<int16_t>(err);
            eb->arg1 = t_outcome.rpc_status;
            eb->arg2 = t_outcome.syserr;
        }
        return 1;
    }
    if (eb && is_record_carrying_code(eb->code) && eb->arg1 > 0) eb->arg1 = DaEmbedServerIndex(eb->arg1, index);
    return 0;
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

int16_t frame_server_index(int32_t recid) {
    int idx = recid > 0 ? DaGetServerIndex(recid) : 0;
    return static_cast<int16_t>(idx ? idx : GET_DEFAULT_NODE());
}

bool frame_enter(int32_t* recid, ERRBLOCK* eb, int16_t* index, uint32_t* version) {
    if (!eb) {
        thread_last_error() = DA_ARGUMENT_OUT_OF_RANGE;
        return false;
    }
    int32_t none = 0;
    int32_t* r = recid ? recid : &none;
    const int16_t idx = frame_server_index(*r);
    eb->code = 0;
    if (index) *index = idx;
    int res = version ? DaAcquireServerVersion(r, version) : DaAcquireServer(r);
    if (res == kAcquireGo) {
        t_outcome.index = idx;
        DaClearError();
        return true;
    }
    eb->code = res == kAcquireDown ? DA_SERVER_DOWN : DA_INVALID_SERVER_INDEX;
    eb->arg1 = idx;
    return false;
}

bool frame_list_enter(int32_t* ids, int32_t count, ERRBLOCK* eb, int16_t* index) {
    if (!eb) {
        thread_last_error() = DA_ARGUMENT_OUT_OF_RANGE;
        return false;
    }
    if (!ids || count < 1) {
        eb->code = DA_ARGUMENT_OUT_OF_RANGE;
        return false;
    }
    const int16_t def = GET_DEFAULT_NODE();
    int first = -1;
    for (int32_t i = 0; i < count; ++i) {
        if (ids[i] <= 0) continue;
        int idx = DaGetServerIndex(ids[i]);
        if (idx == 0) idx = def;
        if (first < 0) {
            first = idx;
        } else if (idx != first) {
            eb->code = DA_SERVER_INDEX_MISMATCH;
            eb->arg1 = first;
            eb->arg2 = idx;
            return false;
        }
    }
    const int16_t list_index = static_cast<int16_t>(first < 0 ? def : first);
    int32_t probe = DaEmbedServerIndex(0, list_index);
    int16_t got = 0;
    if (!frame_enter(&probe, eb, &got)) return false;
    for (int32_t i = 0; i < count; ++i)
        if (ids[i] > 0) ids[i] = DaGetRecordId(ids[i]);
    if (index) *index = list_index;
    return true;
}

void frame_list_restore(int32_t* ids, int32_t count, int16_t index) {
    if (!ids || index < 1) return;
    for (int32_t i = 0; i < count; ++i)
        if (ids[i] > 0) ids[i] = DaEmbedServerIndex(ids[i], index);
}

bool is_record_carrying_code(int code) {
    switch (code) {
#define VQ34_CASE(c) case c:
        VQ34_RECORD_CARRYING_CODES(VQ34_CASE)
#undef VQ34_CASE
        return true;
        default:
            return false;
    }
}

}  // namespace vq34

extern "C" {

VQ34_API int16_t GET_DEFAULT_NODE(void) {
    if (vq34::DaServer* d = vq34::thread_default_slot()) return d->index;
    return vq34::table_low_index();
}

VQ34_API int16_t GET_CURRENT_NODE(void) {
    vq34::DaServer* c = vq34::thread_current();
    return c ? c->index : 0;
}

}  // extern "C"
