// Asynchronous history requests (internal): the process-wide request table,
// its notifier and expiry threads, and the connection's callback service
// that fills it.
//
// Threads. Each callback service serves from a thread of its own (the
// runtime's service loop): it only decodes answers into the table and
// queues notices. Completion routines and the shutdown routines of a
// server's notice run on the notifier thread, outside every lock of the
// library. The expiry thread frees answers nobody collected. Both start on
// demand and end at the library stop (callback hooks, servers/connect.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "velquor34_api.h"

namespace vq34::async {

// Kinds of requests (and of their answers).
enum Kind : int32_t { kData = 1, kAggr = 2, kInterp = 3 };
// States of a request.
enum State : int32_t { kWaiting = 1, kTaken = 2, kComplete = 3, kEarly = 4 };

// Seconds an answer is kept when no time-out was given.
constexpr int32_t kDefaultTimeout = 60;
// Most requests the table holds; answers beyond it are dropped (a server
// that floods the callback service cannot exhaust the process's memory).
constexpr size_t kMaxRequests = 1u << 17;

// A successful request: enters it (completing a node whose answer came first).
void table_enter(uint32_t id, int16_t index, int32_t timeout, Kind kind, DA_ASYNC_COMPLETION notify);
// An answer from the callback service: the table takes `results` (count
// entries of `kind`) whatever happens (freed when not kept).
void table_answer(uint32_t id, Kind kind, void* results, int32_t count, const ERRBLOCK& eb);

// Looking a request up renews its deadline. What _RDY found:
enum class Ready { Handed, NotComplete, Unknown };
// Takes a complete answer of `kind` out of the table.
Ready table_take(uint32_t id, Kind kind, void** results, int32_t* count, ERRBLOCK* eb, int16_t* index);
// Removes a request: false when the table does not hold it; *complete and
// *index say what it was. Its answer (if any) is freed.
bool table_remove(uint32_t id, Kind kind, bool* complete, int16_t* index);
// Removes every request whose deadline has passed (frees their answers); the number removed.
size_t table_expire();
// Number of requests held (tests).
size_t table_size();

// Frees an answer's entries as the _FREE calls do.
void free_results(Kind kind, void* results, int32_t count);

// The shutdown notice of server `index`: its routines run on the notifier thread.
void queue_shutdown_notice(int16_t index);
// Starts the expiry thread unless it runs (not while the library stops).
void expiry_start();
// The return-path flag (set by the callback service's procedure 6001).
void set_callback_flag(int16_t v);
int16_t callback_flag();

// Client routines that procedures 6004/6008 may call: only ids handed out
// here are called (under the routine lock); any other id is ignored (0).
using ClientRoutine = int32_t (*)(uint32_t arg, const char* text);
uint32_t routine_add(ClientRoutine fn);
void routine_remove(uint32_t id);
int32_t routine_call(uint32_t id, uint32_t arg, const char* text);

// Ends the notifier and expiry threads and empties the table (library stop).
void stop_all();

// Gives the connections their callback service (the hooks of
// servers/connect.h); run when the library is loaded.
void set_hooks();

}  // namespace vq34::async
