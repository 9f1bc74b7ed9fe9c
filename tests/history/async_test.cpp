// Asynchronous history reads against a real velquor34d: the connection's
// callback service, the request table (completion once, collection once,
// answers that overtake their request, cancel, expiry), the return-path
// test, the server's shutdown notice, a connection without the service, the
// callback port refusing foreign peers, and a server killed with requests
// outstanding.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "async_fixture.h"
#include "base/log.h"
#include "history/async.h"
#include "proto/history_async.h"
#include "rpc/runtime.h"
#include "servers/connect.h"
#include "servers/server.h"

namespace {

using vq34test::g_portmapper;
using vq34test::make_sure_callback;
using Clock = std::chrono::steady_clock;

const char* kDb = R"(
definition PointDef id=10
    field VALUE  double history
    field REF    recid history
end
record P1 PointDef id=100
end
record P2 PointDef id=101
end
)";

constexpr int32_t kCycle = 30;
XTS at(int32_t ts) { return XTS{ts, kCycle}; }

// What the completion routine saw (one routine for the whole program).
std::atomic<int> g_calls{0};
std::atomic<int32_t> g_last_id{0};
std::atomic<int32_t> g_last_count{-1};
std::atomic<int16_t> g_last_code{1};
void on_done(int32_t id, int32_t count, ERRBLOCK* eb) {
    g_last_id.store(id);
    g_last_count.store(count);
    g_last_code.store(eb->code);
    g_calls.fetch_add(1);
}

std::atomic<int> g_shutdowns{0};
std::atomic<int32_t> g_shutdown_index{0};
void on_shutdown(int32_t index) {
    g_shutdown_index.store(index);
    g_shutdowns.fetch_add(1);
}

template <class F>
bool wait_for(F done, int ms = 10000) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

class AsyncReads : public vq34test::AsyncTest {
protected:
    void SetUp() override {
        AsyncTest::SetUp();
        if (IsSkipped()) return;
        vq34::log_reset();  // this test's log file
        g_calls = 0;
        g_last_count = -1;
    }

    // A server with the test's database and two values of VALUE on P1 and P2.
    int16_t serve(const std::vector<std::string>& extra = {}) {
        const int16_t index = start(12, kDb, extra);
        EXPECT_GT(index, 0);
        // (A server that refuses the announcement never gets a service.)
        if (std::find(extra.begin(), extra.end(), "--refuse") == extra.end()) make_sure_callback(g_portmapper, index);
        p1 = recid("P1");
        p2 = recid("P2");
        ft = ftag("P1", "VALUE");
        for (int32_t id : {p1, p2}) {
            for (int k = 0; k < 2; ++k) {
                double d = (id == p1 ? 1.0 : 10.0) + k;
                XTS t = at(1000 + 10 * k);
                void* ptrs[1] = {&d};
                int16_t stored = 0;
                ERRBLOCK eb{};
                WHIS34DAT(0, id, 0, 1, &ft, &type, ptrs, 0, &t, &stored, &eb);
                EXPECT_EQ(eb.code, 0);
            }
        }
        return index;
    }

    HisDataQuery query(int32_t id, int32_t limit = 4) {
        HisDataQuery q{};
        q.recid = id;
        q.time1 = at(1000);
        q.time2 = at(2000);
        q.nfields = 1;
        q.ftags = &ft;
        q.dtypes = &type;
        q.limit = limit;
        return q;
    }

    // Sends a two-point request; its id (0 on failure, eb says why).
    int32_t ask(DA_ASYNC_COMPLETION done, int32_t timeout, ERRBLOCK* eb) {
        HisDataQuery q[2] = {query(p1), query(p2)};
        int32_t id = 0;
        AMRHIS34DATA(&id, 0, timeout, 2, q, done, eb);
        EXPECT_EQ(q[0].recid, p1);  // the caller's queries come back as they went
        return eb->code == 0 ? id : 0;
    }

    // Collects the two-point answer and checks it.
    void collect(int32_t id, int16_t index) {
        HisDataRequest* r = nullptr;
        int32_t count = 0;
        ERRBLOCK eb{};
        ASSERT_EQ(AMRHIS34DATA_RDY(id, &r, &count, &eb), 1);
        ASSERT_EQ(eb.code, 0);
        ASSERT_EQ(count, 2);
        ASSERT_NE(r, nullptr);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(r[i].recid, i == 0 ? p1 : p2);
            EXPECT_EQ(DaGetServerIndex(r[i].recid), index);
            ASSERT_EQ(r[i].nvalues, 2);
            ASSERT_EQ(r[i].nfields, 1);
            const auto* v = static_cast<const double*>(r[i].values[0]);
            EXPECT_EQ(v[0], i == 0 ? 1.0 : 10.0);
            EXPECT_EQ(v[1], i == 0 ? 2.0 : 11.0);
            EXPECT_EQ(r[i].times[1].ts, 1010);
        }
        AMRHIS34DATA_FREE(r, count);
    }

    int ready_code(int32_t id, int32_t* result = nullptr) {
        HisDataRequest* r = nullptr;
        int32_t count = 0;
        ERRBLOCK eb{};
        const int32_t got = AMRHIS34DATA_RDY(id, &r, &count, &eb);
        if (result) *result = got;
        AMRHIS34DATA_FREE(r, count);
        return eb.code;
    }

    int32_t p1 = 0, p2 = 0, ft = 0;
    int16_t type = DA_DT_DOUBLE;
};

TEST_F(AsyncReads, CompletionRoutineRunsOnceAndTheAnswerIsCollectedOnce) {
    const int16_t index = serve();
    ERRBLOCK eb{};
    const int32_t id = ask(on_done, 30, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(DaGetServerIndex(id), index);
    ASSERT_TRUE(wait_for([] { return g_calls.load() > 0; }));
    EXPECT_EQ(g_last_id.load(), id);
    EXPECT_EQ(g_last_count.load(), 2);
    EXPECT_EQ(g_last_code.load(), 0);
    collect(id, index);
    int32_t result = 0;
    EXPECT_EQ(ready_code(id, &result), DA_INVALID_REQUEST_ID);
    EXPECT_EQ(result, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(g_calls.load(), 1);
    // Interpolation and aggregates travel the same way.
    HisInterpQuery iq{};
    iq.recid = p1;
    iq.time1 = at(1000);
    iq.time2 = at(1010);
    iq.word3 = 10;
    iq.nfields = 1;
    iq.ftags = &ft;
    iq.dtypes = &type;
    iq.limit = 4;
    int32_t iid = 0;
    AMRHIS34INTERPOLATE(&iid, 0, 30, 1, &iq, nullptr, &eb);
    ASSERT_EQ(eb.code, 0);
    HisInterpRequest* ir = nullptr;
    int32_t n = 0;
    ASSERT_TRUE(wait_for([&] { return AMRHIS34INTERPOLATE_RDY(iid, &ir, &n, &eb) == 1; }));
    ASSERT_EQ(eb.code, 0);
    ASSERT_EQ(n, 1);
    EXPECT_GE(ir[0].nvalues, 1);
    AMRHIS34INTERPOLATE_FREE(ir, n);
    HisAggrQuery aq{};
    aq.recid = p2;
    aq.time1 = at(1000);
    aq.time2 = at(1020);
    aq.word3 = 20;
    aq.word4 = ft;
    aq.nrecords = 1;
    int32_t aid = 0;
    AMRHIS34AGGR(&aid, 0, 30, 1, nullptr, &aq, &eb);
    ASSERT_EQ(eb.code, 0);
    HisAggrRequest* ar = nullptr;
    ASSERT_TRUE(wait_for([&] { return AMRHIS34AGGR_RDY(aid, &ar, &n, &eb) == 1; }));
    ASSERT_EQ(eb.code, 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(ar[0].recid, p2);
    // The answer of one kind is not handed out as another.
    EXPECT_EQ(ready_code(aid), DA_INVALID_REQUEST_ID);
    AMRHIS34AGGR_FREE(ar, n);
    // The server summary shows the callback service.
    DA_SERVER_SUMMARY* sums = nullptr;
    int16_t count = 0;
    ASSERT_EQ(DaGetServersSummary(&sums, &count), 1);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(sums[0].callback_status, 1);
    DaFree(sums);
}

TEST_F(AsyncReads, PollingBeforeTheAnswerGivesNotComplete) {
    // A time-out of 1 s and an answer 6 s late: an expiry pass (every 5 s)
    // comes in between, and only the polls keep the request alive.
    serve({"--async-delay", "6000"});
    ERRBLOCK eb{};
    const int32_t id = ask(nullptr, 1, &eb);
    ASSERT_EQ(eb.code, 0);
    int32_t result = 1;
    EXPECT_EQ(ready_code(id, &result), DA_REQUEST_NOT_COMPLETE);
    EXPECT_EQ(result, 0);
    // Polling until the answer is there (each poll also keeps the request alive).
    int32_t got = 0;
    int code = -1;
    ASSERT_TRUE(wait_for([&] {
        code = ready_code(id, &got);
        return got == 1;
    }, 15000));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ready_code(id), DA_INVALID_REQUEST_ID);
}

TEST_F(AsyncReads, AnAnswerThatOvertakesItsRequestCompletesIt) {
    const int16_t index = serve({"--async-answer-first"});
    ERRBLOCK eb{};
    const int32_t id = ask(on_done, 30, &eb);
    ASSERT_EQ(eb.code, 0);
    // The answer was in the table before the request returned.
    collect(id, index);
    ASSERT_TRUE(wait_for([] { return g_calls.load() > 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(g_calls.load(), 1);
    EXPECT_EQ(g_last_id.load(), id);
}

TEST_F(AsyncReads, CancelBeforeTheAnswerStopsItAndAfterItSendsNothing) {
    const int16_t index = serve({"--async-delay", "800"});
    ERRBLOCK eb{};
    const int32_t early = ask(on_done, 30, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(AMRHIS34DATA_CANCEL(early, 0), 1);  // the server still had it
    EXPECT_EQ(ready_code(early), DA_INVALID_REQUEST_ID);
    const int32_t late = ask(nullptr, 30, &eb);
    ASSERT_EQ(eb.code, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    // The cancelled answer never came (it would sit in the table as an early answer).
    EXPECT_EQ(ready_code(early), DA_INVALID_REQUEST_ID);
    EXPECT_EQ(g_calls.load(), 0);
    const size_t cancels = recorded(index, 286, "id").empty() ? 0 : 1;
    EXPECT_EQ(cancels, 1u);
    // Cancelling a complete request sends nothing and gives 0.
    EXPECT_EQ(AMRHIS34DATA_CANCEL(late, 0), 0);
    EXPECT_EQ(recorded(index, 286, "id"), std::to_string(uint32_t(early)));
    EXPECT_EQ(ready_code(late), DA_INVALID_REQUEST_ID);
    // Unknown ids: nothing sent.
    EXPECT_EQ(AMRHIS34DATA_CANCEL(12345, 0), 0);
}

TEST_F(AsyncReads, AnUncollectedAnswerExpires) {
    serve();
    ERRBLOCK eb{};
    const int32_t id = ask(on_done, 1, &eb);
    ASSERT_EQ(eb.code, 0);
    ASSERT_TRUE(wait_for([] { return g_calls.load() > 0; }));
    // One second after its last touch and within one pass of the expiry thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(6500));
    EXPECT_EQ(vq34::async::table_size(), 0u);  // gone with its answer (ASan sees it freed)
    EXPECT_EQ(ready_code(id), DA_INVALID_REQUEST_ID);
}

TEST_F(AsyncReads, ReturnPathTestAndTheServerShutdownNotice) {
    const int16_t index = serve();
    EXPECT_EQ(GetCallbackStatus(3000), 1);
    EXPECT_EQ(recorded(index, 5000, "a"), "0");
    callback_request(7, 8);
    EXPECT_EQ(recorded(index, 5000, "a"), "7");
    g_shutdowns = 0;
    Velquor34RegisterShutdownCallback(0, on_shutdown, 0);
    EXPECT_EQ(server(index).stop(), 0);
    ASSERT_TRUE(wait_for([] { return g_shutdowns.load() > 0; }, 5000));
    EXPECT_EQ(g_shutdown_index.load(), index);
    // With the server gone the test fails without hanging.
    EXPECT_EQ(GetCallbackStatus(200), 0);
}

TEST_F(AsyncReads, AConnectionWithoutCallbackServiceRefusesAsyncOnly) {
    // The server refuses the announcement: the connection opens without the service.
    serve({"--refuse", "51968"});
    ERRBLOCK eb{};
    int32_t id = 0;
    HisDataQuery q = query(p1);
    AMRHIS34DATA(&id, 0, 30, 1, &q, nullptr, &eb);
    EXPECT_EQ(eb.code, DA_ASYNC_NOT_SUPPORTED);
    HisAggrQuery aq{};
    aq.recid = p1;
    aq.nrecords = 1;
    AMRHIS34AGGR(&id, 0, 30, 1, nullptr, &aq, &eb);
    EXPECT_EQ(eb.code, DA_ASYNC_NOT_SUPPORTED);
    // Synchronous reads work.
    HisDataRequest e{};
    e.recid = p1;
    e.time1 = at(1000);
    e.time2 = at(2000);
    e.nfields = 1;
    e.ftags = &ft;
    e.dtypes = &type;
    e.limit = 4;
    SMRHIS34DATA(1, &e, nullptr, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(e.nvalues, 2);
    SMRHIS34DATA_FREE(1, &e);
    EXPECT_NE(vq34test::read_file(dir.path + "/vq34.log").find("da_async_open_callback() Failed!"),
              std::string::npos);
}

// The port of a program at the local port mapper ("rpcinfo -p").
int port_of(uint32_t program) {
    FILE* p = popen("rpcinfo -p 127.0.0.1 2>/dev/null", "r");
    if (!p) return 0;
    char line[256];
    int port = 0;
    while (fgets(line, sizeof line, p)) {
        unsigned long prog = 0, vers = 0, pt = 0;
        char proto[16] = "";
        if (sscanf(line, "%lu %lu %15s %lu", &prog, &vers, proto, &pt) == 4 && prog == program &&
            std::string(proto) == "tcp")
            port = int(pt);
    }
    pclose(p);
    return port;
}

// Connects from `from` to 127.0.0.1:port; true when the connection is
// closed by the other side within `ms`.
bool closed_at_once(const char* from, int port, int ms) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    pollfd pfd{fd, POLLIN, 0};
    bool closed = false;
    if (poll(&pfd, 1, ms) > 0) {
        char c;
        closed = recv(fd, &c, 1, 0) <= 0;
    }
    close(fd);
    return closed;
}

TEST_F(AsyncReads, TheCallbackPortServesOnlyItsServer) {
    const int16_t index = serve();
    const std::string prog = recorded(index, 51968, "program");
    ASSERT_FALSE(prog.empty());
    const int port = port_of(uint32_t(std::stoul(prog)));
    ASSERT_GT(port, 0);
    // The real tool reaches the service from the server's address.
    const std::string cmd = "rpcinfo -t 127.0.0.1 " + prog + " 1 >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    // Another address is closed at once; the server's own stays open.
    EXPECT_TRUE(closed_at_once("127.0.0.2", port, 2000));
    EXPECT_FALSE(closed_at_once("127.0.0.1", port, 300));
    EXPECT_NE(vq34test::read_file(dir.path + "/vq34.log").find("connection from 127.0.0.2 refused"),
              std::string::npos);
    // The procedures, spoken to directly from the server's address: echo,
    // no such procedure (6003), client routines only by the ids handed out.
    RpcClient* c = vq34::rpc_client_create("127.0.0.1", uint16_t(port), uint32_t(std::stoul(prog)), 1, {5, 0});
    ASSERT_NE(c, nullptr);
    vq34::CbLongArgs echo;
    echo.value = 42;
    vq34::CbEchoResult back;
    ASSERT_EQ(vq34::rpc_call(c, 6000, vq34::proto::CbEcho::xargs(), &echo, vq34::proto::CbEcho::xres(), &back, {5, 0}),
              0);
    EXPECT_TRUE(back.value.present);
    EXPECT_EQ(back.value.value, 42);
    vq34::AsyncStatusResult st;
    EXPECT_EQ(vq34::rpc_call(c, 6003, vq34::proto::CbEcho::xargs(), &echo, vq34::proto::CbStatus::xres(), &st, {5, 0}),
              vq34::kRpcProcUnavail);
    vq34::rpc_client_destroy(c);
    c = vq34::rpc_client_create("127.0.0.1", uint16_t(port), uint32_t(std::stoul(prog)), 1, {5, 0});
    ASSERT_NE(c, nullptr);
    static std::atomic<int> routine_calls{0};
    const uint32_t rid = vq34::async::routine_add([](uint32_t arg, const char* text) {
        routine_calls.fetch_add(1);
        return int32_t(arg) + int32_t(std::strlen(text));
    });
    char text[] = "abc";
    for (uint32_t routine : {rid, rid + 1000}) {
        vq34::CbRoutineArgs ra;
        ra.routine = routine;
        ra.arg = 10;
        ra.text = text;
        ASSERT_EQ(vq34::rpc_call(c, 6008, vq34::proto::CbRoutine2::xargs(), &ra, vq34::proto::CbRoutine2::xres(), &st,
                                 {5, 0}),
                  0);
        EXPECT_EQ(st.status, routine == rid ? 13 : 0);
    }
    EXPECT_EQ(routine_calls.load(), 1);  // the id never handed out called nothing
    vq34::async::routine_remove(rid);
    vq34::rpc_client_destroy(c);
    // Answers still arrive.
    ERRBLOCK eb{};
    const int32_t id = ask(nullptr, 30, &eb);
    ASSERT_EQ(eb.code, 0);
    ASSERT_TRUE(wait_for([&] { return ready_code(id) != DA_REQUEST_NOT_COMPLETE; }));
}

TEST_F(AsyncReads, AServerKilledWithRequestsOutstanding) {
    const int16_t index = serve({"--async-delay", "3000"});
    const uint16_t port = server(index).port;
    ERRBLOCK eb{};
    const int32_t id = ask(on_done, 1, &eb);
    ASSERT_EQ(eb.code, 0);
    server(index).kill_now();
    const auto t0 = Clock::now();
    EXPECT_EQ(ready_code(id), DA_REQUEST_NOT_COMPLETE);
    // A call notices the loss; the next one fails at once.
    HisDataQuery q = query(p1);
    int32_t other = 0;
    AMRHIS34DATA(&other, 0, 1, 1, &q, nullptr, &eb);
    EXPECT_NE(eb.code, 0);
    other = 0;
    AMRHIS34DATA(&other, 0, 1, 1, &q, nullptr, &eb);
    EXPECT_EQ(eb.code, DA_SERVER_DOWN);
    EXPECT_EQ(other, DaEmbedServerIndex(0, index));  // nothing sent, the id names the server
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(5));
    // The outstanding request expires; its routine never runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(6500));
    EXPECT_EQ(ready_code(id), DA_INVALID_REQUEST_ID);
    EXPECT_EQ(g_calls.load(), 0);
    // The server comes back on its port: the connection and its service recover.
    vq34test::ServerProcess again;
    ASSERT_TRUE(again.start({"--loopback", "--port", std::to_string(port), "--db", dir.write("again.db", kDb)}));
    int16_t status = -1;
    DaReconnectServer(index, &status);
    ASSERT_EQ(status, 0);
    make_sure_callback(g_portmapper, index);
    const int32_t fresh = ask(on_done, 30, &eb);
    ASSERT_EQ(eb.code, 0);
    ASSERT_TRUE(wait_for([] { return g_calls.load() > 0; }));
    HisDataRequest* r = nullptr;
    int32_t count = 0;
    EXPECT_EQ(AMRHIS34DATA_RDY(fresh, &r, &count, &eb), 1);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(count, 2);
    AMRHIS34DATA_FREE(r, count);
}

}  // namespace
