// Connections to the database servers: creating the client, the hand-shake,
// the connection log lines, closing and ending, reconnecting, and the probes.
#include "servers/connect.h"

#include <chrono>
#include <cstring>
#include <mutex>

#include "base/log.h"
#include "proto/procedures.h"
#include "rpc/runtime.h"
#include "servers/identity.h"
#include "servers/config.h"
#include "proto/handshake.h"
#include "servers/call_step.h"
#include "servers/table_internal.h"

namespace vq34 {

namespace {

// Bounds the TCP connect (and the port-mapper query) of a new client.
constexpr RpcTimeout kConnectTimeout{10, 0};
// The handle's time-out around the start-up call r_inisetc.
constexpr RpcTimeout kStartupTimeout{10, 0};
// A /T= of 0 or below would make every call time out at once: this then.
constexpr int32_t kDefaultCallTimeout = 300;

// The time-out of every call on the server, and of its whole hand-shake: the
// RPC time-out when the XML file sets one (a site-wide setting), else the
// line's /T= (default 300 s).
RpcTimeout server_call_timeout(const DaServer* s) {
    if (xml_config_rpc_timeout_given()) return RpcTimeout{xml_config_rpc_timeout(), 0};
    return RpcTimeout{s->call_timeout > 0 ? s->call_timeout : kDefaultCallTimeout, 0};
}

RpcTimeout shorter(RpcTimeout a, RpcTimeout b) {
    return int64_t(a.sec) * 1000000 + a.usec <= int64_t(b.sec) * 1000000 + b.usec ? a : b;
}

// ---- the client ------------------------------------------------------------

// Replaces the entry's client under its call lock, so that no call of
// another thread is using the handle that goes away.
RpcClient* swap_client(DaServer* s, RpcClient* c) {
    std::lock_guard<std::mutex> g(s->call_lock);
    RpcClient* old = s->client;
    s->client = c;
    return old;
}

void drop_client(DaServer* s) { rpc_client_destroy(swap_client(s, nullptr)); }

// Sets the handle's time-out under the call lock (probes of other threads
// may be using the handle).
void set_client_timeout(DaServer* s, RpcClient* c, RpcTimeout t) {
    std::lock_guard<std::mutex> g(s->call_lock);
    rpc_client_set_timeout(c, t);
}

// Creates the RPC client of `s` for `version` (0 means 1).
RpcClient* create_client(DaServer* s, int32_t version) {
    if (!s) {
        da_log(kLogError, "da_open_transport: Internal error: CurrentServer = NULL.\n");
        return nullptr;
    }
    if (!s->host[0]) {
        da_log(kLogError, "da_open_transport(): ServerName (null)!\n");
        return nullptr;
    }
    const uint32_t program = s->program ? uint32_t(s->program) : kDatabaseProgram;
    const uint32_t vers = version ? uint32_t(version) : kDatabaseFallbackVersion;
    int port = s->port > 0 ? s->port : 0;
    if (int xml = xml_config_port(s->host, int(vers)); xml > 0 && xml <= 65535) port = xml;
    RpcTimeout limit = kConnectTimeout, left;
    if (CallDeadline::left(&left)) limit = shorter(limit, left);
    RpcClient* c = rpc_client_create(s->host, uint16_t(port), program, vers, limit);
    if (!c) {
        char why[512];
        da_log(kLogError, "%s", rpc_create_error_text("DA", why, sizeof why));
        return nullptr;
    }
    // Every new client starts with the server's call time-out (the runtime
    // has no process-wide setting for it).
    rpc_client_set_timeout(c, server_call_timeout(s));
    return c;
}

// ---- connection log lines ---------------------------------------------------

void log_connection(const DaServer* s, bool up) {
    const char* head = up ? "Successful connection" : "Failed connection";
    const bool def_prog = s->program == 0 || s->program == kDefaultProgram;
    const bool def_vers = s->version == 0 || s->version == 1;
    if (s->port < 1) {
        if (def_prog && def_vers)
            da_log(kLogMessage, "%s to server on %s at group number %d.", head, s->host, s->group);
        else if (!def_vers)
            da_log(kLogMessage, "%s to server number %d version %d on %s at group number %d.", head, s->program,
                   s->version, s->host, s->group);
        else
            da_log(kLogMessage, "%s to server number %d on %s at group number %d.", head, s->program, s->host,
                   s->group);
    } else {
        if (def_prog && def_vers)
            da_log(kLogMessage, "%s to server on %s at port number %d.", head, s->host, s->port);
        else if (!def_vers)
            da_log(kLogMessage, "%s to server number %d version %d on %s at port number %d.", head, s->program,
                   s->version, s->host, s->port);
        else
            da_log(kLogMessage, "%s to server number %d on %s at port number %d.", head, s->program, s->host,
                   s->port);
    }
    if (up) {
        if (s->port < 1) {
            if (s->alias[0])
                da_log(kLogMessage, "Server pid is %d on %s. Alias is %s.", s->server_pid, s->host, s->alias);
            else
                da_log(kLogMessage, "Server pid is %d on %s.", s->server_pid, s->host);
        } else {
            if (s->alias[0])
                da_log(kLogMessage, "Server pid is %8X on %s. Alias is %s.", unsigned(s->server_pid), s->host,
                       s->alias);
            else
                da_log(kLogMessage, "Server pid is %8X on %s.", unsigned(s->server_pid), s->host);
        }
    }
    if (s->gmt_offset_given)
        da_log(kLogMessage, "Server GMT Offset = %d.\n", s->gmt_offset);
    else
        da_log(kLogMessage, "GMT Offset not specified in config file.\n");
}

// ---- closing -----------------------------------------------------------------

CallbackHooks g_callback_hooks;

}  // namespace

void set_callback_hooks(const CallbackHooks& hooks) { g_callback_hooks = hooks; }
const CallbackHooks& callback_hooks() { return g_callback_hooks; }

void close_callback(DaServer* s) {
    if (!s) return;
    CallbackService* cb = s->callback.exchange(nullptr);
    if (cb && g_callback_hooks.close) g_callback_hooks.close(cb);
}

void close_server(DaServer* s) {
    if (!s || !s->client) return;
    close_callback(s);
    drop_client(s);
    if (s->port != 0) {
        if (s->alias[0])
            da_log(kLogMessage, "Closed connection to server on %s at port number %d. Alias is %s.", s->host,
                   s->port, s->alias);
        else
            da_log(kLogMessage, "Closed connection to server on %s at port number %d.", s->host, s->port);
    } else {
        if (s->alias[0])
            da_log(kLogMessage, "Closed connection to server on %s at group number %d. Alias is %s.", s->host,
                   s->group, s->alias);
        else
            da_log(kLogMessage, "Closed connection to server on %s at group number %d.", s->host, s->group);
    }
    int16_t st = DA_STATE_CONNECTED;
    if (!s->state.compare_exchange_strong(st, DA_STATE_NOT_CONNECTED) && st == DA_STATE_CONNECTION_LOST)
        s->state.compare_exchange_strong(st, DA_STATE_NOT_CONNECTED);
}

namespace {

// A failed hand-shake: no client, state 0, the connection lines, `why`.
int fail_connect(DaServer* s, int32_t why) {
    close_callback(s);
    drop_client(s);
    s->state.store(DA_STATE_NOT_CONNECTED, std::memory_order_release);
    log_connection(s, false);
    thread_last_error() = why;
    return 0;
}

// ---- hand-shake calls (on the thread's current server) -----------------------

int server_version(uint32_t* version) {
    *version = 1;
    LeadArgs a;
    ServerVersionResult r;
    if (!call<proto::ServerVersion>(a, r)) return -1;
    const bool ok = r.version.present != 0;
    if (ok) *version = uint32_t(r.version.value);
    call_end<proto::ServerVersion>(r);
    return ok ? 0 : -1;
}

void send_client_versions() {
    ClientVersionArgs a;
    a.a = 6;
    a.b = library_client_version();
    StatusResult r;
    if (call<proto::ClientVersion>(a, r)) call_end<proto::ClientVersion>(r);
    ClientVersionExArgs e;
    e.a = 17;
    e.b = 0;
    e.c = 0;
    StatusResult re;
    if (call<proto::ClientVersionEx>(e, re)) call_end<proto::ClientVersionEx>(re);
}

// init_da, retried on a failed call (the frame's mode 0). The status, or -1
// when every attempt failed.
int init_da(DaServer* s) {
    InitDaArgs a;
    a.group = s->group;
    a.start_param = s->start_param;
    InitDaResult r;
    RemoteCallOptions retried;
    retried.retry = true;
    if (!call<proto::InitDa>(a, r, retried)) return -1;
    const int32_t status = r.status;
    if (r.pid.present) s->server_pid = r.pid.value;
    call_end<proto::InitDa>(r);
    return status;
}

int r_inisetc(DaServer* s, RpcClient* c) {
    set_client_timeout(s, c, kStartupTimeout);
    LeadArgs a;
    StatusResult r;
    int status = -1;
    if (call<proto::Inisetc>(a, r)) {
        status = r.status;
        call_end<proto::Inisetc>(r);
    }
    set_client_timeout(s, c, server_call_timeout(s));
    return status;
}

}  // namespace

// The round trip, with the time measured inside the record coders.
int round_trip_probe(uint32_t* ms) {
    if (ms) *ms = 0;
    if (!probe_target()) return -1;
    RoundTripArgs a;
    RoundTripResult r;
    // The decoder measures the elapsed time when asked to (set after the zeroing).
    if (!call_prepared<proto::RoundTrip>(a, r, [&] { r.measure = true; })) return -1;
    const int32_t status = r.status;
    if (ms) *ms = r.elapsed_ms;
    call_end<proto::RoundTrip>(r);
    return status;
}

int connect_current_server() {
    DaServer* s = thread_current();
    if (!s) {
        da_log(kLogError, "da_open_transport: Internal error: CurrentServer = NULL.\n");
        thread_last_error() = DA_CONNECTION_FATAL;
        return 0;
    }
    // Held for the whole hand-shake: the entry may lose every other holder meanwhile.
    server_addref(s);
    struct Release {
        DaServer* s;
        ~Release() { server_release(s); }
    } release{s};

    if (!library_initialised()) return fail_connect(s, DA_CONNECTION_FATAL);
    if (s->client) close_server(s);
    int16_t st = s->state.load(std::memory_order_acquire);
    if (st != DA_STATE_NOT_CONNECTED && st != DA_STATE_CONNECTING) s->state.store(DA_STATE_NOT_CONNECTED);

    // The whole hand-shake, every call and the connects, is bounded by one
    // call time-out; a library stop ends it too.
    const RpcTimeout call = server_call_timeout(s);
    CallDeadline deadline(CallDeadline::Clock::now() + std::chrono::seconds(call.sec) +
                          std::chrono::microseconds(call.usec));
    auto given_up = [] { return CallDeadline::passed() || library_stopping(); };

    // The state stays 3 (calls of other threads see the server down) until
    // the whole hand-shake has succeeded.
    uint32_t ms = 0;
    RpcClient* c = create_client(s, s->version);
    swap_client(s, c);
    if (!c || round_trip_probe(&ms) == -1) {
        // Servers of protocol versions below 6 answer at program version 1 only.
        drop_client(s);
        if (given_up()) return fail_connect(s, DA_CONNECTION_FATAL);
        c = create_client(s, 1);
        swap_client(s, c);
        if (!c || round_trip_probe(&ms) == -1) return fail_connect(s, DA_CONNECTION_FATAL);
        uint32_t old = 1;
        server_version(&old);
        if ((old & ~kVersionFlagBit) >= 6 || given_up()) return fail_connect(s, DA_CONNECTION_FATAL);
    }
    // The connection's callback service (asynchronous answers, notices);
    // without it every synchronous call still works.
    close_callback(s);
    if (g_callback_hooks.open) s->callback.store(g_callback_hooks.open(s));
    if (given_up()) return fail_connect(s, DA_CONNECTION_FATAL);

    uint32_t version = 1;
    server_version(&version);
    if (given_up()) return fail_connect(s, DA_CONNECTION_FATAL);
    s->protocol_version.store(version, std::memory_order_release);
    const uint32_t v = version & ~kVersionFlagBit;
    if (v >= 6) {
        int why = identity_exchange(v);
        if (why != 0) return fail_connect(s, why);
        send_client_versions();
        if (given_up()) return fail_connect(s, DA_CONNECTION_FATAL);
    }

    // The line's /T= becomes the shared call time-out; the handle keeps the
    // server's call time-out.
    set_call_timeout(RpcTimeout{s->call_timeout > 0 ? s->call_timeout : kDefaultCallTimeout, 0});
    set_client_timeout(s, c, call);

    const int status = init_da(s);
    if (status == 1) {
        log_connection(s, true);
        if (r_inisetc(s, c) == 1) {
            thread_last_error() = 0;
            s->state.store(DA_STATE_CONNECTED, std::memory_order_release);
            return 1;
        }
        da_log(kLogMessage, "Remote INISETC failed.");
    } else {
        log_connection(s, true);
        if (status == -2) da_log(kLogMessage, "Client machine not authorized to access database server.");
        da_log(kLogMessage, "Failed to initialize server.");
    }
    close_server(s);
    drop_client(s);
    s->state.store(DA_STATE_NOT_CONNECTED, std::memory_order_release);
    thread_last_error() = DA_CONNECTION_FATAL;
    return 0;
}

void close_current_server() { close_server(thread_current()); }

void end_server(DaServer* s) {
    if (!s) return;
    thread_set_default(s);
    thread_set_current(s);
    if (s->client) {
        // A lost connection's handle never recovers: only a live one hears the
        // end call, and only while the caller's deadline (the library stop's) lasts.
        if (s->state.load(std::memory_order_acquire) == DA_STATE_CONNECTED && !CallDeadline::passed()) {
            LeadArgs a;
            StatusResult r;
            RemoteCallOptions retried;
            retried.retry = true;
            if (call<proto::Endsetc>(a, r, retried)) call_end<proto::Endsetc>(r);
        }
        close_server(s);
    }
    thread_set_current(nullptr);
    thread_set_default(nullptr);
}

// ---- exports -------------------------------------------------------------------

namespace {

// Holds the thread's default and current servers and puts them back.
struct KeepSlots {
    DaServer* cur;
    DaServer* def;
    KeepSlots() : cur(thread_current()), def(thread_default_slot()) {
        server_addref(cur);
        server_addref(def);
    }
    ~KeepSlots() {
        thread_set_default(def);
        thread_set_current(cur);
        server_release(cur);
        server_release(def);
    }
    KeepSlots(const KeepSlots&) = delete;
    KeepSlots& operator=(const KeepSlots&) = delete;
};

int32_t reconnect(int16_t index, int16_t* status) {
    *status = DA_RPC_ERROR;
    if (index < 0) {
        *status = DA_INVALID_SERVER_INDEX;
        return DA_INVALID_SERVER_INDEX;
    }
    DaServer* s = thread_current();
    if (index == 0 || (s && s->index == index)) {
        server_addref(s);
    } else {
        s = server_lookup(index);
    }
    if (!s) {
        *status = DA_INVALID_SERVER_INDEX;
        return DA_INVALID_SERVER_INDEX;
    }
    struct Release {
        DaServer* s;
        ~Release() { server_release(s); }
    } release{s};
    int16_t st = s->state.load(std::memory_order_acquire);
    // Connected, or being connected by another thread: nothing to do.
    if (st == DA_STATE_CONNECTED || st == DA_STATE_CONNECTING ||
        !s->state.compare_exchange_strong(st, DA_STATE_CONNECTING)) {
        *status = 0;
        return 0;
    }
    KeepSlots keep;
    thread_set_default(s);
    thread_set_current(s);
    if (connect_current_server()) {
        *status = 0;
        uint32_t ms = 0;
        round_trip_probe(&ms);
    } else {
        *status = DA_SERVER_DOWN;
    }
    return *status;
}

int32_t get_version(int32_t* out, bool raw) {
    if (!out) return -1;
    *out = 1;
    if (!probe_target()) return -1;
    DaClearError();
    uint32_t v = 1;
    if (server_version(&v) != 0) return -1;
    *out = int32_t(raw ? v : (v & ~kVersionFlagBit));
    return 0;
}

}  // namespace

}  // namespace vq34

extern "C" {

VQ34_API int32_t DaReconnectServer(int16_t index, int16_t* status) {
    int16_t ignored = 0;
    if (!status) status = &ignored;
    try {
        return vq34::reconnect(index, status);
    } catch (...) {
        *status = DA_RPC_ERROR;
        return DA_RPC_ERROR;
    }
}

VQ34_API int32_t GetNetWorkRoundTripTime(uint32_t* ms) {
    try {
        uint32_t elapsed = 0;
        vq34::DaClearError();
        int32_t status = vq34::round_trip_probe(&elapsed);
        if (ms) *ms = elapsed;
        return status;
    } catch (...) {
        return -1;
    }
}

VQ34_API int32_t GetDAServerVersion(int32_t* version) {
    try {
        return vq34::get_version(version, false);
    } catch (...) {
        return -1;
    }
}

VQ34_API int32_t GetDAServerVersionEx(int32_t* version) {
    try {
        return vq34::get_version(version, true);
    } catch (...) {
        return -1;
    }
}

}  // extern "C"
