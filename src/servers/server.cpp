// Server entries, the server table, the per-thread slots and the library state.
//
// Reference counting: the table holds one reference on each of its entries,
// every thread slot (default, current, search list) one on the entry it names,
// every look-up one until its caller gives it back.  Removing an entry from
// the table unlinks it at once and marks it removal-pending; the holder that
// gives back the last reference frees it (ending its connection first).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "base/log.h"
#include "base/messages.h"
#include "servers/connect.h"
#include "servers/server.h"
#include "servers/table_internal.h"

namespace vq34 {

namespace {

struct Table {
    std::recursive_mutex lock;
    DaServer* first = nullptr;
    DaServer* last = nullptr;
    std::atomic<int16_t> count{0};
    std::atomic<int16_t> low{0};
    std::atomic<int16_t> high{0};
    DaServer* by_index[kMaxServerIndex + 1] = {};
};

// Never destroyed: threads that end after the library's static objects are
// gone must still be able to give their references back.
Table& table() {
    static Table* t = new Table;
    return *t;
}

struct LibraryState {
    std::mutex state_lock;
    int32_t start_count = 0;
    std::atomic<bool> initialised{false};
    std::atomic<bool> stopping{false};
    std::atomic<int32_t> default_version{5};
    std::atomic<int32_t> client_version{5001};
};

LibraryState& lib() {
    static LibraryState* l = new LibraryState;
    return *l;
}

std::atomic<int32_t> g_live{0};

// Marker values of DaServer::removal_pending.
constexpr int32_t kInTable = 0;
constexpr int32_t kPending = 1;
constexpr int32_t kFreeing = 2;

// ---- per-thread slots ----
struct ThreadSlots {
    DaServer* current = nullptr;
    DaServer* def = nullptr;
    std::vector<DaServer*> search;  // referenced entries; empty = no list
    ~ThreadSlots();
};

thread_local ThreadSlots t_slots;
thread_local bool t_slots_gone = false;  // set once the thread's slots are destroyed

ThreadSlots* slots() { return t_slots_gone ? nullptr : &t_slots; }

void release_search(ThreadSlots& t) {
    std::vector<DaServer*> old;
    old.swap(t.search);
    for (DaServer* s : old) server_release(s);
}

// Giving a reference back may free an entry, and freeing may briefly store
// it in these slots again (ending its connection): repeat until empty.
ThreadSlots::~ThreadSlots() {
    for (int round = 0; round < 8 && (current || def || !search.empty()); ++round) {
        release_search(*this);
        DaServer* c = current;
        current = nullptr;
        if (c) server_release(c);
        DaServer* d = def;
        def = nullptr;
        if (d) server_release(d);
    }
    t_slots_gone = true;
}

void store_slot(DaServer*& slot, DaServer* s) {
    if (slot == s) return;
    if (s) server_addref(s);
    DaServer* old = slot;
    slot = s;
    if (old) server_release(old);
}

// Ends the entry's connection and frees it. The thread's slots are kept
// as they were around the end call, which works on the thread's slots.
void free_entry(DaServer* s) {
    ThreadSlots* t = slots();
    if (t && (s->client || s->callback)) {
        DaServer* keep_cur = t->current;
        DaServer* keep_def = t->def;
        if (keep_cur) server_addref(keep_cur);
        if (keep_def) server_addref(keep_def);
        end_server(s);
        if ((t = slots())) {
            store_slot(t->current, keep_cur);
            store_slot(t->def, keep_def);
        }
        if (keep_cur) server_release(keep_cur);
        if (keep_def) server_release(keep_def);
    } else if (s->client || s->callback) {
        // The freeing thread is ending (its slots are gone): no end call can
        // be made through it, but the connection must still be closed.
        close_server(s);
    }
    delete s;
    g_live.fetch_sub(1, std::memory_order_relaxed);
}

void update_bounds_locked(Table& t) {
    t.low.store(t.first ? t.first->index : 0, std::memory_order_release);
    t.high.store(t.last ? t.last->index : 0, std::memory_order_release);
}

// Keeps a reference to be given back later (at once when memory runs out).
void defer_release(std::vector<DaServer*>& drop, DaServer* s) {
    try {
        drop.push_back(s);
    } catch (...) {
        server_release(s);
    }
}

// Takes an entry out of the table (table lock held). The table's reference
// and those of the thread's slots go into `drop`, to be given back without
// the lock (the last one ends the connection, which may wait on the network).
void remove_entry_locked(Table& t, DaServer* s, std::vector<DaServer*>& drop) {
    if (ThreadSlots* ts = slots()) {
        if (ts->def == s) {
            ts->def = nullptr;
            defer_release(drop, s);
        }
        if (ts->current == s) {
            ts->current = nullptr;
            defer_release(drop, s);
        }
        for (auto it = std::find(ts->search.begin(), ts->search.end(), s); it != ts->search.end();
             it = std::find(ts->search.begin(), ts->search.end(), s)) {
            ts->search.erase(it);
            defer_release(drop, s);
        }
    }
    if (s->prev) s->prev->next = s->next; else t.first = s->next;
    if (s->next) s->next->prev = s->prev; else t.last = s->prev;
    s->prev = s->next = nullptr;
    if (s->index >= 1 && s->index <= kMaxServerIndex && t.by_index[s->index] == s) t.by_index[s->index] = nullptr;
    t.count.fetch_sub(1, std::memory_order_acq_rel);
    update_bounds_locked(t);
    s->removal_pending.store(kPending, std::memory_order_release);
    defer_release(drop, s);
}

}  // namespace

// ---- entries and references ----

DaServer* server_new() {
    DaServer* s = new (std::nothrow) DaServer;
    if (!s) return nullptr;
    s->version = library_default_version();
    g_live.fetch_add(1, std::memory_order_relaxed);
    return s;
}

void server_discard(DaServer* s) {
    if (!s) return;
    s->removal_pending.store(kFreeing, std::memory_order_release);
    free_entry(s);
}

void server_addref(DaServer* s) {
    if (s) s->refcount.fetch_add(1, std::memory_order_relaxed);
}

void server_release(DaServer* s) {
    if (!s) return;
    int32_t left = s->refcount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left < 1 && s->removal_pending.load(std::memory_order_acquire) == kPending) {
        int32_t expected = kPending;
        if (s->removal_pending.compare_exchange_strong(expected, kFreeing, std::memory_order_acq_rel)) free_entry(s);
    }
}

int32_t server_live_count() { return g_live.load(std::memory_order_relaxed); }

// ---- look-ups ----

DaServer* server_lookup(int index) {
    Table& t = table();
    if (index < 1 || index > kMaxServerIndex) return nullptr;
    std::lock_guard<std::recursive_mutex> g(t.lock);
    DaServer* s = t.by_index[index];
    server_addref(s);
    return s;
}

DaServer* server_lookup_alias(const char* alias) {
    if (!alias) return nullptr;
    size_t n = strnlen(alias, 130);
    if (n == 0 || n > 128) return nullptr;
    const char* b = alias;
    const char* e = alias + n;
    while (b < e && std::isspace(static_cast<unsigned char>(*b))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(e[-1]))) --e;
    char up[129];
    size_t len = static_cast<size_t>(e - b);
    for (size_t i = 0; i < len; ++i) up[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(b[i])));
    up[len] = '\0';
    if (len == 0) return nullptr;
    std::lock_guard<std::recursive_mutex> g(table().lock);
    DaServer* s = table_find_alias_locked(up);
    server_addref(s);
    return s;
}

// ---- the table ----

std::recursive_mutex& table_lock() { return table().lock; }
int16_t table_count() { return table().count.load(std::memory_order_acquire); }
int16_t table_low_index() { return table().low.load(std::memory_order_acquire); }
int16_t table_high_index() { return table().high.load(std::memory_order_acquire); }

DaServer* table_find_locked(int index) {
    if (index < 1 || index > kMaxServerIndex) return nullptr;
    return table().by_index[index];
}

DaServer* table_find_alias_locked(const char* upper_alias) {
    if (!upper_alias || !*upper_alias) return nullptr;
    for (DaServer* s = table().first; s; s = s->next)
        if (s->alias[0] && std::strcmp(s->alias, upper_alias) == 0) return s;
    return nullptr;
}

DaServer* table_first_locked() { return table().first; }

void table_insert_locked(DaServer* s) {
    Table& t = table();
    DaServer* at = t.first;
    while (at && at->index < s->index) at = at->next;
    s->next = at;
    s->prev = at ? at->prev : t.last;
    if (s->prev) s->prev->next = s; else t.first = s;
    if (at) at->prev = s; else t.last = s;
    t.by_index[s->index] = s;
    s->removal_pending.store(kInTable, std::memory_order_release);
    server_addref(s);
    t.count.fetch_add(1, std::memory_order_acq_rel);
    update_bounds_locked(t);
}

int table_snapshot(DaServer** out, int capacity) {
    Table& t = table();
    std::lock_guard<std::recursive_mutex> g(t.lock);
    int n = 0;
    for (DaServer* s = t.first; s && n < capacity; s = s->next) {
        server_addref(s);
        out[n++] = s;
    }
    return n;
}

void table_clear() {
    Table& t = table();
    std::vector<DaServer*> drop;
    if (ThreadSlots* ts = slots()) {
        store_slot(ts->def, nullptr);
        store_slot(ts->current, nullptr);
    }
    {
        std::lock_guard<std::recursive_mutex> g(t.lock);
        try {
            drop.reserve(static_cast<size_t>(t.count.load(std::memory_order_relaxed)) + 8);
        } catch (...) {
        }
        while (t.first) remove_entry_locked(t, t.first, drop);
        t.count.store(0, std::memory_order_release);
        update_bounds_locked(t);
    }
    // Entries whose last reference goes here are ended (end call, close)
    // without the table lock.
    for (DaServer* s : drop) server_release(s);
}

// ---- per-thread slots ----

DaServer* thread_current() {
    ThreadSlots* t = slots();
    return t ? t->current : nullptr;
}

DaServer* thread_default_slot() {
    ThreadSlots* t = slots();
    return t ? t->def : nullptr;
}

DaServer* thread_default() {
    if (DaServer* d = thread_default_slot()) return d;
    std::lock_guard<std::recursive_mutex> g(table().lock);
    return table().first;
}

DaServer* thread_default_ref() {
    if (DaServer* d = thread_default_slot()) {
        server_addref(d);
        return d;
    }
    std::lock_guard<std::recursive_mutex> g(table().lock);
    DaServer* s = table().first;
    server_addref(s);
    return s;
}

void thread_set_current(DaServer* s) {
    if (ThreadSlots* t = slots()) store_slot(t->current, s);
}

void thread_set_default(DaServer* s) {
    if (ThreadSlots* t = slots()) store_slot(t->def, s);
}


int thread_search_count() {
    ThreadSlots* t = slots();
    return t ? static_cast<int>(t->search.size()) : 0;
}

DaServer* thread_search_at(int i) {
    ThreadSlots* t = slots();
    if (!t || i < 0 || i >= static_cast<int>(t->search.size())) return nullptr;
    return t->search[static_cast<size_t>(i)];
}

bool thread_set_search(DaServer* const* list, int n) {
    ThreadSlots* t = slots();
    if (!t) return false;
    std::vector<DaServer*> fresh;
    try {
        fresh.reserve(static_cast<size_t>(n > 0 ? n : 0));
    } catch (...) {
        return false;
    }
    for (int i = 0; i < n; ++i) {
        server_addref(list[i]);
        fresh.push_back(list[i]);
    }
    release_search(*t);
    t->search.swap(fresh);
    return true;
}

void thread_drop_search() {
    if (ThreadSlots* t = slots()) release_search(*t);
}

// ---- the library ----

bool library_initialised() { return lib().initialised.load(std::memory_order_acquire); }
bool library_stopping() { return lib().stopping.load(std::memory_order_acquire); }
int32_t library_default_version() { return lib().default_version.load(std::memory_order_relaxed); }
int32_t library_client_version() { return lib().client_version.load(std::memory_order_relaxed); }

std::mutex& state_lock() { return lib().state_lock; }
int32_t& library_start_count() { return lib().start_count; }
void library_set_initialised(bool on) { lib().initialised.store(on, std::memory_order_release); }
void library_set_stopping(bool on) { lib().stopping.store(on, std::memory_order_release); }
void library_set_versions(int32_t default_version, int32_t client_version) {
    lib().default_version.store(default_version, std::memory_order_relaxed);
    lib().client_version.store(client_version, std::memory_order_relaxed);
}

// ---- what the log and the message texts learn of the table ----

namespace {

bool log_context(uint16_t* flags, int* index) {
    DaServer* s = thread_current();
    if (!s) return false;
    *flags = s->log_flags;
    *index = s->index;
    return true;
}

bool server_name(int16_t index, int16_t* group, char* name, size_t cap) {
    DaServer* s = server_lookup(index);
    if (!s) return false;
    *group = s->group;
    std::snprintf(name, cap, "%s", s->alias[0] ? s->alias : s->host);
    server_release(s);
    return true;
}

const bool g_sources_set = [] {
    set_log_context_source(&log_context);
    set_server_name_source(&server_name);
    return true;
}();

}  // namespace

}  // namespace vq34
