// velquor34d's log: one line per event on standard error,
//   2026-03-15T08:30:00.123Z velquor34d[4242] info: listening on 127.0.0.1:5000
// (UTC time, process id, level, text), written with one write so that lines
// of different threads never mix. --log-level chooses the least level shown.
#pragma once

#include <sys/socket.h>

#include <string>

namespace vq34::srv {

enum class LogLevel { Error = 0, Warning = 1, Info = 2, Debug = 3 };

// "error", "warning" (or "warn"), "info", "debug"; false for anything else.
bool set_log_level(const char* name);
bool log_enabled(LogLevel level);
void log(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// "ADDRESS:PORT" of a socket address ("[ADDRESS]:PORT" for IPv6).
std::string peer_text(const sockaddr* peer, socklen_t len);

}  // namespace vq34::srv
