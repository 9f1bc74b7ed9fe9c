// The library log (internal).
#pragma once

namespace vq34 {

enum LogLevel { kLogMessage = 0, kLogError = 1 };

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
