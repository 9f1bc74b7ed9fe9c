// Connecting and closing server entries (internal).
#pragma once

#include "servers/server.h"

namespace vq34 {

// Connects the thread's current server. Success: state 1, last error 0,
// result 1. Failure: state 0, no client, the thread's last error says why
// (-1014 connection failure, -1025 identity refused, -1056 identity not
// encodable), result 0.
int connect_current_server();

// Closes the connection of the thread's current server (no end call).
void close_current_server();

// Closes the connection of the given entry (no end call).
void close_server(DaServer* s);

// Sends the end call (r_endsetc) and closes; used when an entry is freed.
void end_server(DaServer* s);

// Measures the round trip on the thread's current server (else its default):
// the status word of the server's reply, -1 when the call failed; *ms gets
// the elapsed milliseconds.
int round_trip_probe(uint32_t* ms);

// The callback service of a connection (asynchronous answers and server
// notices) belongs to the history family, which sets these hooks; this
// layer keeps only the pointer (DaServer::callback).
struct CallbackHooks {
    // Opens the service for the thread's current server (connected, checked,
    // before the version exchange); null when it cannot (logged).
    CallbackService* (*open)(DaServer* s) = nullptr;
    // Closes a service (its listener ends with it).
    void (*close)(CallbackService* cb) = nullptr;
    // The library stops (last DaShutdown, unload): ends the family's threads
    // and drops what its request table holds.
    void (*library_stop)() = nullptr;
};
void set_callback_hooks(const CallbackHooks& hooks);
const CallbackHooks& callback_hooks();
// Closes the entry's callback service, if it has one.
void close_callback(DaServer* s);

// Starts the background connection thread if it does not run (no-op while stopping).
void background_start();
// Wakes and ends the background connection thread (library stop).
void background_stop();

}  // namespace vq34
