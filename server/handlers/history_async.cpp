// velquor34d's asynchronous history reads (AMRHIS34DATA 285,
// AMRHIS34INTERPOLATE 383, AMRHIS34AGGR 293), their cancel calls (286, 384,
// 294), the announcement of a client's callback service (srvr_callback
// 51968) and the return-path test (callback_request 5000).
//
// A client announces its callback program; the server then connects to it
// at once (the port from the client host's port mapper; only the address
// the announcing connection comes from is ever connected to). A request is
// answered at once with its id; a worker computes the answer (the
// synchronous reads' computation) and delivers it through the callback
// (6002, 6005, 6007), so the loop that answers the other clients never
// waits for a history read or a callback. A cancelled request is not
// delivered. When the server stops, every announced client gets the
// shutdown notice (6006). docs/history.md describes the words.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "handlers/history_common.h"
#include "handlers/history_multi.h"
#include "kernel/log.h"
#include "kernel/server_internal.h"
#include "proto/history_async.h"
#include "rpc/runtime.h"

namespace vq34::srv {
namespace {

constexpr RpcTimeout kConnectBack{5, 0};     // port-mapper query and connect to a client's service
constexpr RpcTimeout kDeliverTimeout{30, 0};  // one answer to a client
constexpr RpcTimeout kNoticeTimeout{2, 0};    // the shutdown notice, per client
constexpr int kWorkers = 2;
constexpr auto kAnswerFirstWait = std::chrono::seconds(30);

// Test options: answers that take this long, and answers that reach the
// client before the reply to its request does.
std::atomic<int> g_delay_ms{0};
std::atomic<bool> g_answer_first{false};

OptionRegistration g_opt_delay("--async-delay", true, [](const char* v) {
    char* end = nullptr;
    long ms = std::strtol(v, &end, 10);
    if (end == v || *end != '\0' || ms < 0 || ms > 3600000) return false;
    g_delay_ms.store(int(ms));
    return true;
}, "wait MS milliseconds before computing each asynchronous answer (for tests)");
OptionRegistration g_opt_first("--async-answer-first", false, [](const char*) {
    g_answer_first.store(true);
    return true;
}, "deliver each asynchronous answer before replying to its request (for tests)");

// ---- announced callback services ----------------------------------------------------------

struct Callback {
    std::mutex m;  // one call at a time on the client
    RpcClient* client = nullptr;
    std::string who;
    std::string host;  // where the service is (the announcing connection's address)
    uint32_t program = 0, version = 0;
    ~Callback() { rpc_client_destroy(client); }
};
using CallbackPtr = std::shared_ptr<Callback>;

std::mutex g_lock;
std::map<std::string, CallbackPtr> g_callbacks;  // by the announcing connection's peer (address:port)

std::string key_of(SVCXPRT* xprt) {
    return peer_text(reinterpret_cast<const sockaddr*>(&xprt->xp_raddr), socklen_t(xprt->xp_addrlen));
}

CallbackPtr callback_of(SVCXPRT* xprt) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_callbacks.find(key_of(xprt));
    return it == g_callbacks.end() ? nullptr : it->second;
}

// One call on a client's callback service; a failed one gives the client up.
bool call_back(Callback& cb, uint32_t proc, xdrproc_t xargs, const void* args, RpcTimeout t) {
    std::lock_guard<std::mutex> g(cb.m);
    if (!cb.client) return false;
    AsyncStatusResult r;
    const int st = rpc_call(cb.client, proc, xargs, args, reinterpret_cast<xdrproc_t>(xdr_AsyncStatusResult), &r, t);
    if (st != kRpcSuccess) {
        log(LogLevel::Warning, "callback %u to %s failed: %s", proc, cb.who.c_str(), rpc_status_text(st));
        rpc_client_destroy(cb.client);
        cb.client = nullptr;
        return false;
    }
    return true;
}

// ---- jobs and their workers ---------------------------------------------------------------

enum class JobType { Data, Interp, Aggr, Status };

struct Job {
    JobType type = JobType::Data;
    uint32_t id = 0;
    CallbackPtr cb;
    void* queries = nullptr;  // the decoded queries (owned)
    u_int count = 0;
    std::atomic<bool> cancelled{false};
    std::mutex m;
    std::condition_variable cv;
    bool done = false;

    ~Job();
};

template <class Q>
void release_queries(void* p, u_int n) {
    auto* q = static_cast<Q*>(p);
    if (!q) return;
    for (u_int i = 0; i < n; ++i) async_query_release(&q[i]);
    std::free(q);
}

Job::~Job() {
    switch (type) {
    case JobType::Data: release_queries<HisDataQuery>(queries, count); break;
    case JobType::Interp: release_queries<HisInterpQuery>(queries, count); break;
    case JobType::Aggr: release_queries<HisAggrQuery>(queries, count); break;
    case JobType::Status: break;
    }
}
using JobPtr = std::shared_ptr<Job>;

struct Workers {
    std::mutex m;
    std::condition_variable cv;
    std::deque<JobPtr> queue;
    std::map<uint32_t, JobPtr> pending;  // by id: what a cancel can still stop
    std::vector<std::thread> threads;
    bool stopping = false;
};
Workers& workers() {
    static Workers* w = new Workers;
    return *w;
}

std::atomic<uint32_t> g_seq{0};

// The id of a new request: the client's server index (bits 21..30 of the id
// it sent) and a sequence number in bits 0..20 (never 0).
uint32_t next_id(uint32_t sent) {
    uint32_t seq;
    do {
        seq = g_seq.fetch_add(1) & 0x1FFFFFu;
    } while (seq == 0);
    return (sent & 0x7FE00000u) | seq;
}

// A data or interpolation entry of the answer from its query (the entry takes the query's lists).
template <class E, class Q>
void entry_from(E& e, Q& q) {
    e.recid = q.recid;
    e.word2 = q.word2;
    e.word3 = q.word3;
    e.word4 = q.word4;
    if constexpr (std::is_same_v<Q, HisAggrQuery>) {
        e.time1 = q.time1;
        e.time2 = q.time2;
        e.nrecords = q.nrecords;
    } else {
        e.word5 = q.word5;
        if constexpr (std::is_same_v<Q, HisInterpQuery>) {
            e.word6 = q.word6;
            e.time3 = q.time3;
        }
        e.time1 = q.time1;
        e.time2 = q.time2;
        e.nfields = q.nfields;
        e.ftags = q.ftags;
        e.dtypes = q.dtypes;
        e.limit = q.limit;
        q.ftags = nullptr;
        q.dtypes = nullptr;
    }
}

template <class E, class Q, class P, class Compute>
void answer(Job& job, Compute compute) {
    auto* queries = static_cast<Q*>(job.queries);
    auto* entries = static_cast<E*>(std::calloc(job.count ? job.count : 1, sizeof(E)));
    if (!entries) return;
    for (u_int i = 0; i < job.count; ++i) entry_from(entries[i], queries[i]);
    SmrHisArgs<E> a;
    a.n = int32_t(job.count);
    a.entries = Entries<E>{entries, job.count, job.count, 0};
    SmrHisResult<E> r;
    compute(a, r);
    if (!job.cancelled.load()) {
        typename P::Args cb;
        cb.id = job.id;
        cb.entries = AsyncList<E>{entries, job.count, 0};
        cb.n = int32_t(job.count);
        cb.eb = r.eb;
        call_back(*job.cb, P::number, P::xargs(), &cb, kDeliverTimeout);
    }
    for (u_int i = 0; i < job.count; ++i) his_entry_release(&entries[i]);
    std::free(entries);
}

void run(Job& job) {
    switch (job.type) {
    case JobType::Data:
        answer<HisDataRequest, HisDataQuery, proto::CbDataAnswer>(job, [](SmrHisDataArgs& a, SmrHisDataResult& r) {
            serve_smr_data(a, r, version() >= 9);
        });
        break;
    case JobType::Interp:
        answer<HisInterpRequest, HisInterpQuery, proto::CbInterpAnswer>(
            job, [](SmrHisInterpArgs& a, SmrHisInterpResult& r) { serve_smr_interp(a, r); });
        break;
    case JobType::Aggr:
        answer<HisAggrRequest, HisAggrQuery, proto::CbAggrAnswer>(
            job, [](SmrHisAggrArgs& a, SmrHisAggrResult& r) { serve_smr_aggr(a, r); });
        break;
    case JobType::Status: {
        CbLongArgs a;
        a.value = 1;
        call_back(*job.cb, proto::CbStatus::number, proto::CbStatus::xargs(), &a, kDeliverTimeout);
        break;
    }
    }
}

void worker_loop() {
    Workers& w = workers();
    std::unique_lock<std::mutex> l(w.m);
    for (;;) {
        w.cv.wait(l, [&] { return w.stopping || !w.queue.empty(); });
        if (w.stopping) return;
        JobPtr job = w.queue.front();
        w.queue.pop_front();
        if (const int delay = g_delay_ms.load(); delay > 0) {
            w.cv.wait_for(l, std::chrono::milliseconds(delay), [&] { return w.stopping; });
            if (w.stopping) return;
        }
        w.pending.erase(job->id);
        l.unlock();
        if (!job->cancelled.load()) run(*job);
        {
            std::lock_guard<std::mutex> g(job->m);
            job->done = true;
        }
        job->cv.notify_all();
        l.lock();
    }
}

bool submit(const JobPtr& job) {
    Workers& w = workers();
    std::lock_guard<std::mutex> g(w.m);
    if (w.stopping) return false;
    try {
        while (w.threads.size() < size_t(kWorkers)) w.threads.emplace_back(worker_loop);
    } catch (...) {
        if (w.threads.empty()) return false;
    }
    w.queue.push_back(job);
    if (job->type != JobType::Status) w.pending[job->id] = job;
    w.cv.notify_one();
    return true;
}

// ---- handlers ------------------------------------------------------------------------------------

template <class Q>
constexpr JobType kTypeOf = std::is_same_v<Q, HisDataQuery>     ? JobType::Data
                            : std::is_same_v<Q, HisInterpQuery> ? JobType::Interp
                                                                : JobType::Aggr;

template <class Q>
Outcome serve_request(Request& rq, AmrHisArgs<Q>& a, AmrHisResult& r) {
    CallbackPtr cb = callback_of(rq.xprt);
    if (!cb) {
        r.eb.set(err(DA_ASYNC_NOT_SUPPORTED));
        return kReply;
    }
    auto job = std::make_shared<Job>();
    job->type = kTypeOf<Q>;
    job->id = next_id(a.id.present ? uint32_t(a.id.value) : 0);
    job->cb = cb;
    job->queries = a.queries.ptr;  // the job takes the decoded queries
    job->count = a.queries.count;
    a.queries = AsyncList<Q>{};
    if (!submit(job)) {
        r.eb.set(err(store::kStorage));
        return kReply;
    }
    if (g_answer_first.load()) {
        std::unique_lock<std::mutex> l(job->m);
        job->cv.wait_for(l, kAnswerFirstWait, [&] { return job->done; });
    }
    r.id.set(int32_t(job->id));
    r.eb.set(ok());
    return kReply;
}

Outcome serve_cancel(AmrCancelArgs& a, AsyncStatusResult& r) {
    Workers& w = workers();
    std::lock_guard<std::mutex> g(w.m);
    auto it = w.pending.find(a.id);
    r.status = 0;
    if (it != w.pending.end()) {
        it->second->cancelled.store(true);
        w.pending.erase(it);
        r.status = 1;
    }
    return kReply;
}

Outcome serve_announce(Request& rq, SrvrCallbackArgs& a, AsyncStatusResult& r) {
    r.status = 0;
    const auto* peer = reinterpret_cast<const sockaddr_in*>(&rq.xprt->xp_raddr);
    const std::string key = key_of(rq.xprt);
    if (rq.xprt->xp_addrlen < int(sizeof(sockaddr_in)) || peer->sin_family != AF_INET || !a.text ||
        std::string(a.text) != "tcp") {
        log(LogLevel::Warning, "callback service of %s not used (only TCP over IPv4)", key.c_str());
        return kReply;
    }
    char host[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &peer->sin_addr, host, sizeof host);
    // Only the announcing client's own address, never one it names.
    RpcClient* c = rpc_client_create(host, 0, a.program, a.version, kConnectBack);
    if (!c) {
        char why[256];
        log(LogLevel::Warning, "cannot reach the callback service of %s: %s", key.c_str(),
            rpc_create_error_text("callback", why, sizeof why));
        return kReply;
    }
    auto cb = std::make_shared<Callback>();
    cb->client = c;
    cb->who = key + " (program " + std::to_string(a.program) + ")";
    cb->host = host;
    cb->program = a.program;
    cb->version = a.version;
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_callbacks[key] = cb;
    }
    log(LogLevel::Info, "callback service of %s announced", cb->who.c_str());
    r.status = 1;
    return kReply;
}

Outcome serve_callback_request(Request& rq, AsyncStatusResult& r) {
    r.status = 0;
    CallbackPtr cb = callback_of(rq.xprt);
    if (!cb) return kReply;
    auto job = std::make_shared<Job>();
    job->type = JobType::Status;
    job->cb = cb;
    r.status = submit(job) ? 1 : 0;
    return kReply;
}

// When the server stops: the workers end (answers not yet delivered are
// dropped) and every announced client is told.
void stop_async() {
    Workers& w = workers();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> g(w.m);
        w.stopping = true;
        threads.swap(w.threads);
        w.queue.clear();
        w.pending.clear();
    }
    w.cv.notify_all();
    // A worker waiting on a client that does not answer ends its call now.
    rpc_abort_waits(true);
    for (auto& t : threads) t.join();
    rpc_abort_waits(false);
    std::map<std::string, CallbackPtr> all;
    {
        std::lock_guard<std::mutex> g(g_lock);
        all.swap(g_callbacks);
    }
    int told = 0;
    for (auto& [key, cb] : all) {
        // A client whose last call was cut short above, or whose connection
        // turns out broken on the first try, is reached anew once.
        for (int attempt = 0; attempt < 2; ++attempt) {
            {
                std::lock_guard<std::mutex> g(cb->m);
                if (!cb->client)
                    cb->client = rpc_client_create(cb->host.c_str(), 0, cb->program, cb->version, kNoticeTimeout);
            }
            CbShutdownArgs a;
            a.a = int32_t(getpid());
            if (call_back(*cb, proto::CbShutdown::number, proto::CbShutdown::xargs(), &a, kNoticeTimeout)) {
                ++told;
                break;
            }
        }
    }
    if (!all.empty()) log(LogLevel::Info, "shutdown notice sent to %d of %zu clients", told, all.size());
}

template <class Q>
void rec_request(Recorder& rec, const AmrHisArgs<Q>& a) {
    rec.num("n", a.n);
    rec.num("timeout", a.timeout);
    std::vector<int32_t> ids;
    for (u_int i = 0; i < a.queries.count; ++i) ids.push_back(a.queries.ptr[i].recid);
    rec.list("recids", ids.data(), ids.size());
}

void rec_cancel(Recorder& rec, const AmrCancelArgs& a) { rec.num("id", a.id); }

Registration g_handlers{{
    serve<proto::Amrhis34data>(serve_request<HisDataQuery>, rec_request<HisDataQuery>),
    serve<proto::Amrhis34interpolate>(serve_request<HisInterpQuery>, rec_request<HisInterpQuery>),
    serve<proto::Amrhis34aggr>(serve_request<HisAggrQuery>, rec_request<HisAggrQuery>),
    serve<proto::Amrhis34dataCancel>([](Request&, AmrCancelArgs& a, AsyncStatusResult& r) { return serve_cancel(a, r); },
                                     rec_cancel),
    serve<proto::Amrhis34interpolateCancel>(
        [](Request&, AmrCancelArgs& a, AsyncStatusResult& r) { return serve_cancel(a, r); }, rec_cancel),
    serve<proto::Amrhis34aggrCancel>([](Request&, AmrCancelArgs& a, AsyncStatusResult& r) { return serve_cancel(a, r); },
                                     rec_cancel),
    serve<proto::SrvrCallback>(serve_announce, [](Recorder& rec, const SrvrCallbackArgs& a) {
        rec.num("program", a.program);
        rec.num("version", a.version);
    }),
    serve<proto::CallbackRequest>(
        [](Request& rq, CallbackRequestArgs&, AsyncStatusResult& r) { return serve_callback_request(rq, r); },
        [](Recorder& rec, const CallbackRequestArgs& a) {
            rec.num("a", a.a);
            rec.num("b", a.b);
        }),
}};

// The announcing connection ends: its callback service is no longer used.
DisconnectRegistration g_closed([](const sockaddr* peer, socklen_t len) {
    CallbackPtr gone;
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_callbacks.find(peer_text(peer, len));
    if (it == g_callbacks.end()) return;
    gone = std::move(it->second);
    g_callbacks.erase(it);
});

StopRegistration g_stop(stop_async);

}  // namespace
}  // namespace vq34::srv
