// The call frame of every exported database call: acquiring the server named
// by a record identifier, the remote-call step (lock, reference, status
// check) and copying the outcome into the caller's error block.
#include "frame/frame.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

#include "base/log.h"
#include "rpc/client_errors.h"
#include "servers/server.h"
#include "servers/shutdown_callbacks.h"
#include "servers/table_internal.h"

namespace vq34 {

namespace {

int acquire(int32_t* recid, uint32_t* version, bool raw) {
    if (!recid || table_count() == 0) return kAcquireNoServer;
    // Negative identifiers are no record numbers and carry no server index.
    int idx = *recid > 0 ? DaGetServerIndex(*recid) : 0;
    if (idx == 0) idx = GET_DEFAULT_NODE();
    if (idx < 1 || idx < table_low_index() || idx > table_high_index()) return kAcquireNoServer;
    DaServer* cur = thread_current();
    if (!cur || cur->index != idx || cur->removal_pending.load(std::memory_order_acquire)) {
        // The thread switches servers when it has none, holds another index, or holds one whose
        // removal is pending; the lookup's result becomes the thread's current server and is then
        // released here.
        DaServer* s = server_lookup(idx);
        if (!s) return kAcquireNoServer;
        thread_set_current(s);
        server_release(s);
        cur = s;
    }
    // The index is recorded before the connection check, so a call that stops at kAcquireDown
    // still has the server's index for DaFinishCall.
    thread_call_outcome().index = static_cast<int16_t>(idx);
    if (cur->state.load(std::memory_order_acquire) != DA_STATE_CONNECTED) return kAcquireDown;
    // The caller's identifier loses its server index only on the kAcquireGo path; on kAcquireDown
    // or kAcquireNoServer it stays as given.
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

int DaFinishCall(ERRBLOCK* eb) {
    DaServer* s = thread_current();
    if (!s) return 1;
    const int32_t err = thread_last_error();
    const CallOutcome& out = thread_call_outcome();
    // The index kept in the call outcome comes first; the current server's own index is used only
    // when none above 0 was recorded.
    const int16_t index = out.index > 0 ? out.index : s->index;
    // A library-side error replaces the server's block, with the RPC status in arg1 and the system
    // error in arg2.
    if (err != 0) {
        if (eb) {
            eb->code = static_cast<int16_t>(err);
            eb->arg1 = out.rpc_status;
            eb->arg2 = out.syserr;
        }
        return 1;
    }
    // Record-carrying codes get the server index put back into arg1, so the identifier the caller
    // sees names the server again.
    if (eb && is_record_carrying_code(eb->code) && eb->arg1 > 0) eb->arg1 = DaEmbedServerIndex(eb->arg1, index);
    return 0;
}

int16_t frame_server_index(int32_t recid) {
    int idx = recid > 0 ? DaGetServerIndex(recid) : 0;
    return static_cast<int16_t>(idx ? idx : GET_DEFAULT_NODE());
}

bool frame_has_eb(const ERRBLOCK* eb) {
    if (eb) return true;
    thread_last_error() = DA_ARGUMENT_OUT_OF_RANGE;
    return false;
}

bool frame_enter(int32_t* recid, ERRBLOCK* eb, int16_t* index, uint32_t* version) {
    if (!frame_has_eb(eb)) return false;
    int32_t none = 0;
    int32_t* r = recid ? recid : &none;
    // The index is read before acquiring strips it from *r, so the failure branch can still report
    // it in arg1.
    const int16_t idx = frame_server_index(*r);
    eb->code = 0;
    if (index) *index = idx;
    int res = version ? DaAcquireServerVersion(r, version) : DaAcquireServer(r);
    if (res == kAcquireGo) {
        thread_call_outcome().index = idx;
        DaClearError();
        return true;
    }
    eb->code = res == kAcquireDown ? DA_SERVER_DOWN : DA_INVALID_SERVER_INDEX;
    eb->arg1 = idx;
    return false;
}

bool frame_list_enter(int32_t* ids, int32_t count, ERRBLOCK* eb, int16_t* index) {
    if (!frame_has_eb(eb)) return false;
    if (!ids || count < 1) {
        eb->code = DA_ARGUMENT_OUT_OF_RANGE;
        return false;
    }
    const int16_t def = GET_DEFAULT_NODE();
    int first = -1;
    // Entries at or below 0 are skipped, and an index of 0 counts as the default. With default 2,
    // indexes 0 and 2 agree; indexes 2 and 3 fail with arg1 2 and arg2 3.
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
    // The probe carries only the list's index, so frame_enter acquires that server; the entries
    // are stripped only once it succeeds.
    int32_t probe = DaEmbedServerIndex(0, list_index);
    int16_t got = 0;
    if (!frame_enter(&probe, eb, &got)) return false;
    for (int32_t i = 0; i < count; ++i)
        if (ids[i] > 0) ids[i] = DaGetRecordId(ids[i]);
    if (index) *index = list_index;
    return true;
}

void frame_list_restore(int32_t* ids, int32_t count, int16_t index) {
    // An index below 1 leaves the list unchanged, and so do entries at or below 0.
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
    // Without a default slot the table's lowest index stands in.
    if (vq34::DaServer* d = vq34::thread_default_slot()) return d->index;
    return vq34::table_low_index();
}

VQ34_API int16_t GET_CURRENT_NODE(void) {
    vq34::DaServer* c = vq34::thread_current();
    return c ? c->index : 0;
}

}  // extern "C"
