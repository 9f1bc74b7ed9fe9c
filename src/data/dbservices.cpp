// Database services: the server's clock and time-zone offset, save and
// restore times, checks, snapshots and dumps, size changes, external tasks,
// the message log, the version, repository defaults and the failover flag.
//
// Server choice: the thread's default server, a server index given by the
// caller (the DaExt... calls, which share their worker with the default
// form), or the server of a record identifier.
#include <algorithm>
#include <cstring>
#include <string>

#include "base/last_error.h"
#include "data/call.h"
#include "proto/data_dbservices.h"
#include "rpc/runtime.h"
#include "servers/server.h"
#include "servers/table_internal.h"

namespace vq34 {
namespace {

// GETDBXTIM and the save/restore times answer (kNoTime, 0) when no time can be had.
constexpr int32_t kNoTime = -1;  // the TS word of an invalid XTS

// The frame of a call on a server chosen by index; `index` 0 stands for the
// thread's default server. -1002 (arg1 the index) for a server that is not
// connected; -1001 for no such server (arg1 0). True when the call may be
// made (error state cleared).
bool server_enter(int16_t index, ERRBLOCK* eb) {
    // The code is cleared first, so a true return always leaves eb->code 0.
    eb->code = 0;
    const bool by_default = index == 0;
    // Index 0 resolves to the thread's default node. A default outside 1..kMaxServerIndex fails
    // the same way as a bad explicit index.
    const int16_t idx = by_default ? GET_DEFAULT_NODE() : index;
    if (idx < 1 || idx > kMaxServerIndex) {
        eb->code = DA_INVALID_SERVER_INDEX;
        eb->arg1 = 0;
        return false;
    }
    // A probe of 0 asks DaAcquireServer for the default server. An explicit index is sent as an
    // identifier holding only that index.
    int32_t probe = by_default ? 0 : DaEmbedServerIndex(0, idx);
    const int res = DaAcquireServer(&probe);
    // The index is recorded as the call's outcome, and the earlier error state is cleared, only
    // when the acquire succeeds.
    if (res == kAcquireGo) {
        thread_call_outcome().index = idx;
        DaClearError();
        return true;
    }
    // Only kAcquireDown reports the index. Every other failure is reported as -1001 with arg1 0.
    if (res == kAcquireDown) {
        eb->code = DA_SERVER_DOWN;
        eb->arg1 = idx;
    } else {
        eb->code = DA_INVALID_SERVER_INDEX;
        eb->arg1 = 0;
    }
    return false;
}

// The default server of the calls whose result is the acquire result: on
// failure `eb` (when given) gets -1001 with the default index. The acquire
// result.
int default_acquire(ERRBLOCK* eb) {
    // Unlike server_enter, a failure here reports the default index in arg1 and hands the raw
    // acquire result back to the caller.
    int32_t probe = 0;
    const int16_t def = GET_DEFAULT_NODE();
    const int res = DaAcquireServer(&probe);
    if (res != kAcquireGo) {
        if (eb) {
            eb->code = DA_INVALID_SERVER_INDEX;
            eb->arg1 = def;
        }
        return res;
    }
    thread_call_outcome().index = def;
    DaClearError();
    return res;
}

// A call given no error block: the last error and the result say so.
int32_t without_eb() {
    // With no block to report in, the status goes to the thread's last error and is also the
    // return value.
    thread_last_error() = DA_ARGUMENT_OUT_OF_RANGE;
    return DA_ARGUMENT_OUT_OF_RANGE;
}

// One call of P answered with ERRBLOCK? on the server `index` (0: default).
template <class P>
void eb_on_server(int16_t index, const typename P::Args& a, ERRBLOCK* eb) {
    // The frame is entered by index, the server's block is copied out and the frame is always
    // finished once entered.
    if (!server_enter(index, eb)) return;
    typename P::Result r;
    if (data::call<P>(a, r)) {
        data::copy_eb(r.eb, eb);
        data::call_end<P>(r);
    }
    DaFinishCall(eb);
}

// One call of P whose result `take` reads, on the default server; false
// when the call could not be made or failed.
template <class P, class Take>
bool on_default(const typename P::Args& a, Take&& take, const RemoteCallOptions& opts = {}) {
    // The error block is local, so callers learn only success or failure, not the status.
    ERRBLOCK eb{};
    if (!server_enter(0, &eb)) return false;
    typename P::Result r;
    bool ok = false;
    if (data::call<P>(a, r, opts)) {
        take(r);
        data::call_end<P>(r);
        ok = true;
    }
    // A call that ran still counts as a failure when DaFinishCall reports a nonzero status.
    return DaFinishCall(&eb) == 0 && ok;
}

// The database time (TS) of server `index` (0: default); 0 when it cannot be had.
int32_t db_time(int16_t index) {
    // For the default server, the connection state is read from a counted reference that is
    // released at once. A server that is not connected gives 0 without any acquire.
    if (index == 0) {
        // The default server's state first: only a connected one becomes current.
        DaServer* d = thread_default_ref();
        const bool up = d && d->state.load(std::memory_order_acquire) == DA_STATE_CONNECTED;
        if (d) server_release(d);
        if (!up) return 0;
    }
    ERRBLOCK eb{};
    // Any failure to enter, to call or to finish yields 0. A server time of 0 cannot be told apart
    // from a failure.
    if (!server_enter(index, &eb)) return 0;
    int32_t ts = 0;
    LeadArgs a;
    DbLongResult r;
    if (data::call<proto::Getdbtim>(a, r)) {
        ts = r.value;
        data::call_end<proto::Getdbtim>(r);
    }
    if (DaFinishCall(&eb) != 0) return 0;
    return ts;
}

// An XTS from the default server; (-1, 0) when it cannot be had.
template <class P>
void db_xts(XTS* out) {
    // *out is set to the invalid time before the call. It is overwritten only when on_default
    // reports full success.
    if (!out) return;
    *out = XTS{kNoTime, 0};
    LeadArgs a;
    XTS got{kNoTime, 0};
    if (on_default<P>(a, [&](DbTimeResult& r) { got = r.t; })) *out = got;
}

// The name calls (check and save, snapshots, dump): a name and two numbers.
template <class P>
void name_call(const char* name, int16_t length, int32_t* a1, int32_t* a2, ERRBLOCK* eb, bool long_wait) {
    // Both outputs are zeroed before validation, so they read 0 on every failure path.
    if (!frame_has_eb(eb)) return;
    eb->code = 0;
    if (a1) *a1 = 0;
    if (a2) *a2 = 0;
    // A null name is allowed only with length 0.
    if (length < 0 || (!name && length > 0)) {
        eb->code = DA_ARGUMENT_OUT_OF_RANGE;
        return;
    }
    if (!server_enter(0, eb)) return;
    DbNameArgs a;
    a.length = length;
    a.name.ptr = const_cast<char*>(name);
    a.name.count = u_int(length);
    // The longer wait is used only when the caller asks for it. Otherwise the options keep their
    // default timeout.
    RpcTimeout hour;
    hour.sec = 3600;
    RemoteCallOptions opts;
    if (long_wait) opts.timeout = &hour;
    DbTwoResult r;
    if (data::call<P>(a, r, opts)) {
        // Each number is written only when the reply carries it. Otherwise it stays 0 from above.
        if (a1 && r.a.present) *a1 = r.a.value;
        if (a2 && r.b.present) *a2 = r.b.value;
        data::copy_eb(r.eb, eb);
        data::call_end<P>(r);
    }
    DaFinishCall(eb);
}

// Index 0 means the thread's default server. `records` picks which of the two size procedures is
// sent.
void change_size(int16_t index, int32_t count, bool records, ERRBLOCK* eb) {
    if (!frame_has_eb(eb)) return;
    DbCountArgs a;
    a.count = count;
    if (records) eb_on_server<proto::Chgdbrcs>(index, a, eb);
    else eb_on_server<proto::Chgdbwds>(index, a, eb);
}

void check_db(int16_t index, ERRBLOCK* eb) {
    if (!frame_has_eb(eb)) return;
    LeadArgs a;
    eb_on_server<proto::Dbchk>(index, a, eb);
}

// The frame of the task calls on the server of `recid` (stripped into *id).
bool task_enter(int32_t recid, int32_t* id, ERRBLOCK* eb, int16_t* index) {
    *id = recid;
    // The task calls enter the frame on the record's server. frame_enter writes the identifier to
    // send into *id.
    return frame_enter(id, eb, index);
}

// Copies up to `room` bytes of a fixed text, NUL-terminated when room is left.
void copy_fixed(char* dst, int32_t capacity, const char* src) {
    // At most `capacity` bytes are copied. The terminator is added only when there is room, so a
    // text as long as the buffer comes back unterminated.
    if (!dst || capacity <= 0) return;
    const size_t n = std::min(std::strlen(src), size_t(capacity));
    std::memcpy(dst, src, n);
    if (n < size_t(capacity)) dst[n] = '\0';
}

// The caller's buffer as the place a text decodes into (a zero-room dummy
// when there is none, so that nothing can be written).
char g_no_room[1];
// With no buffer, decoding targets a one-byte static with room 0, so any text in the reply is not
// stored.
void text_into(DbText& t, char* buf, int32_t capacity) {
    if (buf && capacity > 0) {
        t.into = buf;
        t.room = u_int(capacity);
    } else {
        t.into = g_no_room;
        t.room = 0;
    }
}

}  // namespace
}  // namespace vq34

using namespace vq34;

extern "C" {

// Index 0 here means the thread's default server. Every failure, including an exception, yields 0.
VQ34_API int32_t GETDBTIM(void) {
    try {
        return db_time(0);
    } catch (...) {
        return 0;
    }
}

VQ34_API int32_t DaExtGetDbTime(int16_t server_index) {
    try {
        if (server_index < 1) return 0;  // names no server (0 is not the default here)
        return db_time(server_index);
    } catch (...) {
        return 0;
    }
}

// The target is set to the invalid time first. An exception is swallowed and leaves whatever was
// written.
VQ34_API void GETDBXTIM(XTS* xts) {
    try {
        db_xts<proto::Getdbxtim>(xts);
    } catch (...) {
    }
}

VQ34_API void DBSAVETIME(XTS* xts) {
    try {
        db_xts<proto::Dbsavetime>(xts);
    } catch (...) {
    }
}

VQ34_API void DBRESTORETIME(XTS* xts) {
    try {
        db_xts<proto::Dbrestoretime>(xts);
    } catch (...) {
    }
}

// The offset is 0 when the call fails, and 0 is also a valid answer.
VQ34_API int32_t GETSYSTIMEOFF(void) {
    try {
        int32_t off = 0;
        LeadArgs a;
        if (!on_default<proto::Getsystimeoff>(a, [&](DbLongResult& r) { off = r.value; })) return 0;
        return off;
    } catch (...) {
        return 0;
    }
}

VQ34_API void GETGMTOFFSET(int32_t* offset, int16_t mode, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        if (!frame_has_eb(eb)) return;
        eb->code = 0;
        if (offset) *offset = 0;
        // Mode 0 asks the server and falls back to the configured offset. Mode 1 asks the server
        // only. Mode 2 uses only the configured offset.
        if (mode < 0 || mode > 2) {
            eb->code = DA_ARGUMENT_OUT_OF_RANGE;
            return;
        }
        const int16_t def = GET_DEFAULT_NODE();
        if (mode != 2) {
            int32_t probe = 0;
            if (DaAcquireServer(&probe) == kAcquireGo) {
                thread_call_outcome().index = def;
                DaClearError();
                DbModeArgs a;
                a.mode = mode;
                DbOffsetResult r;
                int32_t got = 0;
                if (data::call<proto::Getgmtoffset>(a, r)) {
                    if (r.offset.present) got = r.offset.value;
                    data::copy_eb(r.eb, eb);
                    data::call_end<proto::Getgmtoffset>(r);
                }
                // Only an RPC error from the finish is reported as -71. Other statuses stay as
                // they are.
                if (DaFinishCall(eb) != 0 && eb->code == DA_RPC_ERROR) eb->code = -71;
                // The offset is stored only when the status is 0. A failed query leaves it at 0.
                if (eb->code == 0 && offset) *offset = got;
            } else {
                eb->code = DA_INVALID_SERVER_INDEX;
                eb->arg1 = def;
            }
            // Mode 1 returns with the server's result, good or bad. Mode 0 returns only on success
            // and otherwise falls through to the configured offset.
            if (mode == 1 || eb->code == 0) return;
        }
        // The offset configured for the default server (0 when none is).
        DaServer* s = thread_default_ref();
        if (!s) {
            if (offset) *offset = 0;
            eb->code = DA_INVALID_SERVER_INDEX;
            eb->arg1 = def;
            return;
        }
        // A server with no configured offset gives 0, and the fallback clears the earlier error.
        if (offset) *offset = s->gmt_offset_given ? s->gmt_offset : 0;
        server_release(s);
        *eb = ERRBLOCK{};
    });
}

VQ34_API void DBCHK(ERRBLOCK* eb) {
    data::guard(eb, [&] { check_db(0, eb); });
}

VQ34_API void DaExtCheckDb(int16_t server_index, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        // In the DaExt forms index 0 is refused, because 0 would otherwise select the default
        // server in server_enter.
        if (eb && server_index < 1) {
            eb->code = DA_INVALID_SERVER_INDEX;
            eb->arg1 = 0;
            return;
        }
        check_db(server_index, eb);
    });
}

// Check-and-save and both snapshot calls wait up to an hour for the reply.
VQ34_API void DBCHKNSAVE(const char* name, int16_t length, int32_t* a1, int32_t* a2, ERRBLOCK* eb) {
    data::guard(eb, [&] { name_call<proto::Dbchknsave>(name, length, a1, a2, eb, true); });
}

VQ34_API void SAVESNAP(const char* name, int16_t length, int32_t* a1, int32_t* a2, ERRBLOCK* eb) {
    data::guard(eb, [&] { name_call<proto::Savesnap>(name, length, a1, a2, eb, true); });
}

VQ34_API void RESTORSNAP(const char* name, int16_t length, int32_t* a1, int32_t* a2, ERRBLOCK* eb) {
    data::guard(eb, [&] { name_call<proto::Restorsnap>(name, length, a1, a2, eb, true); });
}

// The dump uses the normal timeout.
VQ34_API void SHMDUMP(const char* name, int16_t length, int32_t* a1, int32_t* a2, ERRBLOCK* eb) {
    data::guard(eb, [&] { name_call<proto::Shmdump>(name, length, a1, a2, eb, false); });
}

VQ34_API void CHGDBRCS(int32_t count, ERRBLOCK* eb) {
    data::guard(eb, [&] { change_size(0, count, true, eb); });
}

VQ34_API void CHGDBWDS(int32_t count, ERRBLOCK* eb) {
    data::guard(eb, [&] { change_size(0, count, false, eb); });
}

VQ34_API void DaExtChangeDbRecords(int16_t server_index, int32_t count, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        if (eb && server_index < 1) {
            eb->code = DA_INVALID_SERVER_INDEX;
            eb->arg1 = 0;
            return;
        }
        change_size(server_index, count, true, eb);
    });
}

VQ34_API void DaExtChangeDbWords(int16_t server_index, int32_t count, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        if (eb && server_index < 1) {
            eb->code = DA_INVALID_SERVER_INDEX;
            eb->arg1 = 0;
            return;
        }
        change_size(server_index, count, false, eb);
    });
}

// *result is cleared first and set only when the reply carries a value.
VQ34_API void ACTEXTSK(int32_t recid, int16_t value, int16_t* result, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        if (result) *result = 0;
        TaskValueArgs a;
        if (!task_enter(recid, &a.recid, eb, nullptr)) return;
        a.value = value;
        DbShortResult r;
        if (data::call<proto::Actextsk>(a, r)) {
            if (result && r.value.present) *result = r.value.value;
            data::copy_eb(r.eb, eb);
            data::call_end<proto::Actextsk>(r);
        }
        DaFinishCall(eb);
    });
}

// Each of the three outputs starts at 0 and is set only from a value present in the reply.
VQ34_API void EXTASKID(int32_t recid, int32_t* a1, int32_t* a2, int16_t* a3, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        if (a1) *a1 = 0;
        if (a2) *a2 = 0;
        if (a3) *a3 = 0;
        TaskArgs a;
        if (!task_enter(recid, &a.recid, eb, nullptr)) return;
        TaskIdResult r;
        if (data::call<proto::Extaskid>(a, r)) {
            if (a1 && r.a.present) *a1 = r.a.value;
            if (a2 && r.b.present) *a2 = r.b.value;
            if (a3 && r.c.present) *a3 = r.c.value;
            data::copy_eb(r.eb, eb);
            data::call_end<proto::Extaskid>(r);
        }
        DaFinishCall(eb);
    });
}

VQ34_API void EXTSKNOW(int32_t recid, int32_t* current, int32_t* next, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        if (next) *next = 0;
        TaskNowArgs a;
        int16_t index = 0;
        const bool go = task_enter(recid, &a.recid, eb, &index);
        if (go) {
            // A positive current identifier is sent without its server bits. Zero and negative
            // values are sent as given.
            a.other = current ? (*current > 0 ? DaGetRecordId(*current) : *current) : 0;
            DbTwoResult r;
            if (data::call<proto::Extsknow>(a, r)) {
                if (current && r.a.present) *current = r.a.value;
                if (next && r.b.present) *next = r.b.value;
                data::copy_eb(r.eb, eb);
                data::call_end<proto::Extsknow>(r);
            }
            DaFinishCall(eb);
        } else {
            // When the frame could not be entered, the index is read from recid so the caller's
            // identifiers still get it back.
            index = frame_server_index(recid);
        }
        // Both identifiers carry the server index again (also when nothing was sent).
        if (current && *current > 0) *current = DaEmbedServerIndex(*current, index);
        if (next && *next > 0) *next = DaEmbedServerIndex(*next, index);
    });
}

VQ34_API void GTACTPRI(int32_t recid, int16_t* value, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        if (value) *value = 0;
        TaskArgs a;
        if (!task_enter(recid, &a.recid, eb, nullptr)) return;
        DbShortResult r;
        if (data::call<proto::Gtactpri>(a, r)) {
            if (value && r.value.present) *value = r.value.value;
            data::copy_eb(r.eb, eb);
            data::call_end<proto::Gtactpri>(r);
        }
        DaFinishCall(eb);
    });
}

VQ34_API void TASKSTOP(int32_t recid, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        TaskArgs a;
        if (!task_enter(recid, &a.recid, eb, nullptr)) return;
        DbEbResult r;
        if (data::call<proto::Taskstop>(a, r)) {
            data::copy_eb(r.eb, eb);
            data::call_end<proto::Taskstop>(r);
        }
        DaFinishCall(eb);
    });
}

// Returns the server's value, or -1 when the call could not be made or failed.
VQ34_API int32_t TASKKILL(int16_t mode, int32_t value) {
    try {
        TaskkillArgs a;
        a.mode = mode;
        a.value = value;
        int32_t got = -1;
        if (!on_default<proto::Taskkill>(a, [&](DbLongResult& r) { got = r.value; })) return -1;
        return got;
    } catch (...) {
        return -1;
    }
}

// A failed acquire returns the acquire result itself. A failed call returns -1.
VQ34_API int32_t ALLSTOP(int32_t value) {
    try {
        const int res = default_acquire(nullptr);
        if (res != kAcquireGo) return res;
        DbCountArgs a;
        a.count = value;
        DbLongResult r;
        if (!data::call<proto::Allstop>(a, r)) return -1;
        const int32_t got = r.value;
        data::call_end<proto::Allstop>(r);
        return got;
    } catch (...) {
        return -1;
    }
}

VQ34_API void LOGMESS(int32_t recid, int32_t server_recid, int32_t value, int16_t kind, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        if (!frame_has_eb(eb)) return;
        eb->code = 0;
        // Both identifiers are reduced to their server index. A nonpositive identifier counts as
        // index 0.
        const int16_t first = int16_t(recid > 0 ? DaGetServerIndex(recid) : 0);
        const int16_t second = int16_t(server_recid > 0 ? DaGetServerIndex(server_recid) : 0);
        // A positive recid must be on the same server as server_recid. For example, indices 2 and
        // 3 give the mismatch status with arg1 2 and arg2 3.
        if (recid > 0 && first != second) {
            data::set_mismatch(eb, first, second);
            return;
        }
        LogmessArgs a;
        a.other = server_recid;
        // The frame is chosen by server_recid. recid is sent without its server bits once it has
        // been checked.
        if (!frame_enter(&a.other, eb, nullptr)) return;
        a.recid = recid > 0 ? DaGetRecordId(recid) : recid;
        a.value = value;
        a.kind = kind;
        DbEbResult r;
        if (data::call<proto::Logmess>(a, r)) {
            data::copy_eb(r.eb, eb);
            data::call_end<proto::Logmess>(r);
        }
        DaFinishCall(eb);
    });
}

VQ34_API void GETDBVERSION(int32_t* major, int32_t* minor, int32_t* third, char* text, int32_t capacity) {
    try {
        if (major) *major = 0;
        if (minor) *minor = 0;
        if (third) *third = 0;
        // Every output is reset first, so a failure before the fixed answer leaves zeros and empty
        // text.
        if (text && capacity > 0) text[0] = '\0';
        ERRBLOCK eb{};
        if (!server_enter(0, &eb)) return;
        DbVersionArgs a;
        // The server is told the room it may fill. No buffer means room 0.
        a.capacity = text && capacity > 0 ? capacity : 0;
        DbVersionResult r;
        bool ok = false;
        if (data::call_prepared<proto::Getdbversion>(a, r, [&] { text_into(r.text, text, capacity); })) {
            if (major) *major = r.major;
            if (minor) *minor = r.minor;
            if (third) *third = r.third;
            // The text is terminated only when the reply left room for it.
            if (text && capacity > 0 && r.text.count < u_int(capacity)) text[r.text.count] = '\0';
            data::call_end<proto::Getdbversion>(r);
            ok = true;
        }
        // A failed call or finish, including any server that lacks the procedure, falls through to
        // the fixed answer 1.4.5 and its text.
        if (DaFinishCall(&eb) == 0 && ok) return;
        // An older server: the fixed answer.
        if (major) *major = 1;
        if (minor) *minor = 4;
        if (third) *third = 5;
        copy_fixed(text, capacity, "Tarvok 4.5a or 4.6");
    } catch (...) {
    }
}

VQ34_API int32_t GetReposDefaults(int16_t value, int32_t cap1, char* buf1, int32_t cap2, char* buf2, int32_t cap3,
                                  char* buf3, int32_t* out, ERRBLOCK* eb) {
    return data::guard_status(eb, [&]() -> int32_t {
        // A missing error block makes the result DA_ARGUMENT_OUT_OF_RANGE and sets the thread's
        // last error.
        if (!eb) return without_eb();
        eb->code = 0;
        const int res = default_acquire(eb);
        if (res != kAcquireGo) return res;
        GetReposArgs a;
        a.value = value;
        char* bufs[3] = {buf1, buf2, buf3};
        // A null buffer or negative capacity sends room 0 for that text, and text_into then points
        // it at the zero-room dummy.
        const int32_t caps[3] = {buf1 ? std::max(cap1, 0) : 0, buf2 ? std::max(cap2, 0) : 0,
                                 buf3 ? std::max(cap3, 0) : 0};
        a.cap1 = caps[0];
        a.cap2 = caps[1];
        a.cap3 = caps[2];
        GetReposResult r;
        if (data::call_prepared<proto::GetReposDefaults>(a, r, [&] {
                for (int k = 0; k < 3; ++k) text_into(r.text[k], bufs[k], caps[k]);
            })) {
            // Each text is terminated only where the reply left room in its buffer.
            for (int k = 0; k < 3; ++k)
                if (bufs[k] && r.text[k].count < u_int(caps[k])) bufs[k][r.text[k].count] = '\0';
            if (out && r.value.present) *out = r.value.value;
            data::copy_eb(r.eb, eb);
            data::call_end<proto::GetReposDefaults>(r);
        }
        // The result is DaFinishCall's status, and the server's block is in eb.
        return DaFinishCall(eb);
    });
}

VQ34_API int32_t SetReposDefaults(int32_t len1, const char* text1, int32_t len2, const char* text2, int32_t len3,
                                  const char* text3, ERRBLOCK* eb) {
    return data::guard_status(eb, [&]() -> int32_t {
        if (!eb) return without_eb();
        eb->code = 0;
        const int32_t lens[3] = {len1, len2, len3};
        const char* texts[3] = {text1, text2, text3};
        SetReposArgs a;
        for (int k = 0; k < 3; ++k) {
            // Each length must lie in 0..kDbTextMax, and a null text is allowed only with length
            // 0. The first bad entry returns 1 with DA_ARGUMENT_OUT_OF_RANGE.
            if (lens[k] < 0 || u_int(lens[k]) > kDbTextMax || (!texts[k] && lens[k] > 0)) {
                eb->code = DA_ARGUMENT_OUT_OF_RANGE;
                return 1;
            }
            a.text[k].length = lens[k];
            a.text[k].ptr = const_cast<char*>(texts[k]);
            a.text[k].count = u_int(lens[k]);
        }
        // The texts are validated before the server is acquired, so a bad argument never touches a
        // server.
        const int res = default_acquire(eb);
        if (res != kAcquireGo) return res;
        DbEbResult r;
        if (data::call<proto::SetReposDefaults>(a, r)) {
            data::copy_eb(r.eb, eb);
            data::call_end<proto::SetReposDefaults>(r);
        }
        return DaFinishCall(eb);
    });
}

VQ34_API int32_t IsVQ34InFailoverCluster(int32_t* value, ERRBLOCK* eb) {
    return data::guard_status(eb, [&]() -> int32_t {
        if (!eb) return without_eb();
        eb->code = 0;
        // A failed acquire returns -1001 whatever the acquire result was. default_acquire has
        // already filled eb with the default index.
        if (default_acquire(eb) != kAcquireGo) return DA_INVALID_SERVER_INDEX;
        LeadArgs a;
        FailoverResult r;
        if (data::call<proto::IsVQ34InFailoverCluster>(a, r)) {
            if (value && r.value.present) *value = r.value.value;
            data::copy_eb(r.eb, eb);
            data::call_end<proto::IsVQ34InFailoverCluster>(r);
        }
        return DaFinishCall(eb);
    });
}

}  // extern "C"
