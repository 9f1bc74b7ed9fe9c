// The background connection thread beyond its start and stop (internal).
#pragma once

#include <cstdint>

namespace vq34 {

// Runs one pass and waits for its visits: entries in state 0 or 4 are
// connected, connected entries without calls since the last pass have their
// round trip measured, each on a worker thread of its own (an entry whose
// visit from an earlier pass is still in flight is left alone). The calling
// thread's default and current servers are not touched.
void background_pass();

// Wakes the background thread for a pass now.
void background_wake();

// Whether the thread runs; how many passes it has completed.
bool background_running();
uint64_t background_passes();

}  // namespace vq34
