// Asynchronous multi-point history reads: AMRHIS34DATA, AMRHIS34INTERPOLATE,
// AMRHIS34AGGR with their _RDY, _CANCEL and _FREE calls, GetCallbackStatus,
// callback_request; the request table with its notifier and expiry threads.
#include "history/async.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "history/common.h"
#include "proto/history_async.h"
#include "servers/server.h"
#include "servers/shutdown_callbacks.h"

namespace vq34::async {
namespace {

using Clock = std::chrono::steady_clock;

// ---- a thread of the library that runs a pass now and then ----------------------

// Started on demand; each pass is followed by a wait of `period` that a wake
// cuts short; stop() ends it (waiting at most kStopWait for the pass in
// progress, then leaving it to end alone).
class PassThread {
public:
    // Upper bound on how long stop() blocks for a pass still running; after that the thread is
    // detached rather than joined.
    static constexpr auto kStopWait = std::chrono::milliseconds(30000);

    // Returns true when a thread is already running, and then the `pass` and `period` given here
    // are ignored; the first caller's pass stays. Returns false while the library stops or when no
    // thread could be created.
    bool start(std::function<void()> pass, std::chrono::milliseconds period) {
        std::unique_lock<std::mutex> l(m_);
        if (running_) return true;
        if (library_stopping()) return false;
        if (t_.joinable()) {
            // A thread that ended by itself: gone already, or nearly.
            std::thread old = std::move(t_);
            // The lock is released for the join so that the ending thread can still take m_ to set
            // done_ and running_; it is re-taken afterwards.
            l.unlock();
            old.join();
            l.lock();
            // Another caller may have started a thread while the lock was released; in that case
            // that thread is kept and no second one is made.
            if (running_) return true;
        }
        // Flags are reset before the thread exists, so a stop or wake left over from an earlier
        // thread does not end or shorten the first wait of this one.
        stop_ = false;
        woken_ = false;
        done_ = false;
        running_ = true;
        try {
            // The lambda owns the moved `pass`; run() borrows it by reference, which stays valid
            // for as long as the thread's callable lives.
            t_ = std::thread([this, pass = std::move(pass), period] { run(pass, period); });
        } catch (...) {
            // std::thread's constructor can throw; running_ goes back to false so that a later
            // start() tries again instead of reporting a thread that never existed.
            running_ = false;
            return false;
        }
        return true;
    }

    // Sets a flag rather than only notifying, so a wake that arrives during a pass still ends the
    // wait that follows it.
    void wake() {
        std::lock_guard<std::mutex> g(m_);
        woken_ = true;
        cv_.notify_all();
    }

    bool running() {
        std::lock_guard<std::mutex> g(m_);
        return running_;
    }

    void stop() {
        std::unique_lock<std::mutex> l(m_);
        // Nothing to stop when no thread handle is held, whether the thread was never started or
        // was already stopped.
        if (!t_.joinable()) return;
        stop_ = true;
        cv_.notify_all();
        // The handle is moved out under the lock, so a second stop() returns at once and a later
        // start() sees t_ as not joinable.
        std::thread t = std::move(t_);
        // A thread cannot join itself. Detaching here lets the current pass finish, and run() then
        // sees stop_ and leaves its loop.
        if (t.get_id() == std::this_thread::get_id()) {
            // Stopped from its own pass (a routine that stops the library).
            t.detach();
            return;
        }
        // Waits on done_, which run() sets as its very last step under m_. A true result means
        // join() will not block for long.
        const bool ended = cv_.wait_for(l, kStopWait, [&] { return done_; });
        l.unlock();
        if (ended)
            t.join();
        else
            t.detach();  // a routine that never returns: the thread ends after it
    }

private:
    // Each pass runs with m_ released, so wake(), running() and stop() are never blocked by a slow
    // pass. Exceptions from a pass are swallowed so one failing pass does not end the thread.
    void run(const std::function<void()>& pass, std::chrono::milliseconds period) {
        std::unique_lock<std::mutex> l(m_);
        while (!stop_) {
            l.unlock();
            try {
                pass();
            } catch (...) {
            }
            l.lock();
            // A stop requested during the pass ends the loop without waiting another period.
            if (stop_) break;
            // Returns early on stop or wake, otherwise after `period`; for example the notifier
            // wakes every 15 s and the expiry thread every 5 s.
            cv_.wait_for(l, period, [&] { return stop_ || woken_; });
            // Cleared after every wait, so one wake shortens at most one wait.
            woken_ = false;
        }
        // done_ and running_ change together under m_, and notify_all releases the wait_for in
        // stop().
        done_ = true;
        running_ = false;
        cv_.notify_all();
    }

    std::mutex m_;
    std::condition_variable cv_;
    std::thread t_;
    bool stop_ = false;
    bool woken_ = false;
    bool done_ = false;
    bool running_ = false;
};

PassThread& notifier() {
    // Because the object is never deleted, a thread that stop() detached can still use `this`
    // safely even after static destruction has begun.
    static PassThread* t = new PassThread;  // outlives every static destructor
    return *t;
}
PassThread& expirer() {
    static PassThread* t = new PassThread;
    return *t;
}

constexpr auto kNotifierPeriod = std::chrono::milliseconds(15000);
constexpr auto kExpiryPeriod = std::chrono::milliseconds(5000);

// ---- the request table ----------------------------------------------------------

struct Node {
    // Time after which table_expire() removes the node whatever its state. renew() pushes it
    // forward on entry, answer and every lookup.
    Clock::time_point deadline;
    // The caller's time-out in seconds. Zero or a negative value means kDefaultTimeout, as
    // seconds_of() decides.
    int32_t timeout = 0;
    Kind kind = kData;
    State state = kWaiting;
    int32_t count = 0;
    ERRBLOCK error{0, 0, 0};
    // Owned by the node until table_take hands it out or the node is removed; every removal path
    // either frees it or passes it to the caller.
    void* results = nullptr;
    // Set to null once the routine is queued, so each node queues it at most once.
    DA_ASYNC_COMPLETION notify = nullptr;
    // Server index used to embed record ids when the answer is collected.
    int16_t index = 0;
};

// A completion routine due: its request is complete (the routine runs even
// when the answer is collected before the notifier gets to it).
struct Pending {
    // The error block is copied so the routine gets a pointer to its own copy, which is unaffected
    // by later changes to the node.
    DA_ASYNC_COMPLETION fn;
    uint32_t id;
    int32_t count;
    ERRBLOCK error;
};

struct Table {
    std::mutex m;
    std::unordered_map<uint32_t, Node> nodes;
    // Routines queued under m and run later by notifier_pass with no lock held.
    std::vector<Pending> due;
    // Requests cancelled before their answer: an answer already on its way
    // is dropped when it comes (instead of waiting as an early answer).
    std::unordered_map<uint32_t, Clock::time_point> cancelled;
};

// A node that has just become complete: its routine (if any) is due, once.
// True when the notifier must be woken. Table lock held.
bool complete_locked(Table& t, uint32_t id, Node& n) {
    // Called from two places: table_enter for an answer that came early, and table_answer for a
    // waiting node. A node without a routine is marked complete and nothing more.
    n.state = kComplete;
    if (!n.notify) return false;
    t.due.push_back({n.notify, id, n.count, n.error});
    n.notify = nullptr;
    return true;
}
Table& table() {
    static Table* t = new Table;
    return *t;
}

// For example, a time-out of 0 or -5 gives 60 s, and a time-out of 10 gives 10 s.
int32_t seconds_of(int32_t timeout) { return timeout > 0 ? timeout : kDefaultTimeout; }
void renew(Node& n) { n.deadline = Clock::now() + std::chrono::seconds(seconds_of(n.timeout)); }

// Answers to free once the table lock is given back.
struct Drop {
    Kind kind;
    void* results;
    int32_t count;
};
// Freeing releases every entry, so it happens after the table lock is released to keep the lock's
// hold short.
void drop_all(const std::vector<Drop>& d) {
    for (const Drop& x : d) free_results(x.kind, x.results, x.count);
}

void notifier_pass();

void wake_notifier() {
    // No thread is started during library stop; a routine due then is not run.
    if (library_stopping()) return;
    PassThread& t = notifier();
    // start() returns true for a thread already running as well, and wake() then cuts its 15 s
    // wait short so the new work runs at once.
    if (t.start(notifier_pass, kNotifierPeriod)) t.wake();
}

// ---- notices and the return-path flag --------------------------------------------

std::mutex g_notice_lock;
// Filled by queue_shutdown_notice, which keeps at most 1024 entries, and emptied by each notifier
// pass.
std::vector<int16_t> g_notices;  // server indexes whose shutdown notice came in
// Atomic because the callback service thread writes it while the caller of GetCallbackStatus polls
// it.
std::atomic<int16_t> g_callback_flag{0};

void notifier_pass() {
    std::vector<Pending> completions;
    {
        Table& t = table();
        std::lock_guard<std::mutex> g(t.m);
        // Swapping moves every due routine out in one step, and new ones can be queued meanwhile
        // for the next pass.
        completions.swap(t.due);
    }
    // Outside every lock: a routine may collect its answer, cancel, or make calls.
    for (Pending& p : completions) {
        try {
            // The id passes through a cast to int32_t; this is the same conversion ready() applies
            // in reverse when the routine collects with it.
            p.fn(int32_t(p.id), p.count, &p.error);
        } catch (...) {
        }
    }
    std::vector<int16_t> notices;
    {
        std::lock_guard<std::mutex> g(g_notice_lock);
        notices.swap(g_notices);
    }
    // Notices are swapped out under their own lock and run afterwards, so a shutdown routine may
    // queue a new notice without deadlocking.
    for (int16_t index : notices) shutdown_callbacks_run(index);
}

// Loading the library (or linking these exports) gives connections their callback service.
const int g_hooks_set = (set_hooks(), 0);

// ---- client routines (procedures 6004, 6008) ------------------------------------

std::mutex g_routine_lock;
std::map<uint32_t, ClientRoutine> g_routines;
// Ids start at 1, so 0 is never handed out and routine_call treats it as unknown.
uint32_t g_next_routine = 1;

}  // namespace

void table_enter(uint32_t id, int16_t index, int32_t timeout, Kind kind, DA_ASYNC_COMPLETION notify) {
    std::vector<Drop> drop;
    bool wake = false;
    {
        Table& t = table();
        std::lock_guard<std::mutex> g(t.m);
        // A stale cancel mark for a reused id would otherwise make table_answer drop this
        // request's answer.
        t.cancelled.erase(id);  // an id given out again
        auto it = t.nodes.find(id);
        // Only an early answer of the same kind is adopted. Its results and error are kept, and
        // the node completes at once below.
        const bool early = it != t.nodes.end() && it->second.state == kEarly && it->second.kind == kind;
        if (!early) {
            if (it != t.nodes.end()) {
                // An answer of another kind, or an id the server gave twice: the old one goes.
                if (it->second.results) drop.push_back({it->second.kind, it->second.results, it->second.count});
                t.nodes.erase(it);
            }
            // A default Node has no results and no routine; the fields set below fill it.
            it = t.nodes.emplace(id, Node{}).first;
            it->second.state = kWaiting;
        }
        Node& n = it->second;
        n.index = index;
        n.timeout = timeout;
        n.kind = kind;
        n.notify = notify;
        renew(n);
        // An answer that came before the request completes it here. With a routine given, the
        // notifier is woken after the lock is released.
        if (early) wake = complete_locked(t, id, n);
    }
    drop_all(drop);
    if (wake) wake_notifier();
}

void table_answer(uint32_t id, Kind kind, void* results, int32_t count, const ERRBLOCK& eb) {
    bool keep = false, wake = false;
    {
        Table& t = table();
        std::lock_guard<std::mutex> g(t.m);
        auto it = t.nodes.find(id);
        // The answer is dropped only when the id is marked cancelled and no node holds it. A node
        // entered again under the same id takes precedence over the mark.
        if (auto c = t.cancelled.find(id); c != t.cancelled.end() && it == t.nodes.end()) {
            t.cancelled.erase(c);
        } else if (it != t.nodes.end()) {
            Node& n = it->second;
            // Only the first answer of the request's own kind counts.
            if (n.state == kWaiting && n.kind == kind) {
                n.results = results;
                n.count = count;
                n.error = eb;
                renew(n);
                keep = true;
                wake = complete_locked(t, id, n);
            }
        } else if (t.nodes.size() < kMaxRequests) {
            Node n;
            n.kind = kind;
            n.state = kEarly;
            n.timeout = kDefaultTimeout;
            n.results = results;
            n.count = count;
            n.error = eb;
            renew(n);
            t.nodes.emplace(id, n);
            keep = true;
        }
    }
    // The table always takes ownership of `results`: whatever is not kept in a node is freed here,
    // outside the lock.
    if (!keep) free_results(kind, results, count);
    if (wake) wake_notifier();
}

Ready table_take(uint32_t id, Kind kind, void** results, int32_t* count, ERRBLOCK* eb, int16_t* index) {
    Table& t = table();
    std::lock_guard<std::mutex> g(t.m);
    auto it = t.nodes.find(id);
    // An id held under another kind reads as unknown, and that node stays untouched.
    if (it == t.nodes.end() || it->second.kind != kind) return Ready::Unknown;
    Node& n = it->second;
    // Even a poll that finds the request not complete renews its deadline, so a caller that keeps
    // polling keeps the request alive.
    renew(n);
    if (n.state != kComplete) return Ready::NotComplete;
    *results = n.results;
    *count = n.count;
    *eb = n.error;
    *index = n.index;
    // After being handed out, the results belong to the caller and the node is gone; a second take
    // returns Unknown.
    t.nodes.erase(it);
    return Ready::Handed;
}

bool table_remove(uint32_t id, Kind kind, bool* complete, int16_t* index) {
    Drop d{kind, nullptr, 0};
    {
        Table& t = table();
        std::lock_guard<std::mutex> g(t.m);
        auto it = t.nodes.find(id);
        if (it == t.nodes.end() || it->second.kind != kind) return false;
        *complete = it->second.state == kComplete;
        *index = it->second.index;
        // Only a request still waiting gets a cancel mark, so its answer, if it arrives later, is
        // dropped. The mark lives kDefaultTimeout seconds and is not made once kMaxRequests marks
        // exist.
        if (it->second.state == kWaiting && t.cancelled.size() < kMaxRequests)
            t.cancelled[id] = Clock::now() + std::chrono::seconds(kDefaultTimeout);
        d.results = it->second.results;
        d.count = it->second.count;
        t.nodes.erase(it);
    }
    // A request that was waiting has no results, and free_entries returns at once for a null
    // pointer.
    free_results(d.kind, d.results, d.count);
    return true;
}

size_t table_expire() {
    std::vector<Drop> drop;
    size_t removed = 0;
    {
        Table& t = table();
        std::lock_guard<std::mutex> g(t.m);
        const auto now = Clock::now();
        for (auto it = t.nodes.begin(); it != t.nodes.end();) {
            // Removal is by deadline alone: waiting, early and complete nodes are all removed once
            // their deadline is reached.
            if (it->second.deadline > now) {
                ++it;
                continue;
            }
            if (it->second.results) drop.push_back({it->second.kind, it->second.results, it->second.count});
            it = t.nodes.erase(it);
            ++removed;
        }
        for (auto it = t.cancelled.begin(); it != t.cancelled.end();)
            it = it->second <= now ? t.cancelled.erase(it) : std::next(it);
    }
    drop_all(drop);
    return removed;
}

size_t table_size() {
    Table& t = table();
    std::lock_guard<std::mutex> g(t.m);
    return t.nodes.size();
}

namespace {
template <class E>
void free_entries(E* results, int32_t count) {
    // A null array frees nothing. With a count of 0 or less, no entry is released, but the array
    // itself is still freed.
    if (!results) return;
    for (int32_t i = 0; i < count; ++i) async_entry_release(&results[i]);
    std::free(results);
}
}  // namespace

void free_results(Kind kind, void* results, int32_t count) {
    switch (kind) {
    case kData: free_entries(static_cast<HisDataRequest*>(results), count); break;
    case kInterp: free_entries(static_cast<HisInterpRequest*>(results), count); break;
    case kAggr: free_entries(static_cast<HisAggrRequest*>(results), count); break;
    }
}

void queue_shutdown_notice(int16_t index) {
    {
        std::lock_guard<std::mutex> g(g_notice_lock);
        // Notices beyond 1024 unprocessed ones are dropped, but the notifier is still woken to
        // work through those held.
        if (g_notices.size() < 1024) g_notices.push_back(index);
    }
    wake_notifier();
}

void expiry_start() {
    // Does nothing while the expiry thread is already running or the library is stopping; the
    // lambda ignores the count that table_expire returns.
    expirer().start([] { table_expire(); }, kExpiryPeriod);
}

void set_callback_flag(int16_t v) { g_callback_flag.store(v); }
int16_t callback_flag() { return g_callback_flag.load(); }

uint32_t routine_add(ClientRoutine fn) {
    std::lock_guard<std::mutex> g(g_routine_lock);
    const uint32_t id = g_next_routine++;
    // Null routines can be registered; routine_call returns 0 for them.
    g_routines[id] = fn;
    return id;
}

void routine_remove(uint32_t id) {
    std::lock_guard<std::mutex> g(g_routine_lock);
    g_routines.erase(id);
}

// The routine runs while g_routine_lock is held, so it cannot be removed in the middle of a call.
// A null `text` is passed as an empty string, and an unknown id or an exception yields 0.
int32_t routine_call(uint32_t id, uint32_t arg, const char* text) {
    std::lock_guard<std::mutex> g(g_routine_lock);
    auto it = g_routines.find(id);
    if (it == g_routines.end() || !it->second) return 0;
    try {
        return it->second(arg, text ? text : "");
    } catch (...) {
        return 0;
    }
}

void stop_all() {
    // The threads are stopped before the table is emptied, so no pass uses nodes or routines while
    // they are being freed.
    notifier().stop();
    expirer().stop();
    std::vector<Drop> drop;
    {
        Table& t = table();
        std::lock_guard<std::mutex> g(t.m);
        for (auto& [id, n] : t.nodes)
            if (n.results) drop.push_back({n.kind, n.results, n.count});
        t.nodes.clear();
        // Routines still due are discarded without being called, and queued notices are discarded
        // further down as well.
        t.due.clear();
        t.cancelled.clear();
    }
    drop_all(drop);
    std::lock_guard<std::mutex> g(g_notice_lock);
    g_notices.clear();
}

}  // namespace vq34::async

// ---- the exports -------------------------------------------------------------------

namespace vq34 {
namespace {

using namespace history;
using async::Kind;

template <class Q>
bool query_ok(const Q& q) {
    if constexpr (std::is_same_v<Q, HisAggrQuery>) {
        // Aggregate queries are checked only for a non-negative record count, while data and
        // interpolation queries go through fields_shape_ok.
        return q.nrecords >= 0;
    } else {
        return fields_shape_ok(q);
    }
}

template <class Q>
bool too_old(const Q& q, uint32_t version) {
    for (int f = 0; f < q.nfields; ++f) {
        // For example, version 8 accepts DA_DT_XUST but rejects variable-length text, while
        // version 6 rejects both.
        if (version < 9 && datatype_is_vartext(q.dtypes[f])) return true;
        if (version < 7 && q.dtypes[f] == DA_DT_XUST) return true;
    }
    return false;
}

template <class P, Kind K, class Q>
void request(int32_t* id_out, uint32_t word, int32_t timeout, int32_t n, Q* queries, DA_ASYNC_COMPLETION done,
             ERRBLOCK* eb) {
    // Without an error block, nothing can be reported, and the call does nothing at all.
    if (!eb) return;
    *eb = ERRBLOCK{kNoReply, 0, 0};
    if (id_out) *id_out = 0;
    // The error block starts as kNoReply and the id as 0, so every early return below leaves a
    // defined result.
    if (n < 1 || !queries) {
        eb->code = kBadArgument;
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        if (!query_ok(queries[i])) {
            eb->code = kBadArgument;
            return;
        }
    }
    int16_t index = 0;
    if (!entries_server(n, queries, &index, eb)) return;
    RecidsBack<Q> back(queries, n);
    for (int32_t i = 0; i < n; ++i)
        if (queries[i].recid > 0) queries[i].recid = DaGetRecordId(queries[i].recid);
    int32_t probe = DaEmbedServerIndex(0, index);
    int16_t got = 0;
    uint32_t version = 0;
    // A separate copy, because frame_enter may change `probe`; this is the id first sent in the
    // request and reported while no id from the server is known.
    const uint32_t sent_id = uint32_t(DaEmbedServerIndex(0, index));
    if (!frame_enter(&probe, eb, &got, &version)) {
        // A known server whose connection is down still names itself in the id.
        if (eb->code == DA_SERVER_DOWN && id_out) *id_out = int32_t(sent_id);
        return;
    }
    // frame_enter may have written its own code, so the block goes back to kNoReply before the
    // call.
    eb->code = kNoReply;
    if (id_out) *id_out = int32_t(sent_id);
    DaServer* s = thread_current();
    // The request is refused when the connection has no callback service, since its answer could
    // never reach the table.
    if (!s || s->callback.load() == nullptr) {
        eb->code = DA_ASYNC_NOT_SUPPORTED;
        eb->arg1 = index;
        return;
    }
    // Only data requests are checked against the server's version.
    if constexpr (K == async::kData) {
        for (int32_t i = 0; i < n; ++i) {
            if (too_old(queries[i], version)) {
                eb->code = kTooOld;
                return;
            }
        }
    }
    AmrHisArgs<Q> a;
    a.id.set(int32_t(sent_id));
    a.word = word;
    a.timeout = timeout;
    a.n = n;
    a.queries = AsyncList<Q>{queries, u_int(n), 0};
    AmrHisResult r;
    bool have_id = false;
    uint32_t id = 0;
    // A failed call leaves kNoReply, so DaFinishCall sees it, and the check below returns without
    // entering anything.
    if (call<P>(a, r)) {
        if (r.id.present) {
            have_id = true;
            id = uint32_t(r.id.value);
        }
        answer_eb(r.eb, eb);
        call_end<P>(r);
    }
    DaFinishCall(eb);
    // Only a zero code together with an id from the server enters the table; in every other case
    // the caller keeps the id sent, or 0.
    if (eb->code != 0 || !have_id) return;
    if (id_out) *id_out = int32_t(id);
    // table_enter takes the id as the server gave it, and completes at once when the answer has
    // already arrived.
    async::table_enter(id, index, timeout, K, done);
}

template <class E, Kind K>
int32_t ready(int32_t id, E** results, int32_t* count, ERRBLOCK* eb) {
    ERRBLOCK none{0, 0, 0};
    if (!eb) eb = &none;
    if (results) *results = nullptr;
    if (count) *count = 0;
    *eb = ERRBLOCK{0, 0, 0};
    void* res = nullptr;
    int32_t n = 0;
    ERRBLOCK got{0, 0, 0};
    int16_t index = 0;
    switch (async::table_take(uint32_t(id), K, &res, &n, &got, &index)) {
    // Unknown returns 1 with an error and NotComplete returns 0, so a 0 return always means to ask
    // again later.
    case async::Ready::Unknown: eb->code = DA_INVALID_REQUEST_ID; return 1;
    case async::Ready::NotComplete: eb->code = DA_REQUEST_NOT_COMPLETE; return 0;
    case async::Ready::Handed: break;
    }
    *eb = got;
    E* entries = static_cast<E*>(res);
    for (int32_t i = 0; entries && i < n; ++i) {
        E& e = entries[i];
        e.recid = embed(e.recid, index);
        if constexpr (!std::is_same_v<E, HisAggrRequest>) {
            for (int f = 0; e.values && e.dtypes && f < e.nfields; ++f)
                run_embed(e.values[f], e.dtypes[f], std::clamp<long>(e.nvalues, 0, e.limit), index);
        }
    }
    if (results && count) {
        *results = entries;
        *count = n;
    } else {
        // Without both out pointers, the entries are freed here, since nothing could ever free
        // them later.
        async::free_results(K, res, n);  // nowhere to hand it
    }
    return 1;
}

template <class P, Kind K>
int32_t cancel(int32_t id, uint32_t word) {
    bool complete = false;
    int16_t index = 0;
    // The local entry is removed first, so a request that was cancelled is never handed out, even
    // when the server is not told below.
    if (!async::table_remove(uint32_t(id), K, &complete, &index)) return 0;
    // A complete request has its answer freed and nothing is sent to the server; the return value
    // is 0.
    if (complete) return 0;
    DaServer* s = server_lookup(index);
    if (!s) return 0;
    // Only a server that is connected gets the cancel; otherwise the function returns 0, and the
    // cancel mark drops any answer that arrives later.
    const bool up = s->state.load(std::memory_order_acquire) == DA_STATE_CONNECTED;
    server_release(s);
    if (!up) return 0;
    int32_t probe = DaEmbedServerIndex(0, index);
    ERRBLOCK eb{0, 0, 0};
    int16_t got = 0;
    if (!frame_enter(&probe, &eb, &got)) return 0;
    AmrCancelArgs a;
    a.id = uint32_t(id);
    a.word = word;
    AsyncStatusResult r;
    int32_t answer = 0;
    if (call<P>(a, r)) {
        answer = r.status;
        call_end<P>(r);
    }
    DaFinishCall(&eb);
    return answer;
}

template <class E, Kind K>
void free_answer(E* results, int32_t count) {
    if (!results) return;
    // A negative count is treated as 0, so the array itself is freed without any entry being
    // released.
    async::free_results(K, results, std::max(count, 0));
}

int32_t callback_status(int32_t wait_ms) {
    // The flag is cleared before the callback request, so only a status call that arrives after
    // this point can make the result 1.
    async::set_callback_flag(0);
    if (probe_target()) {
        DaClearError();
        CallbackRequestArgs a;
        AsyncStatusResult r;
        if (call<proto::CallbackRequest>(a, r)) call_end<proto::CallbackRequest>(r);
    }
    // A negative wait counts as 0: the flag is checked once and the result returned; otherwise it
    // is polled every 50 ms until the time is up.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(wait_ms, 0));
    for (;;) {
        if (async::callback_flag()) return 1;
        if (std::chrono::steady_clock::now() >= until) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace
}  // namespace vq34

using namespace vq34;

extern "C" {

VQ34_API void AMRHIS34DATA(int32_t* request_id, uint32_t word, int32_t timeout, int32_t n, HisDataQuery* queries,
                           DA_ASYNC_COMPLETION done, ERRBLOCK* eb) {
    guard(eb, [&] {
        request<proto::Amrhis34data, async::kData>(request_id, word, timeout, n, queries, done, eb);
    });
}

VQ34_API void AMRHIS34INTERPOLATE(int32_t* request_id, uint32_t word, int32_t timeout, int32_t n,
                                  HisInterpQuery* queries, DA_ASYNC_COMPLETION done, ERRBLOCK* eb) {
    guard(eb, [&] {
        request<proto::Amrhis34interpolate, async::kInterp>(request_id, word, timeout, n, queries, done, eb);
    });
}

// Here the completion routine comes before the queries, unlike in the two exports above, but it is
// passed on in the same order.
VQ34_API void AMRHIS34AGGR(int32_t* request_id, uint32_t word, int32_t timeout, int32_t n, DA_ASYNC_COMPLETION done,
                           HisAggrQuery* queries, ERRBLOCK* eb) {
    guard(eb, [&] {
        request<proto::Amrhis34aggr, async::kAggr>(request_id, word, timeout, n, queries, done, eb);
    });
}

VQ34_API int32_t AMRHIS34DATA_RDY(int32_t request_id, HisDataRequest** results, int32_t* count, ERRBLOCK* eb) {
    try {
        return ready<HisDataRequest, async::kData>(request_id, results, count, eb);
    } catch (...) {
        // An exception reads as 0, the same value as a request that is not yet complete.
        return 0;
    }
}

VQ34_API int32_t AMRHIS34INTERPOLATE_RDY(int32_t request_id, HisInterpRequest** results, int32_t* count,
                                         ERRBLOCK* eb) {
    try {
        return ready<HisInterpRequest, async::kInterp>(request_id, results, count, eb);
    } catch (...) {
        return 0;
    }
}

VQ34_API int32_t AMRHIS34AGGR_RDY(int32_t request_id, HisAggrRequest** results, int32_t* count, ERRBLOCK* eb) {
    try {
        return ready<HisAggrRequest, async::kAggr>(request_id, results, count, eb);
    } catch (...) {
        return 0;
    }
}

VQ34_API int32_t AMRHIS34DATA_CANCEL(int32_t request_id, uint32_t word) {
    try {
        // Returns the server's status for the cancel, or 0 when the request was unknown, complete,
        // or its server unreachable.
        return cancel<proto::Amrhis34dataCancel, async::kData>(request_id, word);
    } catch (...) {
        return 0;
    }
}

VQ34_API int32_t AMRHIS34INTERPOLATE_CANCEL(int32_t request_id, uint32_t word) {
    try {
        return cancel<proto::Amrhis34interpolateCancel, async::kInterp>(request_id, word);
    } catch (...) {
        return 0;
    }
}

VQ34_API int32_t AMRHIS34AGGR_CANCEL(int32_t request_id, uint32_t word) {
    try {
        return cancel<proto::Amrhis34aggrCancel, async::kAggr>(request_id, word);
    } catch (...) {
        return 0;
    }
}

VQ34_API void AMRHIS34DATA_FREE(HisDataRequest* results, int32_t count) {
    // Frees an answer taken with AMRHIS34DATA_RDY: every entry is released, then the array.
    free_answer<HisDataRequest, async::kData>(results, count);
}
VQ34_API void AMRHIS34INTERPOLATE_FREE(HisInterpRequest* results, int32_t count) {
    free_answer<HisInterpRequest, async::kInterp>(results, count);
}
VQ34_API void AMRHIS34AGGR_FREE(HisAggrRequest* results, int32_t count) {
    free_answer<HisAggrRequest, async::kAggr>(results, count);
}

VQ34_API int32_t GetCallbackStatus(int32_t wait_ms) {
    try {
        // Returns 1 when the server's status call came in within `wait_ms`, and 0 otherwise.
        return callback_status(wait_ms);
    } catch (...) {
        return 0;
    }
}

VQ34_API void callback_request(int32_t a, int32_t b) {
    try {
        // Without a target, nothing is sent. The status in the reply is not reported to the
        // caller.
        if (!probe_target()) return;
        DaClearError();
        CallbackRequestArgs args;
        args.a = a;
        args.b = b;
        AsyncStatusResult r;
        if (call<proto::CallbackRequest>(args, r)) call_end<proto::CallbackRequest>(r);
    } catch (...) {
    }
}

}  // extern "C"
