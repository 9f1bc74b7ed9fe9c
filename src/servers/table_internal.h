// Server table internals shared by the table, the frame and the library
// start and stop (not part of the contract of server.h).
#pragma once

#include <cstdint>
#include <mutex>

#include "servers/server.h"

namespace vq34 {

// ---- the table (callers hold table_lock() where noted) ----
int16_t table_count();                   // number of entries
int16_t table_low_index();               // lowest index in use, 0 when empty
int16_t table_high_index();              // highest index in use, 0 when empty
DaServer* table_find_locked(int index);  // borrowed; caller holds the table lock
DaServer* table_find_alias_locked(const char* upper_alias);  // borrowed; exact match
void table_insert_locked(DaServer* s);   // takes the table's reference
DaServer* table_first_locked();          // borrowed
// Referenced copy of the table's entries (each to be released by the caller).
int table_snapshot(DaServer** out, int capacity);

// Allocated entries (in the table, pending removal or not yet added).
int32_t server_live_count();

// ---- thread slots ----
// Referenced default server of the thread: its slot, else the table's first
// entry; null when there is none.
DaServer* thread_default_ref();
DaServer* thread_default_slot();         // borrowed; the slot only
// The thread's search list (borrowed entries; null-terminated, null when
// the thread has none).
int thread_search_count();
DaServer* thread_search_at(int i);
// Replaces the thread's search list with `n` entries (references taken).
// false when memory runs out (old list kept).
bool thread_set_search(DaServer* const* list, int n);
void thread_drop_search();

// ---- library state ----
std::mutex& state_lock();
int32_t& library_start_count();          // guarded by state_lock()
void library_set_initialised(bool on);
void library_set_stopping(bool on);      // written under the table lock
void library_set_versions(int32_t default_version, int32_t client_version);

}  // namespace vq34
