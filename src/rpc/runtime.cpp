// The RPC runtime layer over libtirpc: client connections and the service loop.
#include "rpc/runtime.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <rpc/pmap_clnt.h>
#include <rpc/pmap_prot.h>
#include <rpc/svc_auth.h>
#include <rpc/svc_mt.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>
#include <type_traits>
#include <vector>

#include "rpc/client_call.h"
#include "rpc/client_errors.h"
#include "util/nosigpipe.h"

struct RpcClient {
    int fd = -1;
    uint32_t program = 0;
    uint32_t version = 0;
    std::mutex mu;                 // one call at a time on the connection
    vq34::CallStream stream;       // xid and the reusable send/receive buffers
    bool has_timeout = false;
    vq34::RpcTimeout timeout{};
    int64_t sockto_us = -1;        // SO_SNDTIMEO / SO_RCVTIMEO last set on the socket
    bool broken = false;           // the stream is out of step (a send or receive failed)
    std::atomic<size_t> reply_cap{vq34::kRpcDefaultReplyCap};  // handed to the stream at each call
    int32_t last_status = 0;
    int32_t last_errno = 0;
};

namespace vq34 {
namespace {

// A reply that a client does not take within this long ends its connection.
constexpr int kServiceSendTimeoutSec = 30;
// Room for the decoded client credentials of one request.
constexpr size_t kCredRoom = 400;

struct CreateError {
    int32_t status = 0;
    int32_t syserr = 0;
    int32_t detail = 0;  // port-mapper call status (for kRpcPmapFailure)
};
thread_local CreateError t_create_error;

void set_create_error(int32_t status, int32_t syserr, int32_t detail = 0) {
    t_create_error.status = status;
    t_create_error.syserr = syserr;
    t_create_error.detail = detail;
}

int64_t timeout_us(RpcTimeout t) {
    int64_t us = int64_t(t.sec) * 1000000 + t.usec;
    return us < 0 ? 0 : us;
}

timeval to_timeval(int64_t us) {
    timeval tv;
    tv.tv_sec = time_t(us / 1000000);
    tv.tv_usec = suseconds_t(us % 1000000);
    return tv;
}

// The deadline of calls in progress. The socket time-outs bound each wait
// on its own, not the whole call: a server that stops reading can hold a send for many
// write time-outs, and one that trickles its reply can stretch the receive.
// A call registers its deadline here; when it passes, the connection is
// shut down, which ends any blocked write or read at once (the call then
// reports a time-out and the connection is lost, as after any time-out).
// One thread, started at the first call; it sleeps until the earliest
// deadline and, after a quiet second, until the next registration.
class Watchdog {
public:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        int fd = -1;
        Clock::time_point deadline;
        bool fired = false;
        bool aborted = false;  // fired by abort(), not by the deadline
        Entry* next = nullptr;
        Entry* prev = nullptr;
    };

    // False when no watchdog runs (the socket time-out is then the only bound).
    bool arm(Entry* e) {
        std::unique_lock<std::mutex> lock(m_);
        if (aborting_) {
            // Waits are being ended: this one ends before it begins.
            ::shutdown(e->fd, SHUT_RDWR);
            e->fired = e->aborted = true;
            e->prev = nullptr;
            e->next = head_;
            if (head_ != nullptr) head_->prev = e;
            head_ = e;
            return true;
        }
        if (stopping_) return false;
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread([this] { run(); });
            } catch (...) {
                return false;
            }
        }
        e->prev = nullptr;
        e->next = head_;
        if (head_ != nullptr) head_->prev = e;
        head_ = e;
        if (e->deadline < target_) {
            target_ = e->deadline;
            cv_.notify_one();
        }
        return true;
    }

    void disarm(Entry* e) {
        std::lock_guard<std::mutex> lock(m_);
        if (e->prev != nullptr) e->prev->next = e->next; else head_ = e->next;
        if (e->next != nullptr) e->next->prev = e->prev;
        e->next = e->prev = nullptr;
    }

    // on: shuts down the socket of every wait in progress, and of every one
    // armed until abort(false).
    void abort(bool on) {
        std::lock_guard<std::mutex> lock(m_);
        aborting_ = on;
        if (!on) return;
        for (Entry* e = head_; e != nullptr; e = e->next) {
            if (e->fired) continue;
            ::shutdown(e->fd, SHUT_RDWR);
            e->fired = e->aborted = true;
        }
    }

    void stop() {
        {
            std::lock_guard<std::mutex> lock(m_);
            stopping_ = true;
            cv_.notify_one();
        }
        if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
        std::lock_guard<std::mutex> lock(m_);
        stopping_ = false;  // a later call may start it again
    }

    ~Watchdog() { stop(); }

private:
    void run() {
        sigset_t set;
        sigfillset(&set);
        pthread_sigmask(SIG_BLOCK, &set, nullptr);  // signals are the application's business
        std::unique_lock<std::mutex> lock(m_);
        while (!stopping_) {
            auto now = Clock::now();
            Clock::time_point earliest = Clock::time_point::max();
            for (Entry* e = head_; e != nullptr; e = e->next) {
                if (e->fired) continue;
                if (e->deadline <= now) {
                    ::shutdown(e->fd, SHUT_RDWR);  // the fd stays open until the call disarms
                    e->fired = true;
                } else {
                    earliest = std::min(earliest, e->deadline);
                }
            }
            if (earliest == Clock::time_point::max()) {
                // Nothing pending: linger a second (steady traffic then needs
                // no wake-ups), then sleep until the next registration.
                target_ = now + std::chrono::seconds(1);
                if (cv_.wait_until(lock, target_) == std::cv_status::timeout && head_ == nullptr && !stopping_) {
                    target_ = Clock::time_point::max();
                    cv_.wait(lock, [this] { return stopping_ || head_ != nullptr; });
                }
                continue;
            }
            target_ = earliest;
            cv_.wait_until(lock, earliest);
        }
        target_ = Clock::time_point::max();
    }

    std::mutex m_;
    std::condition_variable cv_;
    Entry* head_ = nullptr;
    Clock::time_point target_ = Clock::time_point::max();
    bool stopping_ = false;
    bool aborting_ = false;
    std::thread thread_;
};

Watchdog& watchdog() {
    static Watchdog w;
    return w;
}

// Resolves host into an IPv4 address (port left 0). False when it cannot.
bool resolve_ipv4(const char* host, sockaddr_in* out) {
    std::memset(out, 0, sizeof *out);
    out->sin_family = AF_INET;
    if (inet_pton(AF_INET, host, &out->sin_addr) == 1) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &res) != 0 || res == nullptr) return false;
    bool ok = false;
    for (addrinfo* ai = res; ai != nullptr; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET && ai->ai_addrlen >= sizeof(sockaddr_in)) {
            out->sin_addr = reinterpret_cast<sockaddr_in*>(ai->ai_addr)->sin_addr;
            ok = true;
            break;
        }
    }
    freeaddrinfo(res);
    return ok;
}

// Opens a TCP connection with a bounded connect. Returns the (blocking,
// close-on-exec, no-delay) socket, or -1 with errno set.
int connect_bounded(const sockaddr_in& addr, int64_t timeout_us_) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    if (rc != 0 && errno != EINPROGRESS) {
        int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    if (rc != 0) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(timeout_us_);
        // Registered with the watchdog so that rpc_abort_waits ends the connect at once.
        Watchdog::Entry guard_entry;
        guard_entry.fd = fd;
        guard_entry.deadline = deadline;
        const bool armed = watchdog().arm(&guard_entry);
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            if (left < 0) left = 0;
            pollfd p{fd, POLLOUT, 0};
            int n = ::poll(&p, 1, int(std::min<int64_t>(left, 1 << 30)));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                int e = n == 0 ? ETIMEDOUT : errno;
                if (armed) watchdog().disarm(&guard_entry);
                ::close(fd);
                errno = guard_entry.aborted ? ECANCELED : e;
                return -1;
            }
            break;
        }
        int err = 0;
        socklen_t len = sizeof err;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        if (armed) watchdog().disarm(&guard_entry);
        if (guard_entry.aborted) err = ECANCELED;
        else if (guard_entry.fired && err == 0) err = ETIMEDOUT;
        if (err != 0) {
            ::close(fd);
            errno = err;
            return -1;
        }
    }
    int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// Wraps a connected socket into a client handle (the handle closes the socket).
RpcClient* wrap_socket(int fd, const sockaddr_in&, uint32_t program, uint32_t version) {
    auto* c = new (std::nothrow) RpcClient;
    if (c == nullptr) {
        ::close(fd);
        set_create_error(kRpcSystemError, ENOMEM);
        return nullptr;
    }
    c->fd = fd;
    c->program = program;
    c->version = version;
    call_stream_init(&c->stream, fd, program, version);
    return c;
}

// Asks the port mapper at addr (TCP, port 111) for the TCP port of
// program/version; 0 when it is not registered or the mapper cannot be asked
// (the create error says why).
uint16_t portmap_lookup(sockaddr_in addr, uint32_t program, uint32_t version, int64_t timeout) {
    addr.sin_port = htons(PMAPPORT);
    int fd = connect_bounded(addr, timeout);
    if (fd < 0) {
        set_create_error(kRpcPmapFailure, errno, kRpcCantSend);
        return 0;
    }
    RpcClient* pm = wrap_socket(fd, addr, PMAPPROG, PMAPVERS);
    if (pm == nullptr) {
        set_create_error(kRpcPmapFailure, t_create_error.syserr, t_create_error.status);
        return 0;
    }
    pmap parms{};
    parms.pm_prog = program;
    parms.pm_vers = version;
    parms.pm_prot = IPPROTO_TCP;
    u_long port = 0;
    RpcTimeout t{int32_t(timeout / 1000000), int32_t(timeout % 1000000)};
    int st = rpc_call(pm, PMAPPROC_GETPORT, reinterpret_cast<RpcCoder>(xdr_pmap), &parms,
                      reinterpret_cast<RpcCoder>(xdr_u_long), &port, t);
    int32_t err = pm->last_errno;
    rpc_client_destroy(pm);
    if (st != kRpcSuccess) {
        set_create_error(kRpcPmapFailure, err, st);
        return 0;
    }
    if (port == 0 || port > 65535) {
        set_create_error(kRpcProgNotRegistered, 0);
        return 0;
    }
    return uint16_t(port);
}

}  // namespace

// ---- runtime -------------------------------------------------------------------

bool rpc_runtime_start() { return true; }
void rpc_runtime_cleanup() { watchdog().stop(); }
void rpc_abort_waits(bool on) { watchdog().abort(on); }

// ---- client side -----------------------------------------------------------------

RpcClient* rpc_client_create(const char* host, uint16_t port, uint32_t program, uint32_t version,
                             RpcTimeout connect_timeout) {
    set_create_error(0, 0);
    if (host == nullptr || *host == '\0') {
        set_create_error(kRpcUnknownHost, 0);
        return nullptr;
    }
    sockaddr_in addr;
    if (!resolve_ipv4(host, &addr)) {
        set_create_error(kRpcUnknownHost, 0);
        return nullptr;
    }
    int64_t limit = timeout_us(connect_timeout);
    if (limit == 0) limit = 25 * 1000000LL;
    if (port == 0) {
        port = portmap_lookup(addr, program, version, limit);
        if (port == 0) return nullptr;
    }
    addr.sin_port = htons(port);
    int fd = connect_bounded(addr, limit);
    if (fd < 0) {
        set_create_error(kRpcSystemError, errno);
        return nullptr;
    }
    return wrap_socket(fd, addr, program, version);
}

void rpc_client_destroy(RpcClient* c) {
    if (c == nullptr) return;
    if (c->fd >= 0) ::close(c->fd);
    delete c;
}

int rpc_call(RpcClient* c, uint32_t proc, RpcCoder xargs, const void* args, RpcCoder xres, void* res,
             RpcTimeout timeout) {
    if (c == nullptr || c->fd < 0) return kRpcFailed;
    std::lock_guard<std::mutex> lock(c->mu);
    if (c->broken) {
        // A send or receive failed earlier: the stream is out of step and
        // the connection cannot carry another call.
        c->last_status = kRpcCantSend;
        c->last_errno = EPIPE;
        return kRpcCantSend;
    }
    int64_t us = timeout_us(c->has_timeout ? c->timeout : timeout);
    // Each blocked send or receive gives up after the call time-out (zero:
    // the request is sent and the call reports a time-out at once).
    if (us != c->sockto_us) {
        timeval tv = to_timeval(us);
        if (us > 0 && tv.tv_sec == 0 && tv.tv_usec == 0) tv.tv_usec = 1;
        if (setsockopt(c->fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0 &&
            setsockopt(c->fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0) {
            c->sockto_us = us;
        }
    }
    Watchdog::Entry guard_entry;
    guard_entry.fd = c->fd;
    guard_entry.deadline = Watchdog::Clock::now() + std::chrono::microseconds(us);
    c->stream.deadline = guard_entry.deadline;
    c->stream.reply_cap = c->reply_cap.load(std::memory_order_relaxed);
    bool armed = us > 0 && watchdog().arm(&guard_entry);
    CallOutcome out = call_stream_call(&c->stream, proc, xargs, args, xres, res, us == 0);
    if (armed) watchdog().disarm(&guard_entry);
    if (out.broken) c->broken = true;
    int32_t status = out.status;
    int32_t syserr = 0;
    if (guard_entry.fired && status != kRpcSuccess) {
        // The deadline passed and the connection was shut down under the call.
        if (status == kRpcCantDecode && xres != nullptr && res != nullptr) rpc_free_result(c, xres, res);
        c->broken = true;
        if (guard_entry.aborted) {
            // Ended by rpc_abort_waits, not by its time-out.
            c->last_status = kRpcCantRecv;
            c->last_errno = ECANCELED;
            return kRpcCantRecv;
        }
        c->last_status = kRpcTimedOut;
        c->last_errno = 0;
        return kRpcTimedOut;
    }
    if (guard_entry.fired) c->broken = true;  // finished just in time, but the connection is shut down
    switch (status) {
    case kRpcCantSend:
    case kRpcCantRecv:
        syserr = out.syserr;
        c->broken = true;
        break;
    case kRpcSystemError:
        syserr = out.syserr;
        break;
    case kRpcCantDecode:
        // Free whatever the failed decode allocated: the caller will not
        // see the result record.
        if (xres != nullptr && res != nullptr) rpc_free_result(c, xres, res);
        break;
    default:
        break;
    }
    c->last_status = status;
    c->last_errno = syserr;
    return status;
}

bool rpc_client_set_timeout(RpcClient* c, RpcTimeout t) {
    if (c == nullptr || t.sec < 0 || t.usec < 0 || t.usec >= 1000000) return false;
    c->timeout = t;
    c->has_timeout = true;
    return true;
}

bool rpc_client_set_reply_cap(RpcClient* c, size_t bytes) {
    if (c == nullptr || bytes < kRpcMinReplyCap || bytes > kRpcMaxReplyCap) return false;
    c->reply_cap.store(bytes, std::memory_order_relaxed);  // from the next call on
    return true;
}

size_t rpc_client_reply_cap(RpcClient* c) {
    return c != nullptr ? c->reply_cap.load(std::memory_order_relaxed) : 0;
}

bool rpc_client_get_timeout(RpcClient* c, RpcTimeout* t) {
    if (c == nullptr || !c->has_timeout) return false;
    if (t != nullptr) *t = c->timeout;
    return true;
}

void rpc_free_result(RpcClient*, RpcCoder xres, void* res) {
    if (xres == nullptr || res == nullptr) return;
    XDR x;
    x.x_op = XDR_FREE;
    x.x_ops = nullptr;
    x.x_public = nullptr;
    x.x_private = nullptr;
    x.x_base = nullptr;
    x.x_handy = 0;
    (*xres)(&x, res);
}

bool rpc_client_peer(RpcClient* c, sockaddr_storage* peer, socklen_t* len) {
    if (c == nullptr || peer == nullptr || len == nullptr || c->fd < 0) return false;
    *len = sizeof *peer;
    return ::getpeername(c->fd, reinterpret_cast<sockaddr*>(peer), len) == 0;
}

uint32_t rpc_client_program(RpcClient* c) { return c != nullptr ? c->program : 0; }
uint32_t rpc_client_version(RpcClient* c) { return c != nullptr ? c->version : 0; }

const char* rpc_status_text(int32_t status) {
    return clnt_sperrno(static_cast<enum clnt_stat>(status));
}

const char* rpc_create_error_text(const char* prefix, char* buf, size_t len) {
    if (buf == nullptr || len == 0) return buf;
    const CreateError& e = t_create_error;
    const char* p = prefix != nullptr ? prefix : "";
    if (e.status == kRpcPmapFailure) {
        std::snprintf(buf, len, "%s: %s - %s%s%s", p, rpc_status_text(e.status), rpc_status_text(e.detail),
                      e.syserr != 0 ? "; errno = " : "", e.syserr != 0 ? std::strerror(e.syserr) : "");
    } else if (e.status == kRpcSystemError && e.syserr != 0) {
        std::snprintf(buf, len, "%s: %s - %s", p, rpc_status_text(e.status), std::strerror(e.syserr));
    } else {
        std::snprintf(buf, len, "%s: %s", p, rpc_status_text(e.status));
    }
    return buf;
}

int32_t rpc_create_last_status(int32_t* syserr) {
    if (syserr != nullptr) *syserr = t_create_error.syserr;
    return t_create_error.status;
}

int rpc_client_last_error(RpcClient* c, int32_t* rpc_status, int32_t* syserr) {
    if (c == nullptr) return 0;
    if (rpc_status != nullptr) *rpc_status = c->last_status;
    if (syserr != nullptr) *syserr = c->last_errno;
    return 1;
}

const char* rpc_client_error_text(RpcClient* c, const char* label, char* buf, size_t len) {
    if (buf == nullptr || len == 0) return buf;
    const char* p = label != nullptr ? label : "";
    if (c == nullptr) {
        std::snprintf(buf, len, "%s: %s", p, rpc_status_text(kRpcFailed));
        return buf;
    }
    if (c->last_errno != 0) {
        std::snprintf(buf, len, "%s: %s; errno = %s", p, rpc_status_text(c->last_status),
                      std::strerror(c->last_errno));
    } else {
        std::snprintf(buf, len, "%s: %s", p, rpc_status_text(c->last_status));
    }
    return buf;
}

// ---- service side -------------------------------------------------------------------

namespace {
struct Conn;  // one client connection of a service (below)
}  // namespace

struct RpcService {
    RpcServiceOptions opts;
    RpcDispatch dispatch = nullptr;
    void* ctx = nullptr;
    int listen_fd = -1;
    int wake_rd = -1;
    int wake_wr = -1;
    uint16_t port = 0;
    uint32_t program = 0;
    bool registered = false;
    std::atomic<bool> stopping{false};
    std::atomic<int> connections{0};
    std::thread thread;
    std::vector<Conn*> conns;  // touched only by the serving loop (or after it ended)
    size_t max_request = 0;    // the limits in force
    size_t max_conns = 0;
    // The serving loop's own state.
    bool at_limit_logged = false;       // "limit reached" said; again once below it
    bool accept_failing = false;        // accept fails for lack of resources
    std::chrono::steady_clock::time_point refused_logged{};  // last "request too large" line
    unsigned refused_unlogged = 0;      // refusals since that line that it did not name
    std::chrono::steady_clock::time_point listen_resume{};  // the listener rests until then
};

namespace {

bool bind_listener(RpcService* s, char* err, size_t errlen) {
    const RpcServiceOptions& o = s->opts;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        if (err) std::snprintf(err, errlen, "socket: %s", std::strerror(errno));
        return false;
    }
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = o.loopback_only ? htonl(INADDR_LOOPBACK) : o.listen_address;
    bool bound = false;
    if (o.port > 0 || o.port_high <= 0) {
        a.sin_port = htons(uint16_t(o.port > 0 ? o.port : 0));
        bound = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    } else {
        // A free port of the range: start at a pid- and time-derived place
        // and walk the range once.
        int low = std::max(1, o.port_low), high = std::min(65535, o.port_high);
        if (low > high) std::swap(low, high);
        int span = high - low + 1;
        unsigned seed = unsigned(getpid()) * 2654435761u ^ unsigned(std::chrono::steady_clock::now().time_since_epoch().count());
        int start = int(seed % unsigned(span));
        for (int i = 0; i < span && !bound; ++i) {
            a.sin_port = htons(uint16_t(low + (start + i) % span));
            bound = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        }
    }
    if (!bound || ::listen(fd, o.backlog > 0 ? o.backlog : 64) != 0) {
        if (err) std::snprintf(err, errlen, "bind/listen: %s", std::strerror(errno));
        ::close(fd);
        return false;
    }
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    s->listen_fd = fd;
    s->port = ntohs(a.sin_port);
    return true;
}

// One set or unset call to the local port mapper (version 2 over TCP; the
// library's own bounded client, and no per-call leak as in pmap_set).
// *unreachable (when given) is set when the mapper gave no answer at all.
bool portmap_change(uint32_t proc, uint32_t prog, uint32_t vers, uint16_t port, bool* unreachable = nullptr) {
    if (unreachable) *unreachable = true;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(PMAPPORT);
    int fd = connect_bounded(a, 5000000);
    if (fd < 0) return false;
    RpcClient* pm = wrap_socket(fd, a, PMAPPROG, PMAPVERS);
    if (pm == nullptr) return false;
    pmap parms{};
    parms.pm_prog = prog;
    parms.pm_vers = vers;
    parms.pm_prot = IPPROTO_TCP;
    parms.pm_port = port;
    bool_t done = FALSE;
    int st = rpc_call(pm, proc, reinterpret_cast<RpcCoder>(xdr_pmap), &parms, reinterpret_cast<RpcCoder>(xdr_bool),
                      &done, RpcTimeout{5, 0});
    rpc_client_destroy(pm);
    if (unreachable) *unreachable = st != kRpcSuccess;
    return st == kRpcSuccess && done;
}

void unset_versions(uint32_t prog, uint32_t vmin, uint32_t vlast) {
    for (uint32_t v = vmin; v <= vlast; ++v) portmap_change(PMAPPROC_UNSET, prog, v, 0);
}

bool register_versions(uint32_t prog, const RpcServiceOptions& o, uint16_t port, bool* unreachable = nullptr) {
    for (uint32_t v = o.version_min; v <= o.version_max; ++v) {
        if (!portmap_change(PMAPPROC_SET, prog, v, port, unreachable)) {
            if (v > o.version_min) unset_versions(prog, o.version_min, v - 1);
            return false;
        }
    }
    return true;
}

bool register_service(RpcService* s, char* err, size_t errlen) {
    const RpcServiceOptions& o = s->opts;
    if (!o.transient) {
        s->program = o.program;
        if (!o.portmap) return true;
        if (!register_versions(o.program, o, s->port)) {
            if (err) std::snprintf(err, errlen, "the port mapper refused program %u", o.program);
            return false;
        }
        s->registered = true;
        return true;
    }
    // A transient number: rpcbind refuses a number that is taken, so try
    // numbers from a pid-derived start until one is accepted. A mapper that
    // does not answer ends the search at once, and the whole search ends
    // after kSearchTime, however slowly the mapper answers.
    constexpr uint32_t kBase = 0x40000000u, kSpan = 0x20000000u;
    constexpr int kAttempts = 256;
    constexpr auto kSearchTime = std::chrono::seconds(10);
    const auto give_up = std::chrono::steady_clock::now() + kSearchTime;
    uint32_t start = (uint32_t(getpid()) * 7919u) % kSpan;
    for (int i = 0; i < kAttempts && std::chrono::steady_clock::now() < give_up; ++i) {
        uint32_t prog = kBase + (start + uint32_t(i)) % kSpan;
        bool unreachable = false;
        if (register_versions(prog, o, s->port, &unreachable)) {
            s->program = prog;
            s->registered = true;
            return true;
        }
        if (unreachable) break;
    }
    if (err) std::snprintf(err, errlen, "no transient program number could be registered");
    return false;
}

// ---- connections ------------------------------------------------------------
//
// Each connection's records are read by the loop itself, without blocking:
// what arrives is kept in the connection's buffers across poll rounds, and a
// request is served once its record is complete. The dispatch routine sees a
// transport of our own whose operations work on the decoded record and send
// the reply as one record, in fragments sent while it is encoded (see the
// reply writer; MSG_NOSIGNAL: no SIGPIPE ever reaches the process).
// A reply the peer does not take at once is kept and flushed when the socket
// is writable; meanwhile the connection's further requests wait. A reply
// that stays unsent for kServiceSendTimeoutSec ends the connection.

constexpr size_t kConnInput = 64 * 1024;         // one receive usually takes whole requests
constexpr size_t kConnKeepLimit = 1024 * 1024;   // larger areas are given back once idle
constexpr uint32_t kLastFragment = 0x80000000u;
constexpr uint32_t kFragmentLength = 0x7fffffffu;
// While accept fails for lack of descriptors or memory, the listener rests
// this long (the connections already open are served meanwhile).
constexpr auto kAcceptPause = std::chrono::milliseconds(250);

uint32_t get_word(const char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return ntohl(v);
}

void put_word(char* p, uint32_t v) {
    v = htonl(v);
    std::memcpy(p, &v, 4);
}

struct Conn {
    SVCXPRT xprt{};      // handed to the dispatch routine
    SVCXPRT_EXT ext{};   // authentication state (libtirpc's transport extension)
    int fd = -1;
    bool dead = false;

    CallBuffer in;       // received, not yet parsed: [in_start, in_end)
    size_t in_start = 0;
    size_t in_end = 0;
    CallBuffer rec;      // a record that does not lie whole in `in`
    size_t rec_len = 0;
    uint32_t frag_left = 0;
    bool in_frag = false;
    bool last_frag = false;

    CallBuffer out;      // replies not yet sent: [out_start, out_end)
    size_t out_start = 0;
    size_t out_end = 0;
    size_t last_reply = 0;  // bytes of the last reply: the next one is encoded into as much at once
    std::chrono::steady_clock::time_point out_since{};
    std::chrono::steady_clock::time_point last_active{};  // last bytes received or reply sent

    XDR args{};          // the request being served, positioned at its arguments
    uint32_t xid = 0;
};

Conn* conn_of(SVCXPRT* x) { return static_cast<Conn*>(x->xp_p1); }

bool pending_output(const Conn* c) { return c->out_end > c->out_start; }

// Sends what is queued without waiting. False when the connection is lost.
bool flush_output(Conn* c) {
    while (c->out_start < c->out_end) {
        ssize_t n = ::send(c->fd, c->out.data + c->out_start, c->out_end - c->out_start, MSG_NOSIGNAL);
        if (n > 0) {
            c->out_start += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        c->dead = true;
        return false;
    }
    c->out_start = c->out_end = 0;
    c->out.trim(kConnKeepLimit);
    c->last_active = std::chrono::steady_clock::now();
    return true;
}

bool_t conn_recv(SVCXPRT*, rpc_msg*) { return FALSE; }  // the loop reads the records itself

enum xprt_stat conn_stat(SVCXPRT* x) { return conn_of(x)->dead ? XPRT_DIED : XPRT_IDLE; }

bool_t conn_getargs(SVCXPRT* x, xdrproc_t proc, void* where) {
    return proc != nullptr && (*proc)(&conn_of(x)->args, where);
}

bool_t conn_freeargs(SVCXPRT*, xdrproc_t proc, void* where) {
    if (proc == nullptr) return TRUE;
    XDR f;
    std::memset(&f, 0, sizeof f);
    f.x_op = XDR_FREE;
    return (*proc)(&f, where);
}

// ---- the reply writer --------------------------------------------------------------
// An XDR encode stream that puts the reply into the connection's output area
// in fragments of about kReplyFragment bytes. While nothing else waits to be
// sent, each finished fragment is offered to the socket at once (never
// waiting), so a large reply is on its way, and being decoded, while the
// rest is encoded; and when the peer keeps up, the area is reused from its
// start instead of growing to the whole reply.
constexpr size_t kReplyFragment = 512 * 1024;

struct ReplyWriter {
    Conn* c = nullptr;
    size_t frag = 0;       // offset of the current fragment's mark
    size_t pos = 0;        // end of what is encoded
    size_t body = 0;       // the record's bytes in finished fragments
    bool may_send = false; // nothing of an earlier reply waits ahead of this one
    bool sent = false;     // part of this reply has left (a failure now must end the connection)
    bool failed = false;
};

ReplyWriter* writer_of(XDR* x) { return static_cast<ReplyWriter*>(x->x_private); }

// Offers [out_start, pos) to the socket without waiting.
bool writer_send(ReplyWriter* w) {
    Conn* c = w->c;
    while (c->out_start < w->frag) {
        ssize_t n = ::send(c->fd, c->out.data + c->out_start, w->frag - c->out_start, MSG_NOSIGNAL);
        if (n > 0) {
            c->out_start += size_t(n);
            w->sent = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        c->dead = true;
        return false;
    }
    return true;
}

// Finishes the current fragment and opens the next.
bool writer_next_fragment(ReplyWriter* w) {
    Conn* c = w->c;
    const size_t len = w->pos - w->frag - 4;
    put_word(c->out.data + w->frag, uint32_t(len));
    w->body += len;
    w->frag = w->pos;
    if (w->may_send) {
        if (!writer_send(w)) return false;
        if (c->out_start == w->frag) {
            // All of it went: the next fragment starts the area again.
            c->out_start = 0;
            w->frag = 0;
        }
    }
    w->pos = w->frag + 4;
    return true;
}

// Room for `n` more bytes in the current fragment; false when memory runs
// out or the connection is lost.
bool writer_room(ReplyWriter* w, size_t n) {
    if (w->failed) return false;
    if (w->pos > w->frag + 4 && w->pos + n > w->frag + 4 + kReplyFragment && !writer_next_fragment(w)) {
        w->failed = true;
        return false;
    }
    if (w->pos - w->frag - 4 + n > kFragmentLength || !w->c->out.reserve(w->pos + n, w->pos)) {
        w->failed = true;
        return false;
    }
    return true;
}

bool_t writer_putbytes(XDR* x, const char* p, u_int len) {
    ReplyWriter* w = writer_of(x);
    while (len > 0) {
        u_int piece = u_int(std::min<size_t>(len, kReplyFragment));
        if (!writer_room(w, piece)) return FALSE;
        std::memcpy(w->c->out.data + w->pos, p, piece);
        w->pos += piece;
        p += piece;
        len -= piece;
    }
    return TRUE;
}

bool_t writer_putlong(XDR* x, const long* lp) {
    char b[4];
    put_word(b, uint32_t(*lp));
    return writer_putbytes(x, b, 4);
}

int32_t* writer_inline(XDR* x, u_int len) {
    ReplyWriter* w = writer_of(x);
    if (len > kReplyFragment || !writer_room(w, len)) return nullptr;
    char* p = w->c->out.data + w->pos;
    w->pos += len;
    return reinterpret_cast<int32_t*>(p);
}

u_int writer_getpos(XDR* x) {
    ReplyWriter* w = writer_of(x);
    return u_int(w->body + (w->pos - w->frag - 4));
}

bool_t writer_getlong(XDR*, long*) { return FALSE; }
bool_t writer_getbytes(XDR*, char*, u_int) { return FALSE; }
bool_t writer_setpos(XDR*, u_int) { return FALSE; }
void writer_destroy(XDR*) {}
bool_t writer_control(XDR*, int, void*) { return FALSE; }

using XdrOps = std::remove_const_t<std::remove_pointer_t<decltype(XDR::x_ops)>>;
const XdrOps kWriterOps = {writer_getlong, writer_putlong, writer_getbytes, writer_putbytes, writer_getpos,
                           writer_setpos,  writer_inline,  writer_destroy,  writer_control};

// Encodes the reply as one record after what is already queued, then sends.
bool_t conn_reply(SVCXPRT* x, rpc_msg* msg) {
    Conn* c = conn_of(x);
    if (c->dead) return FALSE;
    msg->rm_xid = c->xid;
    const bool queued = pending_output(c);
    if (!queued) c->out_start = c->out_end = 0;
    const size_t base = c->out_end;
    const size_t want = base + 4 + std::min(std::max<size_t>(512, c->last_reply), kReplyFragment);
    if (c->out.cap < want && !c->out.reserve(std::max<size_t>(want, 8 * 1024), base)) return FALSE;
    ReplyWriter w;
    w.c = c;
    w.frag = base;
    w.pos = base + 4;
    w.may_send = !queued;
    XDR enc;
    std::memset(&enc, 0, sizeof enc);
    enc.x_op = XDR_ENCODE;
    enc.x_ops = &kWriterOps;
    enc.x_private = &w;
    if (!xdr_replymsg(&enc, msg) || w.failed) {
        // Results the coder refuses, or no memory. Once part of the reply has
        // left, the peer's stream is out of step: the connection ends.
        if (w.sent) c->dead = true;
        c->out_end = queued ? base : 0;
        if (!queued) c->out_start = 0;
        return FALSE;
    }
    const size_t len = w.pos - w.frag - 4;
    put_word(c->out.data + w.frag, kLastFragment | uint32_t(len));
    c->out_end = w.pos;
    c->last_reply = w.body + len;
    if (queued) return TRUE;  // the socket is full: the loop flushes when it drains
    if (!flush_output(c)) return FALSE;
    if (pending_output(c)) c->out_since = std::chrono::steady_clock::now();
    return TRUE;
}

void conn_destroy(SVCXPRT*) {}  // the loop owns the connection

bool_t conn_control(SVCXPRT*, const u_int, void*) { return FALSE; }

using ConnOps = std::remove_const_t<std::remove_pointer_t<decltype(SVCXPRT::xp_ops)>>;
using ConnOps2 = std::remove_const_t<std::remove_pointer_t<decltype(SVCXPRT::xp_ops2)>>;
const ConnOps kConnOps = {conn_recv, conn_stat, conn_getargs, conn_reply, conn_freeargs, conn_destroy};
const ConnOps2 kConnOps2 = {conn_control};
char kNetid[] = "tcp";

Conn* conn_open(int fd, const sockaddr_storage& peer, socklen_t peer_len) {
    auto* c = new (std::nothrow) Conn;
    if (c == nullptr) return nullptr;
    c->fd = fd;
    SVCXPRT& x = c->xprt;
    x.xp_fd = fd;
    x.xp_ops = &kConnOps;
    x.xp_ops2 = &kConnOps2;
    x.xp_netid = kNetid;
    std::memcpy(&x.xp_raddr, &peer, std::min<size_t>(peer_len, sizeof x.xp_raddr));
    x.xp_addrlen = int(std::min<size_t>(peer_len, sizeof x.xp_raddr));
    x.xp_rtaddr.buf = &x.xp_raddr;
    x.xp_rtaddr.len = x.xp_rtaddr.maxlen = unsigned(x.xp_addrlen);
    x.xp_p1 = c;
    x.xp_p3 = &c->ext;
    c->last_active = std::chrono::steady_clock::now();
    return c;
}

void tell_connection(RpcService* s, Conn* c, bool connected) {
    if (s->opts.on_connection != nullptr)
        s->opts.on_connection(s->opts.connection_ctx, connected, reinterpret_cast<const sockaddr*>(&c->xprt.xp_raddr),
                              socklen_t(c->xprt.xp_addrlen));
}

// One log line of the service (printf-style).
void service_log(const RpcService* s, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void service_log(const RpcService* s, const char* fmt, ...) {
    char line[320];
    int n = std::snprintf(line, sizeof line, "RPC service (program %u, port %u): ", s->program, unsigned(s->port));
    if (n < 0 || size_t(n) >= sizeof line) return;
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line + n, sizeof line - size_t(n), fmt, ap);
    va_end(ap);
    if (s->opts.log != nullptr) {
        s->opts.log(s->opts.log_ctx, line);
        return;
    }
    size_t len = std::strlen(line);
    if (len < sizeof line - 1) line[len++] = '\n';
    write_no_sigpipe(STDERR_FILENO, line, len);
}

// The peer's address as text (for log lines).
const char* peer_text(const Conn* c, char* buf, size_t len) {
    const auto* a = reinterpret_cast<const sockaddr_in*>(&c->xprt.xp_raddr);
    if (c->xprt.xp_addrlen < int(sizeof(sockaddr_in)) || a->sin_family != AF_INET ||
        inet_ntop(AF_INET, &a->sin_addr, buf, socklen_t(len)) == nullptr) {
        std::snprintf(buf, len, "?");
    }
    return buf;
}

void close_conn(RpcService* s, Conn* c) {
    tell_connection(s, c, false);
    ::close(c->fd);
    delete c;
    s->connections.fetch_sub(1, std::memory_order_relaxed);
}

// Serves one complete request record.
void serve_record(RpcService* s, Conn* c, const char* data, size_t len) {
    rpc_msg msg;
    svc_req r;
    char cred_area[2 * MAX_AUTH_BYTES + kCredRoom];
    std::memset(&msg, 0, sizeof msg);
    std::memset(&r, 0, sizeof r);
    msg.rm_call.cb_cred.oa_base = cred_area;
    msg.rm_call.cb_verf.oa_base = &cred_area[MAX_AUTH_BYTES];
    r.rq_clntcred = &cred_area[2 * MAX_AUTH_BYTES];
    xdrmem_create(&c->args, const_cast<char*>(data), u_int(len), XDR_DECODE);
    // A record that is no call (or not one we can read) is dropped.
    if (!xdr_callmsg(&c->args, &msg) || msg.rm_direction != CALL) return;
    SVCXPRT* xprt = &c->xprt;
    c->xid = msg.rm_xid;
    r.rq_xprt = xprt;
    r.rq_prog = msg.rm_call.cb_prog;
    r.rq_vers = msg.rm_call.cb_vers;
    r.rq_proc = msg.rm_call.cb_proc;
    r.rq_cred = msg.rm_call.cb_cred;
    enum auth_stat why = _authenticate(&r, &msg);
    if (why != AUTH_OK) {
        svcerr_auth(xprt, why);
    } else if (r.rq_prog != s->program) {
        svcerr_noprog(xprt);
    } else if (r.rq_vers < s->opts.version_min || r.rq_vers > s->opts.version_max) {
        svcerr_progvers(xprt, s->opts.version_min, s->opts.version_max);
    } else {
        s->dispatch(&r, xprt, s->ctx);
    }
}

// Serves the complete records already received, as long as replies go out.
// False when the connection must end.
bool serve_buffered(RpcService* s, Conn* c) {
    while (!c->dead && !pending_output(c)) {
        size_t avail = c->in_end - c->in_start;
        if (!c->in_frag) {
            if (avail < 4) break;
            uint32_t mark = get_word(c->in.data + c->in_start);
            c->in_start += 4;
            avail -= 4;
            c->last_frag = (mark & kLastFragment) != 0;
            c->frag_left = mark & kFragmentLength;
            c->in_frag = true;
            if (c->frag_left > s->max_request - c->rec_len) {
                // One line a second at most: many peers may try this at once.
                const auto now = std::chrono::steady_clock::now();
                if (s->refused_logged == decltype(now){} || now - s->refused_logged >= std::chrono::seconds(1)) {
                    char peer[INET_ADDRSTRLEN], more[64] = "";
                    if (s->refused_unlogged > 0) {
                        std::snprintf(more, sizeof more, " (and %u more since the last such line)",
                                      s->refused_unlogged);
                    }
                    service_log(s, "a request from %s is larger than %zu bytes; connection closed%s",
                                peer_text(c, peer, sizeof peer), s->max_request, more);
                    s->refused_logged = now;
                    s->refused_unlogged = 0;
                } else {
                    ++s->refused_unlogged;
                }
                return false;
            }
            if (c->last_frag && c->rec_len == 0 && avail >= c->frag_left) {
                // The usual case: a one-fragment record that arrived whole.
                const char* data = c->in.data + c->in_start;
                size_t len = c->frag_left;
                c->in_start += len;
                c->frag_left = 0;
                c->in_frag = false;
                serve_record(s, c, data, len);
                continue;
            }
        }
        size_t take = std::min<size_t>(c->frag_left, avail);
        if (take > 0) {
            if (!c->rec.reserve(c->rec_len + take, c->rec_len, s->max_request)) return false;
            std::memcpy(c->rec.data + c->rec_len, c->in.data + c->in_start, take);
            c->in_start += take;
            c->rec_len += take;
            c->frag_left -= uint32_t(take);
        }
        if (c->frag_left > 0) break;  // the rest of the fragment is still to come
        c->in_frag = false;
        if (c->last_frag) {
            size_t len = c->rec_len;
            c->rec_len = 0;
            serve_record(s, c, c->rec.data, len);
            c->rec.trim(kConnKeepLimit);
        }
    }
    if (c->in_start == c->in_end) c->in_start = c->in_end = 0;
    return !c->dead;
}

// Reads what the connection has sent (one receive) and serves the records
// it completes. False when the connection has ended.
bool read_connection(RpcService* s, Conn* c) {
    if (c->in.cap < kConnInput && !c->in.reserve(kConnInput, 0)) return false;
    char* dst;
    size_t room;
    bool direct = false;
    if (c->in_frag && c->in_start == c->in_end && c->frag_left >= c->in.cap / 2) {
        // A large fragment in progress: read straight into the record area,
        // which grows only with what has arrived.
        size_t want = std::min<size_t>(c->frag_left, std::max<size_t>(c->rec.cap, kConnInput));
        if (c->rec.cap - c->rec_len < want && !c->rec.reserve(c->rec_len + want, c->rec_len, s->max_request)) {
            return false;
        }
        dst = c->rec.data + c->rec_len;
        room = std::min<size_t>(c->frag_left, c->rec.cap - c->rec_len);
        direct = true;
    } else {
        if (c->in_start > 0) {
            std::memmove(c->in.data, c->in.data + c->in_start, c->in_end - c->in_start);
            c->in_end -= c->in_start;
            c->in_start = 0;
        }
        dst = c->in.data + c->in_end;
        room = c->in.cap - c->in_end;
    }
    ssize_t n;
    do {
        n = ::recv(c->fd, dst, room, 0);
    } while (n < 0 && errno == EINTR);
    if (n == 0) return false;
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
    c->last_active = std::chrono::steady_clock::now();
    if (direct) {
        c->rec_len += size_t(n);
        c->frag_left -= uint32_t(n);
        if (c->frag_left == 0) {
            c->in_frag = false;
            if (c->last_frag) {
                size_t len = c->rec_len;
                c->rec_len = 0;
                serve_record(s, c, c->rec.data, len);
                c->rec.trim(kConnKeepLimit);
            }
        }
        return serve_buffered(s, c);
    }
    c->in_end += size_t(n);
    return serve_buffered(s, c);
}

void accept_all(RpcService* s) {
    for (;;) {
        sockaddr_storage peer{};
        socklen_t peer_len = sizeof peer;
        int fd = ::accept4(s->listen_fd, reinterpret_cast<sockaddr*>(&peer), &peer_len, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // Out of descriptors or memory: the pending connection stays
                // queued and the listener readable, so rest it for a while
                // (the open connections are served meanwhile) instead of
                // spinning or sleeping in the loop.
                if (!s->accept_failing) {
                    service_log(s, "cannot accept connections (%s); retrying every %d ms", std::strerror(errno),
                                int(kAcceptPause.count()));
                }
                s->accept_failing = true;
                s->listen_resume = std::chrono::steady_clock::now() + kAcceptPause;
            }
            return;
        }
        s->accept_failing = false;
        if (s->opts.accept_peer != nullptr &&
            !s->opts.accept_peer(s->opts.accept_ctx, reinterpret_cast<const sockaddr*>(&peer), peer_len)) {
            char text[INET6_ADDRSTRLEN] = "?";
            const auto* in = reinterpret_cast<const sockaddr_in*>(&peer);
            if (peer.ss_family == AF_INET) inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
            service_log(s, "connection from %s refused", text);
            ::close(fd);
            continue;
        }
        if (s->conns.size() >= s->max_conns) {
            // At the limit: the newcomer learns it at once (its connection
            // ends) rather than waiting unanswered.
            ::close(fd);
            if (!s->at_limit_logged) {
                service_log(s, "connection limit (%zu) reached; new connections are closed until some end",
                            s->max_conns);
                s->at_limit_logged = true;
            }
            continue;
        }
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        Conn* c = conn_open(fd, peer, peer_len);
        if (c == nullptr) {
            ::close(fd);
            continue;
        }
        try {
            s->conns.push_back(c);
        } catch (...) {
            ::close(fd);
            delete c;
            continue;
        }
        s->connections.fetch_add(1, std::memory_order_relaxed);
        tell_connection(s, c, true);
    }
}

void serve_loop(RpcService* s) {
    using Clock = std::chrono::steady_clock;
    const auto send_limit = std::chrono::seconds(kServiceSendTimeoutSec);
    const auto idle_limit = std::chrono::milliseconds(s->opts.idle_timeout_ms);
    const bool idle_check = s->opts.idle_timeout_ms > 0;
    std::vector<pollfd> fds;
    std::vector<Conn*> keep;
    while (!s->stopping.load(std::memory_order_acquire)) {
        Clock::time_point now = Clock::now();
        // The poll waits at most until the first time limit falls due.
        int timeout_ms = -1;
        auto due = [&](Clock::time_point when) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(when - now).count();
            left = std::clamp<decltype(left)>(left, 0, 24 * 3600 * 1000);
            if (timeout_ms < 0 || left < timeout_ms) timeout_ms = int(left);
        };
        fds.clear();
        fds.push_back({s->wake_rd, POLLIN, 0});
        const bool listening = now >= s->listen_resume;
        if (listening) {
            fds.push_back({s->listen_fd, POLLIN, 0});
        } else {
            due(s->listen_resume);
        }
        const size_t first = fds.size();
        // A connection with a reply pending waits for room to send it, and
        // reads nothing more until then.
        for (Conn* c : s->conns) {
            if (pending_output(c)) {
                fds.push_back({c->fd, POLLOUT, 0});
                due(c->out_since + send_limit);
            } else {
                fds.push_back({c->fd, POLLIN, 0});
                if (idle_check) due(c->last_active + idle_limit);
            }
        }
        int n = ::poll(fds.data(), nfds_t(fds.size()), timeout_ms);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents != 0) {
            char buf[64];
            while (::read(s->wake_rd, buf, sizeof buf) > 0) {
            }
            if (s->stopping.load(std::memory_order_acquire)) break;
        }
        // Serve the connections that were polled (new ones join next round).
        size_t polled = fds.size() - first;
        keep.clear();
        keep.reserve(s->conns.size());
        now = Clock::now();
        for (size_t i = 0; i < s->conns.size(); ++i) {
            Conn* c = s->conns[i];
            bool alive = true;
            if (i < polled) {
                short ev = fds[first + i].revents;
                if (pending_output(c)) {
                    if (ev != 0) {
                        alive = flush_output(c);
                        // Its reply is out: serve what it had sent meanwhile.
                        if (alive && !pending_output(c)) alive = serve_buffered(s, c);
                    }
                } else if (ev != 0) {
                    alive = read_connection(s, c);
                }
            }
            if (alive) {
                // A reply left unsent too long, or nothing heard too long.
                if (pending_output(c)) {
                    alive = now - c->out_since < send_limit;
                } else if (idle_check) {
                    alive = now - c->last_active < idle_limit;
                }
            }
            if (alive) {
                keep.push_back(c);
            } else {
                close_conn(s, c);
            }
        }
        s->conns.swap(keep);
        if (s->conns.size() < s->max_conns) s->at_limit_logged = false;
        if (listening && fds[1].revents != 0) accept_all(s);
    }
}

}  // namespace

RpcService* rpc_service_open(const RpcServiceOptions& opts, RpcDispatch dispatch, void* ctx, char* err,
                             size_t errlen) {
    if (err != nullptr && errlen > 0) err[0] = '\0';
    if (dispatch == nullptr || opts.version_min > opts.version_max) {
        if (err) std::snprintf(err, errlen, "bad service options");
        return nullptr;
    }
    auto* s = new (std::nothrow) RpcService;
    if (s == nullptr) return nullptr;
    s->opts = opts;
    s->dispatch = dispatch;
    s->ctx = ctx;
    s->max_request = opts.max_request > 0 ? std::min<size_t>(opts.max_request, UINT32_MAX) : kRpcDefaultMaxRequest;
    if (opts.max_connections > 0) {
        s->max_conns = size_t(opts.max_connections);
    } else {
        // Room for the files and sockets the rest of the process needs.
        rlimit rl{};
        rlim_t files = getrlimit(RLIMIT_NOFILE, &rl) == 0 ? rl.rlim_cur : 1024;
        if (files == RLIM_INFINITY || files > (rlim_t(1) << 20)) files = rlim_t(1) << 20;
        rlim_t spare = std::max<rlim_t>(32, files / 4);
        s->max_conns = files > spare ? size_t(files - spare) : 1;
    }
    int p[2];
    if (::pipe2(p, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (err) std::snprintf(err, errlen, "pipe: %s", std::strerror(errno));
        delete s;
        return nullptr;
    }
    s->wake_rd = p[0];
    s->wake_wr = p[1];
    if (!bind_listener(s, err, errlen) || !register_service(s, err, errlen)) {
        if (s->listen_fd >= 0) ::close(s->listen_fd);
        ::close(s->wake_rd);
        ::close(s->wake_wr);
        delete s;
        return nullptr;
    }
    return s;
}

uint16_t rpc_service_port(const RpcService* s) { return s != nullptr ? s->port : 0; }
uint32_t rpc_service_program(const RpcService* s) { return s != nullptr ? s->program : 0; }
int rpc_service_connections(const RpcService* s) {
    return s != nullptr ? s->connections.load(std::memory_order_relaxed) : 0;
}
int rpc_service_max_connections(const RpcService* s) {
    return s != nullptr ? int(std::min<size_t>(s->max_conns, INT32_MAX)) : 0;
}

bool rpc_service_start(RpcService* s) {
    if (s == nullptr || s->thread.joinable()) return false;
    s->stopping.store(false, std::memory_order_release);
    try {
        s->thread = std::thread([s] {
            // This thread is ours: SIGPIPE stays blocked in it for good.
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &set, nullptr);
            serve_loop(s);
        });
    } catch (...) {
        return false;
    }
    return true;
}

void rpc_service_run(RpcService* s) {
    if (s == nullptr) return;
    serve_loop(s);
}

void rpc_service_stop(RpcService* s) {
    if (s == nullptr) return;
    s->stopping.store(true, std::memory_order_release);
    char c = 1;
    ssize_t w = ::write(s->wake_wr, &c, 1);
    (void)w;
    if (s->thread.joinable() && s->thread.get_id() != std::this_thread::get_id()) s->thread.join();
}

void rpc_service_close(RpcService* s) {
    if (s == nullptr) return;
    // Not from the service's own dispatch: its loop still uses the service.
    if (s->thread.joinable() && s->thread.get_id() == std::this_thread::get_id()) return;
    rpc_service_stop(s);
    for (Conn* c : s->conns) close_conn(s, c);
    s->conns.clear();
    if (s->registered) unset_versions(s->program, s->opts.version_min, s->opts.version_max);
    ::close(s->listen_fd);
    ::close(s->wake_rd);
    ::close(s->wake_wr);
    delete s;
}

}  // namespace vq34
