/*
 * Lets tests insert server entries into the table without a network and reset per-thread state.
 * put_server fills a new entry and inserts it while holding the table's recursive lock.
 * reset_library_state drops the calling thread's search list, clears the table and zeroes the
 * thread's last error; the TableTest fixture calls it before and after each test.
 */
#include "table_fixture.h"

#include <cstring>
#include <mutex>

#include "servers/table_internal.h"

namespace vq34test {

vq34::DaServer* put_server(int16_t index, int16_t state, const char* host, int16_t group, const char* alias) {
    vq34::DaServer* s = vq34::server_new();
    s->index = index;
    s->state.store(state);
    std::strncpy(s->host, host, sizeof s->host - 1);
    std::strncpy(s->alias, alias, sizeof s->alias - 1);
    s->group = group;
    // table_insert_locked expects the caller to hold table_lock, so the guard is taken just for
    // the insert.
    std::lock_guard<std::recursive_mutex> g(vq34::table_lock());
    vq34::table_insert_locked(s);
    return s;
}

void reset_library_state() {
    vq34::thread_drop_search();
    vq34::table_clear();
    vq34::thread_last_error() = 0;
}

}  // namespace vq34test
