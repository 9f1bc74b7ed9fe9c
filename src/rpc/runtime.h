// The RPC runtime layer: the one interface over the ONC RPC library
// (libtirpc). Everything else in the library and velquor34d uses only this
// header for transport; record coders are plain `bool_t xdr_X(XDR*, X*)`
// functions over the XDR primitives.
//
// Client side: one RpcClient per server connection (TCP, our own socket:
// bounded connect, TCP_NODELAY, close-on-exec). A call never lets SIGPIPE
// reach the application and never changes the process's signal disposition;
// its time-out bounds the whole call, sending included.
//
// Service side: an RpcService owns its listening socket and its accepted
// connections and serves them from one poll loop (its own thread or the
// caller's), dispatching straight to a dispatch routine; it registers with
// the port mapper only when asked (fixed or transient program number). The
// loop reads every connection without blocking and serves a request once its
// record is complete, so a client that sends part of a request, or stops
// reading its replies, holds up only itself. Requests are capped in size,
// silent connections closed after an idle time-out and connections capped in
// number (RpcServiceOptions); a client's replies are capped per handle.
#pragma once

#include <rpc/rpc.h>

#include <cstddef>
#include <cstdint>

#include "rpc/client_errors.h"  // a client's last status, system error and failure text

struct RpcClient;  // one connection's client handle (opaque)

namespace vq34 {

// ONC RPC call statuses (as returned by rpc_call and kept per client).
enum RpcStatus : int32_t {
    kRpcSuccess = 0,
    kRpcCantEncode = 1,
    kRpcCantDecode = 2,
    kRpcCantSend = 3,
    kRpcCantRecv = 4,
    kRpcTimedOut = 5,
    kRpcVersMismatch = 6,
    kRpcAuthError = 7,
    kRpcProgUnavail = 8,
    kRpcProgVersMismatch = 9,
    kRpcProcUnavail = 10,
    kRpcCantDecodeArgs = 11,
    kRpcSystemError = 12,
    kRpcUnknownHost = 13,
    kRpcPmapFailure = 14,
    kRpcProgNotRegistered = 15,
    kRpcFailed = 16,
    kRpcUnknownProtocol = 17,
};

// A seconds/microseconds pair (the call time-out of the stubs).
struct RpcTimeout {
    int32_t sec = 0;
    int32_t usec = 0;
};

// Record coder: bool_t xdr_X(XDR*, X*) cast to this type (encode, decode and
// XDR_FREE through one routine).
using RpcCoder = xdrproc_t;

// ---- runtime start and clean-up ------------------------------------------
// Idempotent; true when the runtime can be used.
bool rpc_runtime_start();
void rpc_runtime_cleanup();
// on: every client wait in progress (a connect, a port-mapper query, a call)
// ends at once (its socket is shut down; a call reports kRpcCantRecv with
// ECANCELED and its handle takes no further call), and so does every wait
// that begins before rpc_abort_waits(false). For stopping the library.
void rpc_abort_waits(bool on);

// ---- client side ------------------------------------------------------------

// Creates a TCP client for program/version at host:port. Port 0: the host's
// port mapper is asked once for the TCP port of program/version. The connect
// (and the port-mapper query) are bounded by `connect_timeout`. Null on
// failure; the reason is kept per thread (rpc_create_error_text).
RpcClient* rpc_client_create(const char* host, uint16_t port, uint32_t program, uint32_t version,
                             RpcTimeout connect_timeout);

// Closes the connection and frees the handle (null is ignored).
void rpc_client_destroy(RpcClient* client);

// Makes one call: encodes `args` with `xargs`, decodes the reply into `res`
// with `xres`. `timeout` bounds the whole call unless a handle time-out was
// set with rpc_client_set_timeout, which then governs every later call.
// Returns the call status (0 success, else an RpcStatus); the status and the
// system error number are also kept in the handle (client_errors.h).
// A null client gives kRpcFailed with no traffic.
int rpc_call(RpcClient* client, uint32_t proc, RpcCoder xargs, const void* args, RpcCoder xres,
             void* res, RpcTimeout timeout);

// Reply cap: the largest reply record (results and reply header) a call on
// the handle accepts. A larger reply fails the call at once with
// kRpcCantDecode (the connection is then given up) and is never buffered.
// Every handle starts with kRpcDefaultReplyCap; callers that expect larger
// answers (long histories) raise it for their handle (from its next call
// on; the setter never waits for a call in progress).
constexpr size_t kRpcDefaultReplyCap = size_t(64) << 20;
constexpr size_t kRpcMinReplyCap = 1024;
constexpr size_t kRpcMaxReplyCap = size_t(UINT32_MAX);
// False (nothing changed) for a null client or a cap outside
// [kRpcMinReplyCap, kRpcMaxReplyCap].
bool rpc_client_set_reply_cap(RpcClient* client, size_t bytes);
// The handle's reply cap (0 for a null client).
size_t rpc_client_reply_cap(RpcClient* client);

// Sets the handle's time-out (governs every later call on the handle).
bool rpc_client_set_timeout(RpcClient* client, RpcTimeout timeout);
// The handle's time-out; false when none was set.
bool rpc_client_get_timeout(RpcClient* client, RpcTimeout* timeout);

// Frees what decoding allocated inside `res` (XDR_FREE pass of `xres`).
// The client may be null.
void rpc_free_result(RpcClient* client, RpcCoder xres, void* res);

// The address of the peer the handle is connected to; false for a null
// client or an unconnected one.
bool rpc_client_peer(RpcClient* client, struct sockaddr_storage* peer, socklen_t* len);

// Program and version the handle calls.
uint32_t rpc_client_program(RpcClient* client);
uint32_t rpc_client_version(RpcClient* client);

// Why the calling thread's last rpc_client_create failed, prefixed by
// `prefix` (as clnt_spcreateerror gives it), into buf (always terminated).
const char* rpc_create_error_text(const char* prefix, char* buf, size_t len);
// Status and system error of the calling thread's last failed creation.
int32_t rpc_create_last_status(int32_t* syserr);

// Text of an RPC status alone (as clnt_sperrno gives it).
const char* rpc_status_text(int32_t status);

// ---- service side ----------------------------------------------------------

// A dispatch routine: serves one request. It decodes its arguments with
// svc_getargs(xprt, ...), replies with svc_sendreply or one of the svcerr_*
// calls, and frees its arguments with svc_freeargs. `ctx` is the service's.
using RpcDispatch = void (*)(struct svc_req* rq, SVCXPRT* xprt, void* ctx);

// Service defaults (see RpcServiceOptions).
constexpr size_t kRpcDefaultMaxRequest = size_t(16) << 20;
constexpr int kRpcDefaultIdleTimeoutMs = 300 * 1000;

// Receives one log line of a service (no newline at the end).
using RpcServiceLog = void (*)(void* ctx, const char* line);

struct RpcServiceOptions {
    uint32_t program = 0;        // program served; with transient = true, ignored
    uint32_t version_min = 1;    // versions served; others get the version-mismatch reply
    uint32_t version_max = 1;
    // Port to listen on: > 0 that port; 0 an ephemeral port (within
    // [port_low, port_high] when port_high > 0, else the kernel's choice).
    int port = 0;
    int port_low = 0;
    int port_high = 0;
    bool loopback_only = false;  // bind 127.0.0.1 instead of any address
    // Without loopback_only: the IPv4 address to bind (network byte order);
    // 0 (INADDR_ANY) is every address.
    uint32_t listen_address = 0;
    // Optional: told of each accepted connection (connected = true) and of
    // each one closed (false), with the peer's address. Runs on the serving
    // thread; it must not call back into the service.
    void (*on_connection)(void* ctx, bool connected, const struct sockaddr* peer, socklen_t peer_len) = nullptr;
    void* connection_ctx = nullptr;
    bool portmap = false;        // register program/versions with the local port mapper
    bool transient = false;      // claim a free transient program number (0x40000000..0x5FFFFFFF); implies portmap
    int backlog = 64;
    // Largest request record (its fragments together) a connection may send;
    // one that announces or sends more is closed at once, before its bytes
    // are buffered. 0: kRpcDefaultMaxRequest.
    size_t max_request = kRpcDefaultMaxRequest;
    // A connection that sends nothing for this long (and has no reply
    // waiting to go out) is closed. 0: never.
    int idle_timeout_ms = kRpcDefaultIdleTimeoutMs;
    // Most client connections served at once; while at the limit, new ones
    // are accepted and closed at once (logged when the limit is reached).
    // 0: from the open-file limit, keeping a quarter of it (at least 32)
    // free for everything else.
    int max_connections = 0;
    // Where the service's log lines go (limit reached, refused request,
    // failing accept); null: standard error.
    RpcServiceLog log = nullptr;
    void* log_ctx = nullptr;
    // Optional: asked for each new connection before it is served; false
    // closes it at once (and logs it). Runs on the serving thread.
    bool (*accept_peer)(void* ctx, const struct sockaddr* peer, socklen_t peer_len) = nullptr;
    void* accept_ctx = nullptr;
};

struct RpcService;

// Opens the listening socket (and the port-mapper registration). Null on
// failure, with a reason in `err` when given.
RpcService* rpc_service_open(const RpcServiceOptions& opts, RpcDispatch dispatch, void* ctx,
                             char* err = nullptr, size_t errlen = 0);
uint16_t rpc_service_port(const RpcService* svc);
uint32_t rpc_service_program(const RpcService* svc);

// Serves from a thread of the service's own (true when it started).
bool rpc_service_start(RpcService* svc);
// Serves in the calling thread until rpc_service_stop is called.
void rpc_service_run(RpcService* svc);
// Asks the loop to end (any thread, also from a dispatch routine; async-signal
// safe) and, when the service has its own thread and this is not that
// thread, waits for it.
void rpc_service_stop(RpcService* svc);
// Stops, closes every connection and the listener, releases the
// port-mapper registration it made, frees the service (null is ignored).
// Not to be called from the service's own dispatch routine (use stop there).
void rpc_service_close(RpcService* svc);

// Number of open client connections (for tests and diagnostics).
int rpc_service_connections(const RpcService* svc);
// The connection limit in force (max_connections, or the one derived).
int rpc_service_max_connections(const RpcService* svc);

}  // namespace vq34
