// Exported calls on the server table: adding servers, look-ups, selection,
// search lists, enumeration and descriptions.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/log.h"
#include "servers/config.h"
#include "servers/identity.h"
#include "servers/connect.h"
#include "servers/server.h"
#include "servers/table_internal.h"

namespace vq34 {

namespace {

// A null error block is allowed; every status write goes through here, so callers need not test
// it.
void set_eb(ERRBLOCK* eb, int16_t code, int32_t arg1, int32_t arg2) {
    if (!eb) return;
    eb->code = code;
    eb->arg1 = arg1;
    eb->arg2 = arg2;
}

// Copies a fixed text field that may lack its terminator.
void copy_field(char* dst, size_t dst_size, const char* src, size_t src_size) {
    // strnlen stops at src_size, so an unterminated source is read no further than its field; the
    // length is then cut to dst_size - 1 so the terminator fits. Example: a full 81-byte host into
    // a 129-byte buffer copies 81 characters and a terminator. dst_size must be at least 1.
    size_t n = strnlen(src, src_size);
    n = std::min(n, dst_size - 1);
    memcpy(dst, src, n);
    dst[n] = '\0';
}

// Default and current servers of the thread, held for the length of a scope
// and put back at its end.
struct SlotGuard {
    DaServer* cur;
    DaServer* def;
    // Both slots are referenced so the entries stay valid even if they leave the table during the
    // scope.
    SlotGuard() : cur(thread_current()), def(thread_default_slot()) {
        server_addref(cur);
        server_addref(def);
    }
    ~SlotGuard() {
        // The slots are stored back before the guard's own references are released, since storing
        // takes a reference of its own.
        thread_set_current(cur);
        thread_set_default(def);
        server_release(cur);
        server_release(def);
    }
    SlotGuard(const SlotGuard&) = delete;
    SlotGuard& operator=(const SlotGuard&) = delete;
};

// Entries being added: their index and alias are taken while they connect
// outside the table lock (guarded by the table lock).
std::vector<DaServer*>& adding() {
    // Entries that are connecting are not yet in the table, so index and alias checks must also
    // look here, or two concurrent adds could take the same index or alias.
    static auto* v = new std::vector<DaServer*>;  // never destroyed
    return *v;
}

DaServer* adding_index_locked(int index) {
    for (DaServer* a : adding())
        if (a->index == index) return a;
    return nullptr;
}

DaServer* adding_alias_locked(const char* upper_alias) {
    // An empty alias means none and never conflicts.
    if (!upper_alias[0]) return nullptr;
    for (DaServer* a : adding())
        if (a->alias[0] && strcmp(a->alias, upper_alias) == 0) return a;
    return nullptr;
}

void adding_remove_locked(DaServer* s) {
    auto& v = adding();
    v.erase(std::remove(v.begin(), v.end(), s), v.end());
}

int32_t add_server(const char* line, ERRBLOCK* eb) {
    // Identity of the process, then the computer and module names.
    if (identity_from_process() != 0) {
        set_eb(eb, DA_NO_SECURITY_CONTEXT, 0, 0);
        return 0;
    }
    identity_note_names();
    if (!library_stopping()) background_start();

    DaServer* s = server_new();
    if (!s) {
        da_log(kLogError, "Error in allocating memory.\n");
        set_eb(eb, DA_NO_MEMORY, 0, 0);
        return 0;
    }
    if (!config_parse_line(s, line ? line : "", eb)) {
        da_log(kLogError, "Error in parsing arguments in configuration line.\n");
        server_discard(s);
        return 0;
    }

    int16_t previous_default = 0;
    int32_t result = 0;
    {
        // The index and alias are checked and taken under the table lock; the
        // connection is made without it, so that look-ups and calls on other
        // servers go on meanwhile.
        std::unique_lock<std::recursive_mutex> g(table_lock());
        // Refusals below are messages, not errors: the caller has the status.
        int index = s->index;
        // Index 0 means the line gave none: one past the highest index in the table and among
        // entries being added is taken. Example: table highest 4 and one entry being added at 6
        // gives 7.
        if (index == 0) {
            index = table_high_index() + 1;
            for (DaServer* a : adding()) index = std::max(index, a->index + 1);
        }
        // Also checked after automatic choice, so a table whose highest index is 1023 refuses a
        // new entry with index 1024.
        if (index < 1 || index > kMaxServerIndex) {
            da_log(kLogMessage, "Server Index %d is out of range %d - %d.\n", index, 1, kMaxServerIndex);
            set_eb(eb, DA_SERVER_INDEX_RANGE, 1, kMaxServerIndex);
            g.unlock();
            server_discard(s);
            return 0;
        }
        if (table_find_locked(index) || adding_index_locked(index)) {
            set_eb(eb, DA_SERVER_INDEX_IN_USE, index, 0);
            da_log(kLogMessage, "Server index %d is already in use.\n", index);
            g.unlock();
            server_discard(s);
            return 0;
        }
        DaServer* other = table_find_alias_locked(s->alias);
        if (!other) other = adding_alias_locked(s->alias);
        if (other) {
            set_eb(eb, DA_ALIAS_IN_USE, other->index, 0);
            da_log(kLogMessage, "Alias %s is already in use.\n", s->alias);
            g.unlock();
            server_discard(s);
            return 0;
        }
        // Listed as being added before the lock is dropped, so until adding_remove_locked other
        // adds see its index and alias as taken.
        s->index = static_cast<int16_t>(index);
        try {
            adding().push_back(s);
        } catch (...) {
            g.unlock();
            server_discard(s);
            throw;
        }

        // The thread's default server: its chosen one, else the table's first
        // entry (a thread that never chose one keeps using that entry).
        previous_default = GET_DEFAULT_NODE();
        g.unlock();

        // connect_current_server works on the thread's current slot, so the new entry is put into
        // both slots first; the previous default is restored at the end.
        thread_set_default(s);
        thread_set_current(s);
        s->state.store(DA_STATE_CONNECTING);
        bool connected = false;
        try {
            connected = connect_current_server() != 0;
        } catch (...) {
            g.lock();
            adding_remove_locked(s);
            g.unlock();
            thread_set_current(nullptr);
            thread_set_default(nullptr);
            server_discard(s);
            throw;
        }
        // Only a state still reading connecting is reset; any state the connection attempt set
        // itself is kept.
        if (!connected && s->state.load() == DA_STATE_CONNECTING) s->state.store(DA_STATE_NOT_CONNECTED);

        g.lock();
        adding_remove_locked(s);
        // With kLogFatal a failed connection refuses the entry and reports the thread's last
        // error; without it the entry joins the table unconnected and its index is returned.
        if (!connected && (s->log_flags & kLogFatal)) {
            g.unlock();
            da_log(kLogError, "Server connection failure is FATAL.\n");
            const int32_t why = thread_last_error();
            thread_set_current(nullptr);
            thread_set_default(nullptr);
            server_discard(s);
            set_eb(eb, static_cast<int16_t>(why), 0, 0);
        } else {
            table_insert_locked(s);
            set_eb(eb, 0, 0, 0);
            result = index;
        }
    }
    // A thread that had a default gets it back; with previous_default 0 the new entry stays the
    // default after a success, and both slots stay cleared after a fatal failure.
    if (previous_default >= 1) DaSetDefaultServer(previous_default, nullptr);
    return result;
}

// Configuration line for an identity record.
std::string id_line(const DA_SERVER_ID* id, bool with_options) {
    // Each buffer is one byte larger than its record field, so an unterminated field still ends
    // with a terminator.
    char host[sizeof id->host_name + 1], service[sizeof id->service_name + 1];
    copy_field(host, sizeof host, id->host_name, sizeof id->host_name);
    copy_field(service, sizeof service, id->service_name, sizeof id->service_name);
    char buf[1024];
    std::string line;
    // A group of 1 or more takes the place of the service name. Example: host "h" with group 2
    // gives "h 2".
    if (id->group >= 1) snprintf(buf, sizeof buf, "%s %d", host, id->group);
    else snprintf(buf, sizeof buf, "%s %s", host, service);
    line = buf;
    if (id->port > 0) {
        snprintf(buf, sizeof buf, " /PORT=%d", id->port);
        line += buf;
    }
    // Without options the line holds only the host, service or group, and port.
    if (!with_options) return line;
    char alias[sizeof id->alias + 1], gmt[sizeof id->gmt_offset + 1];
    copy_field(alias, sizeof alias, id->alias, sizeof id->alias);
    copy_field(gmt, sizeof gmt, id->gmt_offset, sizeof id->gmt_offset);
    if (alias[0]) line += std::string(" /ALIAS=") + alias;
    if (gmt[0]) line += std::string(" /GMTOFFSET=") + gmt;
    static const struct {
        uint32_t bit;
        const char* text;
    } kFlags[] = {{DA_OPT_NOLOG, " /NOLOG"},   {DA_OPT_NOERR, " /NOERR"},   {DA_OPT_NOMSG, " /NOMSG"},
                  {DA_OPT_STDERR, " /STDERR"}, {DA_OPT_NEWLOG, " /NEWLOG"}, {DA_OPT_FATAL, " /FATAL"}};
    for (const auto& f : kFlags)
        if (id->option_bits & f.bit) line += f.text;
    const struct {
        int32_t value;
        const char* fmt;
    } kValues[] = {{id->opt_r, " /R=%d"}, {id->opt_i, " /I=%d"}, {id->opt_t, " /T=%d"},
                   {id->opt_s, " /S=%d"}, {id->opt_v, " /V=%d"}, {id->opt_p, " /P=%d"},
                   {id->opt_server_index, " /SERVERINDEX=%d"}};
    // Zero values are left out, so a record cannot put an explicit 0 for any of these options into
    // the line.
    for (const auto& v : kValues)
        if (v.value != 0) {
            snprintf(buf, sizeof buf, v.fmt, v.value);
            line += buf;
        }
    return line;
}

// A text field of an identity record that holds what the line's grammar
// reads as a separator or an option mark would change what the line built
// from it says (a "/" in an alias starts a new option): such a record is
// refused with the status of the field concerned, 0 when all are sound.
int16_t id_fields_status(const DA_SERVER_ID* id) {
    // Scans each field up to its terminator or its size, whichever comes first.
    auto holds = [](const char* field, size_t size, const char* chars) {
        for (size_t i = 0; i < size && field[i]; ++i)
            if (strchr(chars, field[i])) return true;
        return false;
    };
    if (holds(id->host_name, sizeof id->host_name, " \t\r\n,/")) return DA_CONFIG_LINE_ERROR;
    // The service name is checked only when it goes into the line, which is when no group is
    // given.
    if (id->group < 1 && holds(id->service_name, sizeof id->service_name, " \t\r\n,/"))
        return DA_INVALID_SERVICE_NAME;
    if (holds(id->alias, sizeof id->alias, "/\r\n")) return DA_INVALID_ALIAS;
    if (holds(id->gmt_offset, sizeof id->gmt_offset, "/\r\n")) return DA_CONFIG_LINE_ERROR;
    return 0;
}

// Identity record of an entry (host, service, port, group).
void entry_identity(const DaServer* s, DA_SERVER_ID* id) {
    memset(id, 0, sizeof *id);
    copy_field(id->host_name, sizeof id->host_name, s->host, sizeof s->host);
    copy_field(id->service_name, sizeof id->service_name, s->service, sizeof s->service);
    id->port = s->port;
    id->group = s->group;
}

void fill_info(const DaServer* s, int32_t mask, DA_SERVER_INFO* info) {
    // A mask of 0 fills every part.
    if (mask == 0) mask = DA_INFO_ALL;
    info->server_index = s->index;
    if (mask & DA_INFO_IDENTITY) entry_identity(s, &info->identity);
    if (mask & DA_INFO_HOST) copy_field(info->host_name, sizeof info->host_name, s->host, sizeof s->host);
    if (mask & DA_INFO_ALIAS) copy_field(info->alias, sizeof info->alias, s->alias, sizeof s->alias);
    // Connected maps to 1, every other state to 2.
    if (mask & DA_INFO_STATE) info->state = s->state.load() == DA_STATE_CONNECTED ? 1 : 2;
    if (mask & DA_INFO_WORD1) info->word1 = s->report[0];
    if (mask & DA_INFO_WORDS23) {
        info->word2 = s->report[1];
        info->word3 = s->report[2];
    }
}

int32_t set_default(int16_t index, ERRBLOCK* eb) {
    DaServer* s = server_lookup(index);
    // Returns 1 whenever the index exists and selects it even when it is disabled or down; those
    // cases are only reported in the error block.
    set_eb(eb, 0, 0, 0);
    if (!s) return 0;
    thread_set_default(s);
    thread_set_current(s);
    if (s->disabled.load()) set_eb(eb, DA_SERVER_DISABLED, 0, 0);
    else if (s->state.load() != DA_STATE_CONNECTED) set_eb(eb, DA_SERVER_DOWN, index, 0);
    server_release(s);
    return 1;
}

int32_t select_server(int16_t index, ERRBLOCK* eb) {
    // No table lock while connecting: the state moved to 3 keeps other
    // connectors away, the reference keeps the entry.
    DaServer* s = server_lookup(index);
    int32_t status;
    if (!s) {
        status = DA_INVALID_SERVER_INDEX;
    } else if (s->disabled.load()) {
        status = DA_SERVER_DISABLED;
    } else {
        // Only one thread may move the entry to connecting: the background
        // pass and DaReconnectServer claim it the same way.
        int16_t st = s->state.load();
        // When another thread has already claimed the entry, this one skips the attempt and goes
        // by the state it reads next, which gives DA_SERVER_DOWN unless that thread has finished
        // connecting.
        if ((st == DA_STATE_CONNECTION_LOST || st == DA_STATE_NOT_CONNECTED) &&
            s->state.compare_exchange_strong(st, DA_STATE_CONNECTING)) {
            thread_set_default(s);
            thread_set_current(s);
            if (connect_current_server()) {
                uint32_t ms = 0;
                // After a successful connection a round-trip probe is made; its result is not
                // checked here.
                round_trip_probe(&ms);
            } else if (s->state.load() == DA_STATE_CONNECTING) {
                s->state.store(DA_STATE_NOT_CONNECTED);
            }
        }
        if (s->state.load() == DA_STATE_CONNECTED) {
            DaServer* one[1] = {s};
            // A successful selection narrows the thread's search list to this one server.
            if (thread_set_search(one, 1)) {
                thread_set_default(s);
                status = 0;
            } else {
                status = DA_NO_MEMORY;
            }
        } else {
            status = DA_SERVER_DOWN;
        }
    }
    // An unknown index reports 0 as the block's first argument.
    set_eb(eb, static_cast<int16_t>(status), s ? s->index : 0, 0);
    server_release(s);
    return status;
}

// Servers to visit: the thread's search list, else the table (referenced).
std::vector<DaServer*> servers_to_visit() {
    std::vector<DaServer*> list;
    // Search list entries are borrowed from the thread, so each is referenced here to match the
    // references the table snapshot holds and the releases in enumerate.
    int n = thread_search_count();
    if (n > 0) {
        for (int i = 0; i < n; ++i) {
            DaServer* s = thread_search_at(i);
            server_addref(s);
            list.push_back(s);
        }
        return list;
    }
    std::lock_guard<std::recursive_mutex> g(table_lock());
    list.resize(static_cast<size_t>(table_count()));
    // The vector is cut to the count table_snapshot reports it stored.
    list.resize(static_cast<size_t>(table_snapshot(list.data(), static_cast<int>(list.size()))));
    return list;
}

template <class Visit>
int32_t enumerate(int32_t mask, Visit&& visit) {
    // Each visit makes the visited server current and default; the guard puts the caller's slots
    // back when the enumeration ends or throws.
    SlotGuard keep;
    std::vector<DaServer*> list = servers_to_visit();
    int32_t calls = 0;
    size_t i = 0;
    try {
        for (; i < list.size(); ++i) {
            DA_SERVER_INFO info;
            memset(&info, 0, sizeof info);
            info.size = sizeof info;
            info.mask = mask;
            fill_info(list[i], mask, &info);
            // The server is made current and default before the callback, so calls the callback
            // makes go to it.
            thread_set_current(list[i]);
            thread_set_default(list[i]);
            ++calls;
            if (!visit(&info)) break;
        }
    } catch (...) {
        // Every reference taken is given back on both paths, including those for entries after a
        // break.
        for (DaServer* s : list) server_release(s);
        throw;
    }
    for (DaServer* s : list) server_release(s);
    // Counts visits, the one whose callback stopped the loop included.
    return calls;
}

}  // namespace

}  // namespace vq34

using namespace vq34;

extern "C" {

VQ34_API int32_t DaAddServer(const char* config_line, ERRBLOCK* eb) {
    try {
        return add_server(config_line, eb);
    } catch (...) {
        set_eb(eb, DA_NO_MEMORY, 0, 0);
        return 0;
    }
}

VQ34_API int32_t DaAddServerById(const DA_SERVER_ID* identity, int32_t force, ERRBLOCK* eb) {
    try {
        set_eb(eb, 0, 0, 0);
        if (!identity) {
            set_eb(eb, DA_CONFIG_LINE_ERROR, 0, 0);
            return 0;
        }
        if (!force) {
            // Without force an existing entry with the same host name and group is reused and its
            // index returned.
            if (int32_t existing = DaLookupServerId(identity)) return existing;
        }
        if (int16_t bad = id_fields_status(identity)) {
            da_log(kLogError, "Error in parsing arguments in configuration line.\n");
            set_eb(eb, bad, 0, 0);
            return 0;
        }
        std::string line = id_line(identity, true);
        return add_server(line.c_str(), eb);
    } catch (...) {
        set_eb(eb, DA_NO_MEMORY, 0, 0);
        return 0;
    }
}

VQ34_API int32_t DaLookupAlias(const char* alias) {
    DaServer* s = server_lookup_alias(alias);
    int32_t index = s ? s->index : 0;
    server_release(s);
    return index;
}

VQ34_API int32_t DaCompareServerIds(const DA_SERVER_ID* a, const DA_SERVER_ID* b) {
    if (!a || !b) return 0;
    // Only the host name and group are compared; service and port are ignored. Example: two
    // records with the same host, group 0 and different services match.
    return strncmp(a->host_name, b->host_name, sizeof a->host_name) == 0 && a->group == b->group ? 1 : 0;
}

VQ34_API int32_t DaLookupServerId(const DA_SERVER_ID* identity) {
    if (!identity) return 0;
    std::lock_guard<std::recursive_mutex> g(table_lock());
    // Only table entries are compared, so an entry still being added is not found; the first match
    // wins.
    for (DaServer* s = table_first_locked(); s; s = s->next) {
        DA_SERVER_ID id;
        entry_identity(s, &id);
        if (DaCompareServerIds(&id, identity)) return s->index;
    }
    return 0;
}

VQ34_API void DaGetAliasByServerId(int16_t index, char* alias, int16_t* status) {
    DaServer* s = server_lookup(index);
    if (alias) {
        if (s) copy_field(alias, sizeof s->alias, s->alias, sizeof s->alias);
        else alias[0] = '\0';
    }
    // Status 3 means the index is not in the table.
    if (status) *status = s ? 0 : 3;
    server_release(s);
}

VQ34_API int32_t DaEnableServer(int16_t index) {
    DaServer* s = server_lookup(index);
    if (!s) return 0;
    s->disabled.store(0);
    server_release(s);
    return 1;
}

VQ34_API int32_t DaDisableServer(int16_t index) {
    DaServer* s = server_lookup(index);
    if (!s) return 0;
    s->disabled.store(1);
    server_release(s);
    return 1;
}

VQ34_API int32_t DaSetCurrentServer(uint16_t index) {
    // Two reserved index values leave the slot unchanged or copy the default into the current
    // slot.
    if (index == DA_SERVER_UNCHANGED) return 1;
    if (index == DA_SERVER_DEFAULT_AS_CURRENT) {
        DaServer* d = thread_default_ref();
        if (!d) return 0;
        thread_set_current(d);
        server_release(d);
        return 1;
    }
    DaServer* s = server_lookup(index);
    if (!s) return 0;
    thread_set_current(s);
    server_release(s);
    return 1;
}

VQ34_API int32_t DaSetDefaultServer(int16_t index, ERRBLOCK* eb) { return set_default(index, eb); }

VQ34_API int32_t SET_DEFAULT_NODE(int16_t index, ERRBLOCK* eb) {
    // Returns 1 even when the index is unknown; only the error block tells the outcome.
    set_default(index, eb);
    return 1;
}

VQ34_API int32_t SET_DEFAULT_ALIAS(const char* alias) {
    DaServer* s = server_lookup_alias(alias);
    if (!s) return 0;
    thread_set_default(s);
    thread_set_current(s);
    server_release(s);
    return 1;
}

VQ34_API char* GET_DEFAULT_ALIAS(char* buffer) {
    if (!buffer) return nullptr;
    buffer[0] = '\0';
    DaServer* d = thread_default_ref();
    if (!d) return nullptr;
    copy_field(buffer, sizeof d->alias, d->alias, sizeof d->alias);
    server_release(d);
    return buffer;
}

VQ34_API int32_t DaSelectServer(int16_t index, ERRBLOCK* eb) {
    try {
        return select_server(index, eb);
    } catch (...) {
        set_eb(eb, DA_NO_MEMORY, index, 0);
        return DA_NO_MEMORY;
    }
}

VQ34_API int32_t DaSetSearchList(const int16_t* indexes, int32_t count, int32_t* processed) {
    if (processed) *processed = 0;
    if (count == 0) {
        thread_drop_search();
        return 1;
    }
    if (!indexes || count < 0) return 0;
    try {
        std::vector<DaServer*> list;
        // The reservation is capped at kMaxServerIndex so a large count does not reserve a large
        // block before any index is checked.
        list.reserve(static_cast<size_t>(std::min<int32_t>(count, kMaxServerIndex)));
        bool ok = true;
        int32_t seen = 0;
        for (int32_t i = 0; i < count; ++i) {
            // The failing index is counted too: indexes {1, 9} with 9 unknown gives processed 2
            // and a return of 0.
            ++seen;
            DaServer* s = server_lookup(indexes[i]);
            if (!s) {
                ok = false;
                break;
            }
            list.push_back(s);
        }
        if (processed) *processed = seen;
        // The thread's search list is replaced only when every index resolved.
        if (ok) ok = thread_set_search(list.data(), static_cast<int>(list.size()));
        for (DaServer* s : list) server_release(s);
        return ok ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

VQ34_API int32_t DaGetSearchList(int16_t* indexes, int32_t capacity) {
    int n = thread_search_count();
    if (n > 0) {
        // Returns the full count even when capacity is smaller, so a caller can size its buffer;
        // at most capacity entries are written.
        for (int i = 0; indexes && i < n && i < capacity; ++i) indexes[i] = thread_search_at(i)->index;
        return n;
    }
    std::lock_guard<std::recursive_mutex> g(table_lock());
    int i = 0;
    for (DaServer* s = table_first_locked(); s && indexes && i < capacity; s = s->next) indexes[i++] = s->index;
    // As above, the table's count is returned whatever capacity allowed.
    return table_count();
}

VQ34_API void DaResetSearchList(void) { thread_drop_search(); }

VQ34_API int32_t DaGetServerInfo(int16_t index, DA_SERVER_INFO* info) {
    if (!info) return 0;
    DaServer* s = nullptr;
    if (index == DA_INFO_DEFAULT_SERVER) {
        s = thread_default_ref();
    } else if (index == DA_INFO_CURRENT_SERVER) {
        // The current slot is borrowed, so it is referenced here to match the release below.
        s = thread_current();
        server_addref(s);
    } else {
        s = server_lookup(index);
    }
    if (!s) return 0;
    fill_info(s, info->mask, info);
    server_release(s);
    return 1;
}

VQ34_API int32_t DaEnumServers(int32_t mask, DA_ENUM_CALLBACK callback, void* user) {
    if (!callback) return 0;
    try {
        return enumerate(mask, [&](DA_SERVER_INFO* info) { return callback(info, user) != 0; });
    } catch (...) {
        return 0;
    }
}

VQ34_API int32_t DaGetServerList(int32_t mask, DA_SERVER_INFO* list, int32_t capacity) {
    if (!list || capacity < 1) return 0;
    int32_t filled = 0;
    try {
        enumerate(mask, [&](DA_SERVER_INFO* info) {
            list[filled++] = *info;
            // Stops once the buffer is full; filled counts the copies made.
            return filled < capacity;
        });
    } catch (...) {
    }
    return filled;
}

VQ34_API int32_t DaGetServersSummary(DA_SERVER_SUMMARY** summaries, int16_t* count) {
    if (!summaries || !count) return 0;
    *summaries = nullptr;
    *count = 0;
    // The buffer is sized from the table count, and the callback stops once n records are filled.
    const int16_t n = table_count();
    if (n < 1) return 1;
    auto* out = static_cast<DA_SERVER_SUMMARY*>(DaCalloc(static_cast<size_t>(n), sizeof(DA_SERVER_SUMMARY)));
    if (!out) return 0;
    int16_t filled = 0;
    try {
        // Read before enumerate changes the slots on each visit, so the roles reflect the caller's
        // own default and current servers.
        const int16_t def = GET_DEFAULT_NODE();
        const int16_t cur = GET_CURRENT_NODE();
        enumerate(DA_INFO_ALL, [&](DA_SERVER_INFO* info) {
            DA_SERVER_SUMMARY& r = out[filled++];
            r.size = sizeof r;
            r.server_index = info->server_index;
            copy_field(r.host_name, sizeof r.host_name, info->host_name, sizeof info->host_name);
            r.state = info->state;
            r.roles = static_cast<int16_t>((info->server_index == def ? DA_ROLE_DEFAULT : 0) |
                                           (info->server_index == cur ? DA_ROLE_CURRENT : 0));
            if (r.state == 1) {
                uint32_t ms = 0;
                // Called while this entry is the thread's current server, since enumerate sets it
                // before the callback; a result of -1 reports the entry as not connected.
                if (round_trip_probe(&ms) == -1) {
                    r.state = 2;
                } else {
                    r.round_trip_ms = static_cast<int32_t>(ms);
                    // The callback service's status (asynchronous requests).
                    if (DaServer* e = server_lookup(info->server_index)) {
                        r.callback_status = e->callback.load() != nullptr ? 1 : 0;
                        server_release(e);
                    }
                }
            }
            return filled < n;
        });
    } catch (...) {
        // On failure the buffer is freed and the outputs keep null and 0.
        DaFree(out);
        return 0;
    }
    *summaries = out;
    *count = filled;
    return 1;
}

}  // extern "C"
