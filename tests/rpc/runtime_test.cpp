// The runtime layer against real velquor34d processes (and rpcbind).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <rpc/pmap_clnt.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "proto/procedures.h"
#include "raw_io.h"
#include "rpc/runtime.h"
#include "proto/wire.h"
#include "server_process.h"
#include "proto/handshake.h"

using namespace vq34;
using vq34test::PortmapperGuard;
using vq34test::read_full;
using vq34test::ServerProcess;
using Clock = std::chrono::steady_clock;

namespace {

// Casts the typed argument and result coders to RpcCoder for rpc_call, so each coder is checked
// against its object's type at compile time. The time-out defaults to 5 s.
template <class A, class R>
int call(RpcClient* c, uint32_t proc, bool_t (*xa)(XDR*, A*), A* a, bool_t (*xr)(XDR*, R*), R* r,
         RpcTimeout t = {5, 0}) {
    return rpc_call(c, proc, reinterpret_cast<RpcCoder>(xa), a, reinterpret_cast<RpcCoder>(xr), r, t);
}

// Sends GetDAServerVersion with default LeadArgs and returns rpc_call's status. The version is
// stored as -1 whenever the decoded result carries no version.
int server_version(RpcClient* c, int32_t* version, RpcTimeout t = {5, 0}) {
    LeadArgs a;
    ServerVersionResult r;
    int st = call(c, kProc_GetDAServerVersion, xdr_LeadArgs, &a, xdr_ServerVersionResult, &r, t);
    *version = r.version.present ? r.version.value : -1;
    return st;
}

// Elapsed steady-clock time in fractional milliseconds, used for the time-out bounds below.
double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// A request of `n` doubles (to fill the socket buffers of a server that does
// not read).
struct Bulk {
    std::vector<double> v;
};
// Encodes only the doubles, 8 bytes each, so n = 1024 * 1024 gives an 8 MiB argument.
bool_t xdr_bulk(XDR* x, Bulk* b) { return xdr_doubles(x, b->v.data(), u_int(b->v.size())); }
// Result coder that reads nothing; the bulk calls are only checked for their failure status.
bool_t xdr_none(XDR*, void*) { return TRUE; }

// Sends `n` copies of 1.25 as the argument of GetDAServerVersion under the given time-out. The
// result is never looked at.
int bulk_call(RpcClient* c, size_t n, RpcTimeout t) {
    Bulk b;
    b.v.assign(n, 1.25);
    int dummy = 0;
    return rpc_call(c, kProc_GetDAServerVersion, reinterpret_cast<RpcCoder>(&xdr_bulk), &b,
                    reinterpret_cast<RpcCoder>(&xdr_none), &dummy, t);
}

// Decodes the version reply (1, version) as a counted list of one long and
// then wants one more word, which is not there: allocates, then fails.
struct Greedy {
    Counted<int32_t> list;
    int32_t extra = 0;
};
// The counted list (at most 10 entries) is decoded and allocated first, then the extra word fails.
// On XDR_FREE only the list is touched, so a free pass after the failure releases just what was
// allocated.
bool_t xdr_greedy(XDR* x, Greedy* g) {
    return xdr_counted_longs(x, &g->list, 10) && (x->x_op == XDR_FREE || xdr_int32_t(x, &g->extra));
}

// Counts SIGPIPE deliveries from the handler below; atomic because it is written from a signal
// handler.
std::atomic<int> g_sigpipes{0};
extern "C" void count_sigpipe(int) { g_sigpipes.fetch_add(1); }

}  // namespace

// Runs four different calls on one version-5 handle, then checks that the server's record file
// holds one line per call in order. The first field of each line is the procedure number.
TEST(RuntimeIntegration, HandshakeCallsAndRecordFile) {
    ServerProcess srv;
    // With protocol version 9 the server's version reply reads 9 instead of the 12 seen when no
    // option is given.
    ASSERT_TRUE(srv.start_recording({"--protocol-version", "9"}));
    RpcClient* c = rpc_client_create("127.0.0.1", srv.port, kDatabaseProgram, 5, {5, 0});
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(rpc_client_program(c), kDatabaseProgram);
    EXPECT_EQ(rpc_client_version(c), 5u);

    int32_t version = 0;
    EXPECT_EQ(server_version(c, &version), 0);
    EXPECT_EQ(version, 9);

    InitDaArgs ia;
    ia.group = 10014;
    ia.start_param = 300;
    InitDaResult ir;
    ASSERT_EQ(call(c, kProc_init_da, xdr_InitDaArgs, &ia, xdr_InitDaResult, &ir), 0);
    EXPECT_EQ(ir.status, 1);
    EXPECT_EQ(ir.pid.value, srv.pid());

    RoundTripArgs ra;
    RoundTripResult rr;
    ASSERT_EQ(call(c, kProc_GetNetWorkRoundTripTime, xdr_RoundTripArgs, &ra, xdr_RoundTripResult, &rr), 0);
    EXPECT_EQ(rr.status, 0);
    EXPECT_TRUE(rr.tick.present);
    EXPECT_LT(rr.elapsed_ms, 2000u);

    ErrmessArgs ea;
    // An error block with code -2; r_errmess answers with the message text checked below.
    ea.eb.set(ERRBLOCK{-2, 0, 0});
    ErrmessResult er;
    ASSERT_EQ(call(c, kProc_r_errmess, xdr_ErrmessArgs, &ea, xdr_ErrmessResult, &er), 0);
    ASSERT_TRUE(er.length.present);
    EXPECT_EQ(std::string(er.text, size_t(er.length.value)),
              "Client machine not authorized to access database server.");

    int32_t st = 0, err = 0;
    // After successful calls the last error is still reported (return 1) with status 0.
    ASSERT_EQ(rpc_client_last_error(c, &st, &err), 1);
    EXPECT_EQ(st, 0);
    rpc_client_destroy(c);

    auto lines = srv.record_lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], (std::vector<std::string>{"303", "5", "GetDAServerVersion"}));
    EXPECT_EQ(lines[1], (std::vector<std::string>{"1", "5", "init_da", "group=10014", "start=300"}));
    // Only the procedure number of the round-trip line is checked.
    EXPECT_EQ(lines[2][0], "295");
    EXPECT_EQ(lines[3], (std::vector<std::string>{"158", "5", "r_errmess", "eb_present=1", "code=-2", "arg1=0",
                                                  "arg2=0"}));
}

// The Greedy coder fails after allocating. The call must report kRpcCantDecode, leave the list
// pointer null, and still allow a normal call on the same connection afterwards.
TEST(RuntimeIntegration, UndecodableReplyIsFreedAndReported) {
    ServerProcess srv;
    ASSERT_TRUE(srv.start());
    RpcClient* c = rpc_client_create("127.0.0.1", srv.port, kDatabaseProgram, 5, {5, 0});
    ASSERT_NE(c, nullptr);
    LeadArgs a;
    Greedy g;
    EXPECT_EQ(call(c, kProc_GetDAServerVersion, xdr_LeadArgs, &a, xdr_greedy, &g), kRpcCantDecode);
    // Null here means the runtime ran the coder's free pass after the decode failed.
    EXPECT_EQ(g.list.ptr, nullptr);  // what the failed decode allocated is gone
    int32_t version = 0;
    EXPECT_EQ(server_version(c, &version), 0);  // the connection goes on
    EXPECT_EQ(version, 12);
    rpc_client_destroy(c);
}

TEST(RuntimeIntegration, RefusedAndUnknownProceduresGiveStatus10AndKeepTheConnection) {
    ServerProcess srv;
    // Refuses procedure 303 (GetDAServerVersion, as the record lines above show) and serves
    // versions 1 to 5 only, so the version-6 handle below is mismatched.
    ASSERT_TRUE(srv.start({"--refuse", "303", "--versions", "1-5"}));
    RpcClient* c = rpc_client_create("127.0.0.1", srv.port, kDatabaseProgram, 5, {5, 0});
    ASSERT_NE(c, nullptr);
    int32_t version = 0;
    EXPECT_EQ(server_version(c, &version), kRpcProcUnavail);
    LeadArgs a;
    StatusResult r;
    EXPECT_EQ(call(c, kProc_r_ksimwrit, xdr_LeadArgs, &a, xdr_StatusResult, &r), kRpcProcUnavail);  // not served
    char text[200];
    // The error text starts with the caller's label followed by ": ".
    EXPECT_NE(std::string(rpc_client_error_text(c, "GetDAServerVersion_V1", text, sizeof text))
                  .find("GetDAServerVersion_V1: "),
              std::string::npos);
    // Still usable.
    EXPECT_EQ(call(c, kProc_r_inisetc, xdr_LeadArgs, &a, xdr_StatusResult, &r), 0);
    EXPECT_EQ(r.status, 1);
    rpc_client_destroy(c);

    // A version the server does not serve.
    RpcClient* v6 = rpc_client_create("127.0.0.1", srv.port, kDatabaseProgram, 6, {5, 0});
    ASSERT_NE(v6, nullptr);
    EXPECT_EQ(call(v6, kProc_r_inisetc, xdr_LeadArgs, &a, xdr_StatusResult, &r), kRpcProgVersMismatch);
    rpc_client_destroy(v6);
}

TEST(RuntimeIntegration, StalledProcedureTimesOutWithinTheTimeout) {
    ServerProcess srv;
    // Stalls GetDAServerVersion for 3000 ms. The call's own 300 ms time-out must end it within 250
    // to 1500 ms.
    ASSERT_TRUE(srv.start({"--stall", "303:3000"}));
    RpcClient* c = rpc_client_create("127.0.0.1", srv.port, kDatabaseProgram, 5, {5, 0});
    ASSERT_NE(c, nullptr);
    int32_t version = 0;
    auto t0 = Clock::now();
    EXPECT_EQ(server_version(c, &version, {0, 300000}), kRpcTimedOut);
    double ms = ms_since(t0);
    EXPECT_GE(ms, 250.0);
    EXPECT_LT(ms, 1500.0);

    rpc_client_destroy(c);

    // The handle's own time-out governs later calls.
    c = rpc_client_create("127.0.0.1", srv.port, kDatabaseProgram, 5, {5, 0});
    ASSERT_NE(c, nullptr);
    // The handle is set to 200 ms. The call below then passes 60 s, yet must time out in under 3
    // s, far below the 60 s passed.
    ASSERT_TRUE(rpc_client_set_timeout(c, {0, 200000}));
    RpcTimeout got{};
    ASSERT_TRUE(rpc_client_get_timeout(c, &got));
    EXPECT_EQ(got.usec, 200000);
    t0 = Clock::now();
    EXPECT_EQ(server_version(c, &version, {60, 0}), kRpcTimedOut);
    EXPECT_LT(ms_since(t0), 3000.0);
    rpc_client_destroy(c);
}

TEST(RuntimeIntegration, SendingToAStoppedServerIsBoundedByTheTimeout) {
    ServerProcess srv;
    ASSERT_TRUE(srv.start());
    RpcClient* c = rpc_client_create("127.0.0.1", srv.port, kDatabaseProgram, 5, {5, 0});
    ASSERT_NE(c, nullptr);
    // The paused server stops reading, so the socket buffers fill and the client's writes block.
    srv.pause();
    auto t0 = Clock::now();
    // 8 MiB: well above what the loopback socket buffers take. Without a
    // deadline over the whole call every blocked write would wait its own
    // time-out (several seconds in all).
    int st = bulk_call(c, 1024 * 1024, {1, 0});
    double ms = ms_since(t0);
    srv.resume();
    EXPECT_EQ(st, kRpcTimedOut);
    // The 1 s call time-out bounds the whole send, with about 0.9 s of slack above it.
    EXPECT_GE(ms, 950.0);
    EXPECT_LT(ms, 1900.0);
    // The stream is out of step now: the handle refuses further calls at once.
    int32_t version = 0;
    // kRpcCantSend comes back immediately, without a write being tried on the desynchronised
    // stream.
    EXPECT_EQ(server_version(c, &version), kRpcCantSend);
    rpc_client_destroy(c);
}

TEST(RuntimeIntegration, KilledServerFailsWithoutSigpipe) {
    // A counting handler replaces SIGPIPE's default action, which would end the test process; the
    // old action is restored at the end.
    struct sigaction sa {}, old {};
    sa.sa_handler = count_sigpipe;
    sigemptyset(&sa.sa_mask);
    ASSERT_EQ(sigaction(SIGPIPE, &sa, &old), 0);
    g_sigpipes = 0;

    ServerProcess srv;
    ASSERT_TRUE(srv.start());
    RpcClient* c = rpc_client_create("127.0.0.1", srv.port, kDatabaseProgram, 5, {5, 0});
    ASSERT_NE(c, nullptr);
    int32_t version = 0;
    ASSERT_EQ(server_version(c, &version), 0);
    // Killed after one good call, so the handle holds an open connection to a dead peer.
    srv.kill_now();
    // A large request makes later writes hit the reset connection (EPIPE).
    int st = bulk_call(c, 1024 * 1024, {2, 0});
    // Which status appears depends on whether the failure is first seen while writing or while
    // reading the reply.
    EXPECT_TRUE(st == kRpcCantSend || st == kRpcCantRecv) << st;
    int32_t status = 0, err = 0;
    rpc_client_last_error(c, &status, &err);
    EXPECT_EQ(status, st);
    // After a failed call the handle refuses further calls.
    EXPECT_EQ(server_version(c, &version), kRpcCantSend);
    rpc_client_destroy(c);

    // SIGPIPE must be neither pending, nor delivered to the handler, nor left blocked in the
    // thread's mask. The runtime keeps writes to a reset connection from raising it.
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
    EXPECT_EQ(g_sigpipes.load(), 0);
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    EXPECT_FALSE(sigismember(&mask, SIGPIPE));  // the thread's mask is as it was
    sigaction(SIGPIPE, &old, nullptr);
}

TEST(RuntimeIntegration, CreationFailuresAreReported) {
    // A port where nothing listens.
    ServerProcess srv;
    ASSERT_TRUE(srv.start());
    uint16_t port = srv.port;
    // Stopping the server frees its port, so connecting to it is refused with ECONNREFUSED.
    srv.stop();
    EXPECT_EQ(rpc_client_create("127.0.0.1", port, kDatabaseProgram, 5, {2, 0}), nullptr);
    int32_t err = 0;
    EXPECT_EQ(rpc_create_last_status(&err), kRpcSystemError);
    EXPECT_EQ(err, ECONNREFUSED);
    char text[200];
    // rfind with position 0 returns 0 only when the text starts with "DA: ".
    EXPECT_EQ(std::string(rpc_create_error_text("DA", text, sizeof text)).rfind("DA: ", 0), 0u);
    // An unknown host.
    EXPECT_EQ(rpc_client_create("no-such-host.invalid", 1000, kDatabaseProgram, 5, {2, 0}), nullptr);
    EXPECT_EQ(rpc_create_last_status(nullptr), kRpcUnknownHost);
    // A null host also yields a null handle.
    EXPECT_EQ(rpc_client_create(nullptr, 1000, kDatabaseProgram, 5, {2, 0}), nullptr);
    // A null client.
    LeadArgs a;
    StatusResult r;
    // A null client gives kRpcFailed.
    EXPECT_EQ(call(static_cast<RpcClient*>(nullptr), kProc_r_inisetc, xdr_LeadArgs, &a, xdr_StatusResult, &r),
              kRpcFailed);
}

TEST(RuntimeIntegration, PortMappedServer) {
    PortmapperGuard pm;
    if (!pm.ensure()) GTEST_SKIP() << "no port mapper available";
    ServerProcess srv;
    ASSERT_TRUE(srv.start({"--portmap", "--versions", "1-5"}));
    // Port 0 makes the client look up the program's port through the port mapper.
    RpcClient* c = rpc_client_create("127.0.0.1", 0, kDatabaseProgram, 5, {5, 0});
    ASSERT_NE(c, nullptr);
    int32_t version = 0;
    EXPECT_EQ(server_version(c, &version), 0);
    EXPECT_EQ(version, 12);
    rpc_client_destroy(c);
    // Stopping it releases its registration.
    EXPECT_EQ(srv.stop(), 0);
    // Once stopped, the lookup finds no registration and reports kRpcProgNotRegistered.
    EXPECT_EQ(rpc_client_create("127.0.0.1", 0, kDatabaseProgram, 5, {5, 0}), nullptr);
    EXPECT_EQ(rpc_create_last_status(nullptr), kRpcProgNotRegistered);
}

namespace {
// An in-process service: procedure 1 doubles a long, 2 stops the loop.
void echo_dispatch(svc_req* rq, SVCXPRT* xprt, void* ctx) {
    // ctx is the test's atomic counter. It is bumped before the procedure check, so refused
    // procedures are counted too.
    auto* served = static_cast<std::atomic<int>*>(ctx);
    served->fetch_add(1);
    if (rq->rq_proc != 1) {
        svcerr_noproc(xprt);
        return;
    }
    int32_t v = 0;
    if (!svc_getargs(xprt, reinterpret_cast<xdrproc_t>(xdr_int32_t), reinterpret_cast<caddr_t>(&v))) {
        svcerr_decode(xprt);
        return;
    }
    // For example, input 21 gives 42, as the port-mapper test below expects.
    int32_t out = v * 2;
    svc_sendreply(xprt, reinterpret_cast<xdrproc_t>(xdr_int32_t), reinterpret_cast<caddr_t>(&out));
}
}  // namespace

// Four client threads each make 20 echo calls plus one call of unknown procedure 9, all to one
// service thread. That gives 4 * 21 = 84 successes and 84 dispatches.
TEST(RuntimeIntegration, ServiceOnItsOwnThreadServesManyClients) {
    std::atomic<int> served{0};
    RpcServiceOptions o;
    // A fixed program number, so no port mapper is involved.
    o.program = 0x20000099;
    o.loopback_only = true;
    RpcService* s = rpc_service_open(o, echo_dispatch, &served);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(rpc_service_start(s));
    std::vector<std::thread> ts;
    std::atomic<int> ok{0};
    for (int t = 0; t < 4; ++t) {
        ts.emplace_back([&, t] {
            RpcClient* c = rpc_client_create("127.0.0.1", rpc_service_port(s), o.program, 1, {5, 0});
            if (c == nullptr) return;
            for (int i = 0; i < 20; ++i) {
                int32_t in = t * 100 + i, out = 0;
                if (call(c, 1, xdr_int32_t, &in, xdr_int32_t, &out) == 0 && out == in * 2) ok.fetch_add(1);
            }
            int32_t in = 0, out = 0;
            if (call(c, 9, xdr_int32_t, &in, xdr_int32_t, &out) == kRpcProcUnavail) ok.fetch_add(1);
            rpc_client_destroy(c);
        });
    }
    for (auto& t : ts) t.join();
    EXPECT_EQ(ok.load(), 4 * 21);
    EXPECT_EQ(served.load(), 4 * 21);
    // Wrong program on the same port.
    RpcClient* wrong = rpc_client_create("127.0.0.1", rpc_service_port(s), o.program + 1, 1, {5, 0});
    ASSERT_NE(wrong, nullptr);
    int32_t in = 1, out = 0;
    EXPECT_EQ(call(wrong, 1, xdr_int32_t, &in, xdr_int32_t, &out), kRpcProgUnavail);
    rpc_client_destroy(wrong);
    rpc_service_close(s);
}

TEST(RuntimeIntegration, TransientProgramNumberIsClaimedAndReleased) {
    PortmapperGuard pm;
    if (!pm.ensure()) GTEST_SKIP() << "no port mapper available";
    std::atomic<int> served{0};
    RpcServiceOptions o;
    o.transient = true;
    RpcService* a = rpc_service_open(o, echo_dispatch, &served);
    ASSERT_NE(a, nullptr);
    RpcService* b = rpc_service_open(o, echo_dispatch, &served);  // same pid: the next free number
    ASSERT_NE(b, nullptr);
    uint32_t pa = rpc_service_program(a), pb = rpc_service_program(b);
    // The transient program numbers, 0x40000000 to 0x5FFFFFFF, are the range ONC RPC sets aside
    // for them.
    EXPECT_GE(pa, 0x40000000u);
    EXPECT_LE(pa, 0x5FFFFFFFu);
    EXPECT_NE(pa, pb);
    ASSERT_TRUE(rpc_service_start(a));
    // Only `a` is started; `b` stays registered without serving.
    RpcClient* c = rpc_client_create("127.0.0.1", 0, pa, 1, {5, 0});  // found through the port mapper
    ASSERT_NE(c, nullptr);
    int32_t in = 21, out = 0;
    EXPECT_EQ(call(c, 1, xdr_int32_t, &in, xdr_int32_t, &out), 0);
    EXPECT_EQ(out, 42);
    rpc_client_destroy(c);
    rpc_service_close(a);
    rpc_service_close(b);
    // After close, `pa` is no longer registered with the port mapper.
    EXPECT_EQ(rpc_client_create("127.0.0.1", 0, pa, 1, {5, 0}), nullptr);
    EXPECT_EQ(rpc_create_last_status(nullptr), kRpcProgNotRegistered);
}

// A peer that sends half a request and falls silent (and one that never reads
// its replies) holds up only itself: other clients are answered at once.
TEST(RuntimeIntegration, HalfSentRequestDoesNotHoldUpOtherClients) {
    std::atomic<int> served{0};
    RpcServiceOptions o;
    o.program = 0x2000009a;
    o.loopback_only = true;
    RpcService* s = rpc_service_open(o, echo_dispatch, &served);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(rpc_service_start(s));

    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(rpc_service_port(s));
    // EXPECT rather than ASSERT because the lambda returns the descriptor. A positive `rcvbuf`
    // shrinks the socket's receive buffer.
    auto raw_connect = [&](int rcvbuf = 0) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_GE(fd, 0);
        if (rcvbuf > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        return fd;
    };
    // A record mark announcing 44 bytes, then 10 of them (twice over: a
    // partial fragment, and a whole fragment of a record that never ends).
    int half = raw_connect();
    // A 4-byte record mark plus 10 body bytes, 14 in all, which leaves 34 of the 44 announced
    // bytes outstanding.
    unsigned char part[14] = {0x80, 0, 0, 44, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(::send(half, part, sizeof part, MSG_NOSIGNAL), ssize_t(sizeof part));
    int unfinished = raw_connect();
    // The mark's top bit is clear, so this 4-byte fragment is not the last and the record stays
    // open.
    unsigned char frag[8] = {0x00, 0, 0, 4, 0, 0, 0, 7};
    ASSERT_EQ(::send(unfinished, frag, sizeof frag, MSG_NOSIGNAL), ssize_t(sizeof frag));

    // A peer that floods requests and never reads the replies.
    int deaf = raw_connect(4096);
    std::vector<unsigned char> flood;
    for (int i = 0; i < 200000; ++i) {
        // Each request is 12 words, 48 bytes: a last-fragment mark for 44 bytes, then a call of
        // procedure 1 with xid i and argument 3. 200000 of them make 9.6 MB.
        const uint32_t words[12] = {0x80000000u | 44, uint32_t(i), 0, 2, o.program, 1, 1, 0, 0, 0, 0, 3};
        for (uint32_t w : words) {
            uint32_t be = htonl(w);
            flood.insert(flood.end(), reinterpret_cast<unsigned char*>(&be), reinterpret_cast<unsigned char*>(&be) + 4);
        }
    }
    // With a 200 ms send time-out, the flood stops once the service stops taking bytes instead of
    // blocking the test.
    timeval tv{0, 200000};
    setsockopt(deaf, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    size_t off = 0;
    for (ssize_t n; off < flood.size() && (n = ::send(deaf, flood.data() + off, flood.size() - off, MSG_NOSIGNAL)) > 0;) {
        off += size_t(n);
    }

    RpcClient* c = rpc_client_create("127.0.0.1", rpc_service_port(s), o.program, 1, {5, 0});
    ASSERT_NE(c, nullptr);
    auto t0 = Clock::now();
    for (int i = 0; i < 50; ++i) {
        int32_t in = i, out = 0;
        ASSERT_EQ(call(c, 1, xdr_int32_t, &in, xdr_int32_t, &out, {2, 0}), 0) << "call " << i;
        EXPECT_EQ(out, 2 * i);
    }
    EXPECT_LT(ms_since(t0), 3000.0);
    // Four connections: the half-sent one, the unfinished one, the deaf one and `c`.
    EXPECT_EQ(rpc_service_connections(s), 4);

    // The half-sent request is served once its remaining bytes arrive.
    const unsigned char rest[30] = {0, 2, 0x20, 0, 0, 0x9a, 0, 0, 0, 1, 0, 0, 0, 1,
                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // 30 + 4 = 34 bytes complete the 44-byte record, 10 of which were sent earlier.
    ASSERT_EQ(::send(half, rest, sizeof rest, MSG_NOSIGNAL), ssize_t(sizeof rest));
    const unsigned char arg[4] = {0, 0, 0, 21};
    ASSERT_EQ(::send(half, arg, sizeof arg, MSG_NOSIGNAL), ssize_t(sizeof arg));
    timeval rtv{5, 0};
    setsockopt(half, SOL_SOCKET, SO_RCVTIMEO, &rtv, sizeof rtv);
    // A 4-byte record mark followed by the 28-byte reply record.
    unsigned char reply[32];
    size_t got = 0;
    for (ssize_t n; got < sizeof reply && (n = ::recv(half, reply + got, sizeof reply - got, 0)) > 0;) got += size_t(n);
    ASSERT_EQ(got, sizeof reply);
    uint32_t words[8];
    std::memcpy(words, reply, sizeof reply);
    EXPECT_EQ(ntohl(words[0]), 0x80000000u | 28);  // one record of 28 bytes
    EXPECT_EQ(ntohl(words[1]), 1u);                // the xid sent
    EXPECT_EQ(ntohl(words[7]), 42u);               // 21 doubled

    rpc_client_destroy(c);
    ::close(half);
    ::close(unfinished);
    ::close(deaf);
    rpc_service_close(s);
}

// ---- large replies: sent in fragments while they are encoded, decoded while they arrive ----

namespace {

// Procedure numbers served by series_dispatch; procedure 1 is not among them.
constexpr uint32_t kProcSeries = 2;  // n -> n doubles, n longs, an end mark
constexpr uint32_t kProcRefused = 3; // n -> n doubles, then a coder that refuses
constexpr int32_t kEndMark = 0x0abcdef1;

// For n = 4 and i = 2 this gives 1.0 + 4 = 5.0. series_long flips fixed bits, so index 0 gives
// 0x5a5a5a5a.
double series_double(int32_t n, int32_t i) { return i * 0.5 + n; }
int32_t series_long(int32_t i) { return i ^ 0x5a5a5a5a; }

struct Series {
    int32_t n = 0;
    std::vector<double> d;
    std::vector<int32_t> l;
    int32_t end = 0;
    bool refuse = false;
};
// The vectors own their storage, so the free pass has nothing to do. n is bounded by 8 << 20 =
// 8388608. Decoding sizes both vectors first. With `refuse` set, encoding stops after the doubles,
// once part of the reply may already have been sent. On the wire, n values take 4 + 12n + 4 bytes.
bool_t xdr_series(XDR* x, Series* s) {
    if (x->x_op == XDR_FREE) return TRUE;
    if (!xdr_int32_t(x, &s->n) || s->n < 0 || s->n > (8 << 20)) return FALSE;
    if (x->x_op == XDR_DECODE) {
        s->d.resize(size_t(s->n));
        s->l.resize(size_t(s->n));
    }
    if (!xdr_doubles(x, s->d.data(), u_int(s->n))) return FALSE;
    if (s->refuse) return FALSE;
    return xdr_longs(x, s->l.data(), u_int(s->n)) && xdr_int32_t(x, &s->end);
}

// Builds the series for argument n. If the reply cannot be sent it answers with a system error,
// which the client sees as kRpcSystemError when nothing of the reply has left yet.
void series_dispatch(svc_req* rq, SVCXPRT* xprt, void*) {
    int32_t n = 0;
    if (!svc_getargs(xprt, reinterpret_cast<xdrproc_t>(xdr_int32_t), reinterpret_cast<caddr_t>(&n))) {
        svcerr_decode(xprt);
        return;
    }
    Series s;
    s.n = n;
    s.refuse = rq->rq_proc == kProcRefused;
    for (int32_t i = 0; i < n; ++i) {
        s.d.push_back(series_double(n, i));
        s.l.push_back(series_long(i));
    }
    s.end = kEndMark;
    if (!svc_sendreply(xprt, reinterpret_cast<xdrproc_t>(xdr_series), reinterpret_cast<caddr_t>(&s)))
        svcerr_systemerr(xprt);
}

// Every value of a series in place (the first wrong one reported).
::testing::AssertionResult series_ok(const Series& s, int32_t n) {
    // Checks the count, then each value in index order, then the end mark.
    if (s.n != n || s.d.size() != size_t(n) || s.l.size() != size_t(n)) return ::testing::AssertionFailure() << "count";
    for (int32_t i = 0; i < n; ++i) {
        if (s.d[size_t(i)] != series_double(n, i) || s.l[size_t(i)] != series_long(i))
            return ::testing::AssertionFailure() << "value " << i;
    }
    if (s.end != kEndMark) return ::testing::AssertionFailure() << "end mark";
    return ::testing::AssertionSuccess();
}

// Opens and starts the series service on loopback. On failure `s` stays null, which each test
// checks. The destructor closes it.
struct SeriesService {
    RpcServiceOptions o;
    RpcService* s = nullptr;
    SeriesService() {
        o.program = 0x2000009a;
        o.loopback_only = true;
        s = rpc_service_open(o, series_dispatch, nullptr);
        if (s != nullptr && !rpc_service_start(s)) {
            rpc_service_close(s);
            s = nullptr;
        }
    }
    ~SeriesService() {
        if (s != nullptr) rpc_service_close(s);
    }
};

}  // namespace

// Sizes from 0 to 1000000 alternate on one connection; n = 1000000 is about 12 MB of results. The
// 20 s time-out leaves room for the largest.
TEST(RuntimeIntegration, LargeRepliesArriveWholeThroughTheBulkPaths) {
    SeriesService svc;
    ASSERT_NE(svc.s, nullptr);
    RpcClient* c = rpc_client_create("127.0.0.1", rpc_service_port(svc.s), svc.o.program, 1, {20, 0});
    ASSERT_NE(c, nullptr);
    // Small and large in turn on one connection: each reply leaves the
    // stream in step for the next.
    for (int32_t n : {0, 1, 511, 1000000, 3, 65537, 300001}) {
        Series s;
        ASSERT_EQ(call(c, kProcSeries, xdr_int32_t, &n, xdr_series, &s, {20, 0}), kRpcSuccess) << n;
        EXPECT_TRUE(series_ok(s, n)) << n;
    }
    rpc_client_destroy(c);
}

// A reader that takes its time: the reply comes as a record of several
// fragments that together hold exactly the encoded results.
TEST(RuntimeIntegration, LargeReplyIsOneRecordOfFragmentsForASlowReader) {
    SeriesService svc;
    ASSERT_NE(svc.s, nullptr);
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(rpc_service_port(svc.s));
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // 400000 * 12 bytes of doubles and longs.
    const int32_t n = 400000;  // 4.8 MB of results
    // A one-fragment call record of 44 bytes with xid 77, procedure kProcSeries and argument n,
    // written word by word in network order below.
    const uint32_t call_words[] = {0x80000000u | 44, 77, 0, 2, svc.o.program, 1, kProcSeries, 0, 0, 0, 0, uint32_t(n)};
    char buf[sizeof call_words];
    for (size_t i = 0; i < std::size(call_words); ++i) {
        uint32_t w = htonl(call_words[i]);
        std::memcpy(buf + 4 * i, &w, 4);
    }
    ASSERT_EQ(::send(fd, buf, sizeof buf, MSG_NOSIGNAL), ssize_t(sizeof buf));
    // Nothing is read for 300 ms, so the service must hold back the rest of the reply until the
    // reader drains the socket.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the socket fills; the rest waits at the server
    std::string rec;
    int fragments = 0;
    for (bool last = false; !last;) {
        char m[4];
        ASSERT_TRUE(read_full(fd, m, 4));
        uint32_t mark;
        std::memcpy(&mark, m, 4);
        mark = ntohl(mark);
        last = (mark & 0x80000000u) != 0;
        size_t len = mark & 0x7fffffffu;
        // Each fragment must stay within 1 MiB, so the reply cannot arrive as one huge fragment.
        ASSERT_LE(len, size_t(1) << 20) << "fragment " << fragments;
        size_t at = rec.size();
        rec.resize(at + len);
        ASSERT_TRUE(read_full(fd, rec.data() + at, len));
        ++fragments;
    }
    ::close(fd);
    // 4.8 MB in fragments of at most 1 MiB needs at least five fragments.
    EXPECT_GT(fragments, 4);
    XDR x;
    xdrmem_create(&x, rec.data(), u_int(rec.size()), XDR_DECODE);
    rpc_msg reply;
    // Zeroed first, then given the results' location and coder, so xdr_replymsg decodes the
    // results straight into `s`.
    std::memset(&reply, 0, sizeof reply);
    Series s;
    reply.acpted_rply.ar_results.where = reinterpret_cast<caddr_t>(&s);
    reply.acpted_rply.ar_results.proc = reinterpret_cast<xdrproc_t>(xdr_series);
    ASSERT_TRUE(xdr_replymsg(&x, &reply));
    EXPECT_EQ(reply.rm_xid, 77u);
    EXPECT_EQ(xdr_getpos(&x), rec.size());  // nothing more, nothing less
    EXPECT_TRUE(series_ok(s, n));
}

// Results the coder refuses after a part of the reply has left: the
// connection ends at once (the client is not left waiting for the rest),
// and the service goes on serving.
TEST(RuntimeIntegration, ReplyRefusedPartWayEndsOnlyItsConnection) {
    // With n = 1000000 about 8 MB of doubles are encoded before the refusal, so part of the reply
    // has already left. The client must see a receive or decode failure well inside its 10 s
    // time-out.
    SeriesService svc;
    ASSERT_NE(svc.s, nullptr);
    RpcClient* c = rpc_client_create("127.0.0.1", rpc_service_port(svc.s), svc.o.program, 1, {10, 0});
    ASSERT_NE(c, nullptr);
    int32_t n = 1000000;
    Series s;
    const auto t0 = Clock::now();
    const int st = call(c, kProcRefused, xdr_int32_t, &n, xdr_series, &s, {10, 0});
    EXPECT_TRUE(st == kRpcCantRecv || st == kRpcCantDecode) << st;
    EXPECT_LT(ms_since(t0), 5000);
    rpc_client_destroy(c);
    // Refused before anything left: a system-error reply, the connection kept.
    c = rpc_client_create("127.0.0.1", rpc_service_port(svc.s), svc.o.program, 1, {10, 0});
    ASSERT_NE(c, nullptr);
    n = 10;
    // With n = 10 the refusal comes before anything is sent, so the client gets kRpcSystemError,
    // and the same connection then serves a 70000-element series.
    EXPECT_EQ(call(c, kProcRefused, xdr_int32_t, &n, xdr_series, &s, {10, 0}), kRpcSystemError);
    n = 70000;
    Series ok;
    EXPECT_EQ(call(c, kProcSeries, xdr_int32_t, &n, xdr_series, &ok, {10, 0}), kRpcSuccess);
    EXPECT_TRUE(series_ok(ok, n));
    rpc_client_destroy(c);
}
