// Shutdown callbacks: routines that run when a server announces that it shuts
// down (internal side of Velquor34RegisterShutdownCallback).
//
// Delivery.  A registration bound to no thread is called directly by the
// thread that runs the registry (the library's notifier thread, never the
// connection's callback listener), with exceptions caught and ignored.  Linux has no asynchronous procedure calls:
// a thread-bound registration is queued to its registering thread and runs
// there the next time that thread enters the library's call frame (every
// exported database call, DaClearError).  A registering thread that has ended
// never gets it; its queue is freed with the thread.
#pragma once

#include <cstdint>

namespace vq34 {

// Runs the registry for a shutdown notice of the server `server_index`: every
// registration is delivered once.
void shutdown_callbacks_run(int16_t server_index);

// Runs the thread-bound callbacks queued to the calling thread (the call frame
// calls it; cheap when nothing is queued).
void shutdown_callbacks_deliver_queued();

// Discards every registration without calling it (library stop).
void shutdown_callbacks_discard();

// Number of registrations (tests).
int shutdown_callbacks_count();

}  // namespace vq34
