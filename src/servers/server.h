// Server entries and the server table (internal).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "base/last_error.h"
#include "base/log.h"
#include "velquor34_api.h"

struct RpcClient;        // rpc/runtime.h: one connection's client handle
struct CallbackService;  // history: the callback service opened for a connection

namespace vq34 {

constexpr int kMaxServerIndex = 1023;
constexpr int32_t kDefaultProgram = 300363;

// Logging-flag bits of DaServer::log_flags: kLogMessages, kLogErrors,
// kLogStderr, kLogFatal (base/log.h).

// Protocol version: bit 28 is a flag, the rest the version number.
constexpr uint32_t kVersionFlagBit = 1u << 28;

// One configured database server. Reference-counted: every look-up returns a
// referenced entry, every holder gives its reference back (server_release).
struct DaServer {
    std::atomic<int32_t> refcount{0};
    std::atomic<int32_t> disabled{0};
    std::atomic<int32_t> removal_pending{0};
    DaServer* prev = nullptr;
    DaServer* next = nullptr;

    RpcClient* client = nullptr;      // null while not connected
    int32_t program = kDefaultProgram;
    int32_t version = 0;              // program version; set from the library default at creation
    int32_t server_pid = 0;
    char alias[129] = {};             // upper case; empty = none
    int16_t index = 0;                // 1..1023
    char host[81] = {};
    char service[81] = {};
    int16_t port = 0;                 // 0 = not given
    std::atomic<CallbackService*> callback{nullptr};  // set and cleared by the connecting thread
    int16_t group = 0;
    uint16_t log_flags = kLogMessages | kLogErrors;
    int32_t call_timeout = 300;       // /T=
    int32_t call_timeout_given = 0;   // the line gave /T=
    int32_t start_param = 300;        // /S=
    int32_t opt_i = 30;               // /I= (stored only)
    int32_t opt_r = 3;                // /R= (stored only)
    std::atomic<int16_t> state{DA_STATE_NOT_CONNECTED};
    // Outcome of the latest call on this server; atomic because the threads
    // that share the server clear and set them without a lock.
    std::atomic<int16_t> last_da_status{0};
    std::atomic<int32_t> last_rpc_status{0};
    std::atomic<int32_t> last_syserr{0};
    int32_t gmt_offset = 0;           // delta-time units
    int32_t gmt_offset_given = 0;
    int32_t report[3] = {-1, 0, 0};   // reporting words of DaGetServerInfo
    std::atomic<int32_t> activity{0}; // set whenever a call fetches the client handle
    std::atomic<int32_t> check{0};    // marks the entry for the background pass
    std::atomic<int32_t> visiting{0}; // a background visit (connect or probe) is in flight
    std::mutex call_lock;             // held for the length of one remote call
    std::atomic<uint32_t> lock_owner{0};
    std::atomic<uint32_t> protocol_version{0};
    std::atomic<int32_t> failures{0}; // failed remote calls
};

// ---- entries and references ----
DaServer* server_new();                    // new entry with the defaults; null when out of memory
void server_discard(DaServer* s);          // frees an entry that never joined the table
void server_addref(DaServer* s);
void server_release(DaServer* s);          // give a reference back (frees removal-pending entries)

// ---- look-ups (each returns a referenced entry or null) ----
DaServer* server_lookup(int index);
DaServer* server_lookup_alias(const char* alias);

// ---- per-thread slots ----
DaServer* thread_current();                // borrowed (no reference taken)
DaServer* thread_default();                // borrowed; the default slot, else the first entry of the table
void thread_set_current(DaServer* s);      // stores (takes a reference), null clears
void thread_set_default(DaServer* s);

// ---- the library ----
bool library_initialised();
bool library_stopping();
int32_t library_default_version();         // default program version (initially 5)
int32_t library_client_version();          // client version sent to servers (initially 5001)

// Clears the server table (every entry removed; referenced ones freed at
// their last release) and the calling thread's default and current slots.
void table_clear();

// The table lock (recursive: connecting under it may log and look up).
std::recursive_mutex& table_lock();

}  // namespace vq34
