// One ONC RPC call over a connection's own TCP socket (see client_call.h).
#include "rpc/client_call.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "rpc/runtime.h"

namespace vq34 {
namespace {

constexpr size_t kRecordMark = 4;
constexpr size_t kCallHeader = 40;          // xid .. verifier of an AUTH_NONE call
constexpr size_t kArgsOffset = kRecordMark + kCallHeader;
constexpr size_t kInitialOut = 8 * 1024;
constexpr size_t kRawSize = 64 * 1024;      // one receive usually takes a whole small reply
constexpr size_t kRawBulk = 256 * 1024;     // the receive area once large fragments arrive (kept)
constexpr size_t kKeepLimit = 1024 * 1024;  // larger request areas are given back after the call
constexpr uint32_t kLastFragment = 0x80000000u;
constexpr uint32_t kMaxFragment = 0x7fffffffu;

void put_word(char* p, uint32_t v) {
    v = htonl(v);
    std::memcpy(p, &v, 4);
}

uint32_t get_word(const char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return ntohl(v);
}

CallOutcome fail(int32_t status, int32_t syserr = 0, bool broken = false) {
    CallOutcome o;
    o.status = status;
    o.syserr = syserr;
    o.broken = broken;
    return o;
}

// Encodes the call (record mark, header, arguments) into s->out; the length
// of the record with its mark, or 0 when the arguments cannot be encoded.
size_t encode_call(CallStream* s, uint32_t xid, uint32_t proc, xdrproc_t xargs, const void* args) {
    if (s->out.cap < kInitialOut && !s->out.reserve(kInitialOut, 0)) return 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        char* p = s->out.data + kRecordMark;
        const uint32_t header[10] = {xid, uint32_t(CALL), RPC_MSG_VERSION, s->program, s->version, proc,
                                     AUTH_NONE, 0, AUTH_NONE, 0};
        for (uint32_t w : header) {
            put_word(p, w);
            p += 4;
        }
        size_t body = 0;
        if (xargs != nullptr) {
            XDR x;
            xdrmem_create(&x, s->out.data + kArgsOffset, u_int(std::min<size_t>(s->out.cap - kArgsOffset, UINT32_MAX)),
                          XDR_ENCODE);
            bool ok = (*xargs)(&x, const_cast<void*>(args)) != 0;
            if (ok) {
                body = xdr_getpos(&x);
            } else {
                // Out of room, or arguments the coder refuses: size them
                // exactly and try once more in a buffer that fits.
                if (attempt > 0) return 0;
                u_long need = xdr_sizeof(xargs, const_cast<void*>(args));
                if (need == 0 || kArgsOffset + need <= s->out.cap) return 0;
                if (kCallHeader + need > kMaxFragment) return 0;
                if (!s->out.reserve(kArgsOffset + need, 0)) return 0;
                continue;
            }
        }
        size_t len = kCallHeader + body;
        if (len > kMaxFragment) return 0;
        put_word(s->out.data, kLastFragment | uint32_t(len));
        return kRecordMark + len;
    }
    return 0;
}

// Sends the whole record; never raises SIGPIPE.
CallOutcome send_all(CallStream* s, size_t len) {
    const char* p = s->out.data;
    size_t sent = 0;
    while (sent < len) {
        ssize_t n = ::send(s->fd, p + sent, len - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Nothing or part of the request went out: either way the stream
        // cannot be trusted with another call.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return fail(kRpcTimedOut, 0, true);
        return fail(kRpcCantSend, n < 0 ? errno : EPIPE, true);
    }
    return CallOutcome{};
}

// Receives into `buf` (up to `len` bytes) unless the call's deadline has
// passed. >0 bytes read, else the failure.
ssize_t receive(CallStream* s, char* buf, size_t len, CallOutcome* why) {
    if (std::chrono::steady_clock::now() >= s->deadline) {
        // Fragments may keep arriving at once, so the socket's receive
        // time-out alone would never end the call.
        *why = fail(kRpcTimedOut, 0, true);
        return -1;
    }
    for (;;) {
        ssize_t n = ::recv(s->fd, buf, len, 0);
        if (n > 0) return n;
        if (n == 0) {
            *why = fail(kRpcCantRecv, ECONNRESET, true);  // the server closed the connection
            return -1;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // The receive time-out ran out; what was read so far stays
            // buffered, so the stream is still in step.
            *why = fail(kRpcTimedOut);
            return -1;
        }
        *why = fail(kRpcCantRecv, errno, true);
        return -1;
    }
}

// ---- the reply reader ---------------------------------------------------------------
// An XDR decode stream over the socket: the reply record is read fragment by
// fragment as it arrives and decoded on the way, so large results go
// straight into their destination while the rest is still being sent, and a
// reply is never gathered whole. Its first failure sticks: every later
// operation fails at once (no second wait on a dead or silent peer).
struct ReplyReader {
    CallStream* s = nullptr;
    CallOutcome failure;
    bool failed = false;
    bool started = false;     // a byte of the record was consumed: a failure leaves the stream out of step
    char pushed[4] = {};      // the xid, given back after the record was matched to the call
    u_int pushed_len = 0;
};

ReplyReader* reader_of(XDR* x) { return static_cast<ReplyReader*>(x->x_private); }

bool reader_fail(ReplyReader* r, CallOutcome why) {
    if (r->started) why.broken = true;
    r->failure = why;
    r->failed = true;
    return false;
}

// At least `want` (<= raw.cap) unread bytes in `raw`, receiving as needed.
bool reader_fill(ReplyReader* r, size_t want) {
    CallStream* s = r->s;
    size_t avail = s->raw_end - s->raw_start;
    if (avail >= want) return true;
    if (avail == 0) {
        s->raw_start = s->raw_end = 0;
    } else if (s->raw.cap - s->raw_start < want) {
        std::memmove(s->raw.data, s->raw.data + s->raw_start, avail);
        s->raw_start = 0;
        s->raw_end = avail;
    }
    while (s->raw_end - s->raw_start < want) {
        CallOutcome why;
        ssize_t n = receive(s, s->raw.data + s->raw_end, s->raw.cap - s->raw_end, &why);
        if (n < 0) return reader_fail(r, why);
        s->raw_end += size_t(n);
    }
    return true;
}

// Opens the record's next fragment. False at the record's end (nothing
// failed: a decode that reads past the end fails on its own) or on failure.
bool reader_next_fragment(ReplyReader* r) {
    CallStream* s = r->s;
    if (r->failed || s->last_frag) return false;
    if (!reader_fill(r, kRecordMark)) return false;
    uint32_t mark = get_word(s->raw.data + s->raw_start);
    s->raw_start += kRecordMark;
    r->started = true;
    s->last_frag = (mark & kLastFragment) != 0;
    s->frag_left = mark & kMaxFragment;
    if (s->rec_len > s->reply_cap || s->frag_left > s->reply_cap - s->rec_len) {
        return reader_fail(r, fail(kRpcCantDecode, 0, true));  // more than the call may receive
    }
    s->rec_len += s->frag_left;
    if (s->frag_left >= kRawBulk && s->raw.cap < kRawBulk) {
        // Bulk on its way: fewer, larger receives. Where memory is short the
        // smaller area does as well.
        if (s->raw_start > 0) {
            std::memmove(s->raw.data, s->raw.data + s->raw_start, s->raw_end - s->raw_start);
            s->raw_end -= s->raw_start;
            s->raw_start = 0;
        }
        (void)s->raw.reserve(kRawBulk, s->raw_end);
    }
    return true;
}

bool reader_begin(ReplyReader* r) {
    CallStream* s = r->s;
    s->last_frag = false;
    s->frag_left = 0;
    s->rec_len = 0;
    return reader_next_fragment(r);
}

bool_t reader_getbytes(XDR* x, char* addr, u_int len) {
    ReplyReader* r = reader_of(x);
    CallStream* s = r->s;
    if (r->failed) return FALSE;
    if (r->pushed_len > 0) {
        u_int take = std::min(len, r->pushed_len);
        std::memcpy(addr, r->pushed + (4 - r->pushed_len), take);
        r->pushed_len -= take;
        addr += take;
        len -= take;
    }
    while (len > 0) {
        if (s->frag_left == 0) {
            if (!reader_next_fragment(r)) return FALSE;
            continue;
        }
        if (s->raw_end == s->raw_start && !reader_fill(r, 1)) return FALSE;
        size_t take = std::min<size_t>({len, s->frag_left, s->raw_end - s->raw_start});
        std::memcpy(addr, s->raw.data + s->raw_start, take);
        s->raw_start += take;
        s->frag_left -= uint32_t(take);
        addr += take;
        len -= u_int(take);
    }
    return TRUE;
}

bool_t reader_getlong(XDR* x, long* lp) {
    char b[4];
    if (!reader_getbytes(x, b, 4)) return FALSE;
    *lp = long(get_word(b));  // as libtirpc's memory streams give it
    return TRUE;
}

// Whole runs inside one fragment come straight from the receive area (the
// bulk coders' fast path); a run across a fragment boundary takes the slow
// path.
int32_t* reader_inline(XDR* x, u_int len) {
    ReplyReader* r = reader_of(x);
    CallStream* s = r->s;
    if (r->failed || r->pushed_len > 0) return nullptr;
    while (s->frag_left == 0 && !s->last_frag)
        if (!reader_next_fragment(r)) return nullptr;
    if (len > s->frag_left || len > s->raw.cap || !reader_fill(r, len)) return nullptr;
    char* p = s->raw.data + s->raw_start;
    s->raw_start += len;
    s->frag_left -= len;
    return reinterpret_cast<int32_t*>(p);
}

u_int reader_getpos(XDR* x) {
    ReplyReader* r = reader_of(x);
    return u_int(r->s->rec_len - r->s->frag_left - r->pushed_len);
}

bool_t reader_putlong(XDR*, const long*) { return FALSE; }
bool_t reader_putbytes(XDR*, const char*, u_int) { return FALSE; }
bool_t reader_setpos(XDR*, u_int) { return FALSE; }
void reader_destroy(XDR*) {}
bool_t reader_control(XDR*, int, void*) { return FALSE; }

using XdrOps = std::remove_const_t<std::remove_pointer_t<decltype(XDR::x_ops)>>;
const XdrOps kReaderOps = {reader_getlong, reader_putlong,  reader_getbytes, reader_putbytes, reader_getpos,
                                   reader_setpos,  reader_inline,   reader_destroy,  reader_control};

void reader_xdr(XDR* x, ReplyReader* r) {
    std::memset(x, 0, sizeof *x);
    x->x_op = XDR_DECODE;
    x->x_ops = &kReaderOps;
    x->x_private = r;
}

// Reads and drops what is left of the record (a stale reply, or the part of
// a reply its decoder did not take), within the reply cap and the deadline.
bool reader_skip(ReplyReader* r) {
    CallStream* s = r->s;
    r->pushed_len = 0;
    for (;;) {
        if (r->failed) return false;
        while (s->frag_left > 0) {
            if (s->raw_end == s->raw_start && !reader_fill(r, 1)) return false;
            size_t take = std::min<size_t>(s->frag_left, s->raw_end - s->raw_start);
            s->raw_start += take;
            s->frag_left -= uint32_t(take);
        }
        if (s->last_frag) return true;
        if (!reader_next_fragment(r)) return false;
    }
}

// The results of an accepted reply are decoded after the header, with the
// caller's coder.
bool_t skip_results(XDR*, void*) { return TRUE; }

// Maps a decoded reply header to the call status.
int32_t reply_status(const rpc_msg& m) {
    if (m.rm_reply.rp_stat == MSG_ACCEPTED) {
        switch (m.acpted_rply.ar_stat) {
        case SUCCESS: return kRpcSuccess;
        case PROG_UNAVAIL: return kRpcProgUnavail;
        case PROG_MISMATCH: return kRpcProgVersMismatch;
        case PROC_UNAVAIL: return kRpcProcUnavail;
        case GARBAGE_ARGS: return kRpcCantDecodeArgs;
        case SYSTEM_ERR: return kRpcSystemError;
        }
        return kRpcFailed;
    }
    if (m.rm_reply.rp_stat == MSG_DENIED) {
        switch (m.rjcted_rply.rj_stat) {
        case RPC_MISMATCH: return kRpcVersMismatch;
        case AUTH_ERROR: return kRpcAuthError;
        }
    }
    return kRpcFailed;
}

}  // namespace

CallBuffer::~CallBuffer() { std::free(data); }

bool CallBuffer::reserve(size_t n, size_t keep, size_t limit) {
    if (n <= cap) return true;
    size_t want = std::max(n, std::min(cap + cap / 2, limit));
    if (keep > 0) {
        // Grown in place where the allocator can (large areas are remapped,
        // never held twice while copied).
        char* p = static_cast<char*>(std::realloc(data, want));
        if (p == nullptr && want > n) p = static_cast<char*>(std::realloc(data, want = n));
        if (p == nullptr) return false;
        data = p;
        cap = want;
        return true;
    }
    char* p = static_cast<char*>(std::malloc(want));
    if (p == nullptr && want > n) p = static_cast<char*>(std::malloc(want = n));
    if (p == nullptr) return false;
    std::free(data);
    data = p;
    cap = want;
    return true;
}

void CallBuffer::trim(size_t limit) {
    if (cap <= limit) return;
    std::free(data);
    data = nullptr;
    cap = 0;
}

void call_stream_init(CallStream* s, int fd, uint32_t program, uint32_t version) {
    s->fd = fd;
    s->program = program;
    s->version = version;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    s->reply_cap = kRpcDefaultReplyCap;
    s->next_xid = uint32_t(getpid()) ^ uint32_t(ts.tv_sec) ^ uint32_t(ts.tv_nsec) ^
                  uint32_t(reinterpret_cast<uintptr_t>(s) >> 4);
}

CallOutcome call_stream_call(CallStream* s, uint32_t proc, xdrproc_t xargs, const void* args, xdrproc_t xres,
                             void* res, bool send_only) {
    if (s->raw.cap < kRawSize && !s->raw.reserve(kRawSize, 0)) return fail(kRpcSystemError, ENOMEM);
    uint32_t xid = s->next_xid++;
    size_t len = encode_call(s, xid, proc, xargs, args);
    if (len == 0) {
        s->out.trim(kKeepLimit);
        return fail(kRpcCantEncode);
    }
    CallOutcome o = send_all(s, len);
    s->out.trim(kKeepLimit);
    if (o.status != kRpcSuccess) return o;
    if (send_only) return fail(kRpcTimedOut);

    for (;;) {
        ReplyReader r;
        r.s = s;
        if (!reader_begin(&r)) {
            o = r.failure;
            break;
        }
        XDR x;
        reader_xdr(&x, &r);
        // The xid first: a stale reply (or noise) is dropped whole.
        char head[4];
        if (!reader_getbytes(&x, head, 4)) {
            if (r.failed) {
                o = r.failure;
                break;
            }
            continue;  // a record too short to be a reply
        }
        if (get_word(head) != xid) {
            if (!reader_skip(&r)) {
                o = r.failure;
                break;
            }
            continue;
        }
        std::memcpy(r.pushed, head, 4);
        r.pushed_len = 4;

        rpc_msg reply;
        std::memset(&reply, 0, sizeof reply);
        reply.acpted_rply.ar_results.where = nullptr;
        reply.acpted_rply.ar_results.proc = reinterpret_cast<xdrproc_t>(&skip_results);
        if (!xdr_replymsg(&x, &reply)) {
            o = r.failed ? r.failure : fail(kRpcCantDecode);
        } else {
            o = CallOutcome{};
            o.status = reply_status(reply);
            if (o.status == kRpcSuccess && xres != nullptr && !(*xres)(&x, res)) {
                o = r.failed ? r.failure : fail(kRpcCantDecode);
            }
            if (reply.rm_reply.rp_stat == MSG_ACCEPTED && reply.acpted_rply.ar_verf.oa_base != nullptr) {
                xdr_free(reinterpret_cast<xdrproc_t>(xdr_opaque_auth),
                         reinterpret_cast<char*>(&reply.acpted_rply.ar_verf));
            }
        }
        // What the decoders left of the record goes, so that the stream stays
        // in step for the next call.
        if (!r.failed && !reader_skip(&r)) o = r.failure;
        break;
    }
    if (o.broken) {
        // The stream carries no further call: what it buffered goes now.
        s->raw_start = s->raw_end = 0;
        s->frag_left = 0;
    }
    return o;
}

}  // namespace vq34
