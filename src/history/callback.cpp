// The callback service of a connection: an RPC service of the library's own
// (a transient program number, version 1, TCP on a free port), announced to
// the server with srvr_callback and served by the runtime's service loop on
// a thread of its own. It takes the answers of asynchronous requests into
// the request table, sets the return-path flag, queues the server's
// shutdown notice and calls client routines the library handed out.
//
// Only the server it was announced to may connect: a connection from any
// other address is closed at once and logged.
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "base/log.h"
#include "history/async.h"
#include "history/common.h"
#include "proto/history_async.h"
#include "rpc/runtime.h"
#include "servers/connect.h"
#include "servers/server.h"

struct CallbackService {
    vq34::RpcService* svc = nullptr;
    int16_t index = 0;
    sockaddr_storage server{};  // the peer the connection's client talks to
    socklen_t server_len = 0;
};

namespace vq34 {
namespace {

// An answer larger than this closes the server's callback connection.
constexpr size_t kMaxCallbackRequest = size_t(256) << 20;
constexpr int kMaxCallbackConnections = 4;

// Same host: the same IPv4 address (or the same IPv6 address), whatever the port.
bool same_host(const sockaddr_storage& a, const sockaddr* b, socklen_t blen) {
    if (a.ss_family != b->sa_family) {
        // An IPv4 server seen through an IPv4-mapped IPv6 address, or back.
        auto v4_of = [](const sockaddr* s, in_addr* out) {
            if (s->sa_family == AF_INET) {
                *out = reinterpret_cast<const sockaddr_in*>(s)->sin_addr;
                return true;
            }
            if (s->sa_family == AF_INET6) {
                const auto* s6 = reinterpret_cast<const sockaddr_in6*>(s);
                if (!IN6_IS_ADDR_V4MAPPED(&s6->sin6_addr)) return false;
                std::memcpy(&out->s_addr, &s6->sin6_addr.s6_addr[12], 4);
                return true;
            }
            return false;
        };
        in_addr x{}, y{};
        return v4_of(reinterpret_cast<const sockaddr*>(&a), &x) && v4_of(b, &y) && x.s_addr == y.s_addr;
    }
    if (b->sa_family == AF_INET && blen >= socklen_t(sizeof(sockaddr_in))) {
        return reinterpret_cast<const sockaddr_in*>(&a)->sin_addr.s_addr ==
               reinterpret_cast<const sockaddr_in*>(b)->sin_addr.s_addr;
    }
    if (b->sa_family == AF_INET6 && blen >= socklen_t(sizeof(sockaddr_in6))) {
        return std::memcmp(&reinterpret_cast<const sockaddr_in6*>(&a)->sin6_addr,
                           &reinterpret_cast<const sockaddr_in6*>(b)->sin6_addr, sizeof(in6_addr)) == 0;
    }
    return false;
}

bool accept_peer(void* ctx, const sockaddr* peer, socklen_t len) {
    const auto* cb = static_cast<const CallbackService*>(ctx);
    return same_host(cb->server, peer, len);
}

void service_log(void*, const char* line) { da_log(kLogError, "callback service: %s", line); }

// One served procedure: decode (decode-error reply on failure), act, reply
// (system-error reply when it cannot be sent), free the arguments.
template <class P, class F>
void serve(SVCXPRT* xprt, F act) {
    typename P::Args a{};
    typename P::Result r{};
    if (!svc_getargs(xprt, P::xargs(), reinterpret_cast<caddr_t>(&a))) {
        svcerr_decode(xprt);
        svc_freeargs(xprt, P::xargs(), reinterpret_cast<caddr_t>(&a));
        return;
    }
    act(a, r);
    if (!svc_sendreply(xprt, P::xres(), reinterpret_cast<caddr_t>(&r))) svcerr_systemerr(xprt);
    if (!svc_freeargs(xprt, P::xargs(), reinterpret_cast<caddr_t>(&a))) std::fputs("unable to free arguments\n", stderr);
}

// An answer: the table takes the decoded entries (the argument record lets go of them).
template <class P, async::Kind K>
void serve_answer(SVCXPRT* xprt) {
    serve<P>(xprt, [](typename P::Args& a, AsyncStatusResult& r) {
        ERRBLOCK eb{0, 0, 0};
        if (a.eb.present) eb = a.eb.value;
        void* entries = a.entries.ptr;
        const int32_t count = int32_t(a.entries.count);
        a.entries = {};
        async::table_answer(a.id, K, entries, count, eb);
        r.status = 1;
    });
}

// The empty reply of procedure 0.
bool_t no_result(XDR*, void*) { return TRUE; }

void dispatch(svc_req* rq, SVCXPRT* xprt, void* ctx) {
    const auto* cb = static_cast<const CallbackService*>(ctx);
    switch (rq->rq_proc) {
    case kCallbackPing: svc_sendreply(xprt, reinterpret_cast<xdrproc_t>(no_result), nullptr); return;
    case kCallbackEcho:
        serve<proto::CbEcho>(xprt, [](CbLongArgs& a, CbEchoResult& r) { r.value.set(a.value); });
        return;
    case kCallbackStatus:
        serve<proto::CbStatus>(xprt, [](CbLongArgs&, AsyncStatusResult& r) {
            async::set_callback_flag(1);
            r.status = 1;
        });
        return;
    case kCallbackDataAnswer: serve_answer<proto::CbDataAnswer, async::kData>(xprt); return;
    case kCallbackAggrAnswer: serve_answer<proto::CbAggrAnswer, async::kAggr>(xprt); return;
    case kCallbackInterpAnswer: serve_answer<proto::CbInterpAnswer, async::kInterp>(xprt); return;
    case kCallbackRoutine:
    case kCallbackRoutine2:
        serve<proto::CbRoutine>(xprt, [](CbRoutineArgs& a, AsyncStatusResult& r) {
            r.status = async::routine_call(a.routine, a.arg, a.text);
        });
        return;
    case kCallbackShutdown: {
        const int16_t index = cb->index;
        serve<proto::CbShutdown>(xprt, [index](CbShutdownArgs&, AsyncStatusResult& r) {
            async::queue_shutdown_notice(index);
            r.status = 1;
        });
        return;
    }
    default: svcerr_noproc(xprt); return;
    }
}

void close_service(CallbackService* cb) {
    if (!cb) return;
    rpc_service_close(cb->svc);
    delete cb;
}

// Opened while the thread's current server is `s` (connected and checked).
CallbackService* open_service(DaServer* s) {
    auto* cb = new (std::nothrow) CallbackService;
    if (!cb) {
        da_log(kLogError, "cannot create open_callback service.");
        return nullptr;
    }
    cb->index = s->index;
    {
        std::lock_guard<std::mutex> g(s->call_lock);
        if (!rpc_client_peer(s->client, &cb->server, &cb->server_len)) cb->server_len = 0;
    }
    if (cb->server_len == 0) {
        da_log(kLogError, "cannot create open_callback service.");
        delete cb;
        return nullptr;
    }
    RpcServiceOptions o;
    o.version_min = o.version_max = kCallbackVersion;
    o.transient = true;  // a free transient number, registered with the port mapper
    o.idle_timeout_ms = 0;  // the server's connection stays while the service does
    o.max_connections = kMaxCallbackConnections;
    o.max_request = kMaxCallbackRequest;
    o.accept_peer = accept_peer;
    o.accept_ctx = cb;
    o.log = service_log;
    char err[256] = "";
    cb->svc = rpc_service_open(o, dispatch, cb, err, sizeof err);
    if (!cb->svc) {
        da_log(kLogError, std::strstr(err, "transient") ? "unable to register (open_callback)."
                                                         : "cannot create open_callback service.");
        delete cb;
        return nullptr;
    }
    if (!rpc_service_start(cb->svc)) {
        da_log(kLogError, "cannot create open_callback service.");
        close_service(cb);
        return nullptr;
    }
    SrvrCallbackArgs a;
    a.program = rpc_service_program(cb->svc);
    a.version = kCallbackVersion;
    char tcp[] = "tcp";
    a.text = tcp;
    AsyncStatusResult r;
    bool told = false;
    if (call<proto::SrvrCallback>(a, r)) {
        told = r.status == 1;  // the server reached the service
        call_end<proto::SrvrCallback>(r);
    }
    if (!told) {
        da_log(kLogError, "da_async_open_callback() Failed!\n");
        close_service(cb);
        return nullptr;
    }
    async::expiry_start();
    return cb;
}

void library_stop() { async::stop_all(); }

struct Hooks {
    Hooks() {
        CallbackHooks h;
        h.open = open_service;
        h.close = close_service;
        h.library_stop = library_stop;
        set_callback_hooks(h);
    }
};

}  // namespace

namespace async {
void set_hooks() { static Hooks hooks; }
}  // namespace async

}  // namespace vq34
