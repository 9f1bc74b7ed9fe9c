// The library log (internal).
#pragma once

#include <cstdint>

namespace vq34 {

enum LogLevel { kLogMessage = 0, kLogError = 1 };

// Logging-flag bits of a server entry: what its lines may go to.
constexpr uint16_t kLogMessages = 1;
constexpr uint16_t kLogErrors = 2;
constexpr uint16_t kLogStderr = 4;
constexpr uint16_t kLogFatal = 0x8000;

// Where the log finds the thread's current server: its logging flags and its
// index; false when the thread has none. Set by the server table.
using LogContextFn = bool (*)(uint16_t* flags, int* index);
void set_log_context_source(LogContextFn fn);

// Writes one line (printf-style) at the given level to the destinations that
// the thread's current server allows: the file named by TARVOKRPC_LOG and,
// for errors, standard error.
void da_log(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// The new-log flag: 0 not asked, 1 truncate at the next write, 2 done.
void log_request_new();

// Forgets the log path taken from TARVOKRPC_LOG and resets the new-log flag,
// so that the next line reads the variable again (used by tests).
void log_reset();

}  // namespace vq34
