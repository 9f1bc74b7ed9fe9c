// velquor34d's log lines on standard error.
#include "kernel/log.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace vq34::srv {
namespace {

// The least level printed, kept as an int so it can be atomic; it starts at Info, so Debug lines
// are dropped until --log-level debug.
std::atomic<int> g_level{int(LogLevel::Info)};

// Any value other than Error, Warning and Info prints as "debug".
const char* level_name(LogLevel l) {
    switch (l) {
    case LogLevel::Error: return "error";
    case LogLevel::Warning: return "warning";
    case LogLevel::Info: return "info";
    default: return "debug";
    }
}

}  // namespace

// A null or unknown name returns false and leaves the level as it was; "warn" is taken as
// "warning".
bool set_log_level(const char* name) {
    if (name == nullptr) return false;
    std::string n = name;
    if (n == "error") g_level = int(LogLevel::Error);
    else if (n == "warning" || n == "warn") g_level = int(LogLevel::Warning);
    else if (n == "info") g_level = int(LogLevel::Info);
    else if (n == "debug") g_level = int(LogLevel::Debug);
    else return false;
    return true;
}

// Error is 0 and Debug 3, so a line passes when its level number is at most the threshold: at Info
// (2), Warning (1) passes and Debug (3) is dropped.
bool log_enabled(LogLevel level) { return int(level) <= g_level.load(std::memory_order_relaxed); }

void log(LogLevel level, const char* format, ...) {
    if (!log_enabled(level)) return;
    // The clock, formatting and write calls may change errno; it is put back at the end so logging
    // leaves the caller's errno as it found it.
    const int saved_errno = errno;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm tm {};
    gmtime_r(&now.tv_sec, &tm);
    char line[2048];
    size_t n = std::strftime(line, sizeof line, "%Y-%m-%dT%H:%M:%S", &tm);
    // Milliseconds come from the nanoseconds: 123456789 ns gives ".123".
    int k = std::snprintf(line + n, sizeof line - n, ".%03dZ velquor34d[%d] %s: ", int(now.tv_nsec / 1000000),
                          int(getpid()), level_name(level));
    if (k > 0) n += size_t(k);
    va_list ap;
    va_start(ap, format);
    // The size passed is one byte short, which keeps a byte free for the newline.
    k = std::vsnprintf(line + n, sizeof line - n - 1, format, ap);
    va_end(ap);
    // vsnprintf returns the length the full text would have had, so a long message is clamped to
    // sizeof line - 2; the newline then lands at most at index 2046.
    if (k > 0) n = std::min(n + size_t(k), sizeof line - 2);
    line[n++] = '\n';
    // One write per line: lines of different threads never interleave. A
    // closed or full standard error loses the line.
    for (size_t done = 0; done < n;) {
        // Partial writes continue from where they stopped and EINTR retries; a zero return or any
        // other error drops the rest of the line.
        ssize_t w = ::write(2, line + done, n - done);
        if (w > 0) {
            done += size_t(w);
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    errno = saved_errno;
}

// The length checks keep a short address from being read past its end; a null peer, another family
// or a short length gives "unknown peer".
std::string peer_text(const sockaddr* peer, socklen_t len) {
    char host[INET6_ADDRSTRLEN] = "?";
    if (peer != nullptr && peer->sa_family == AF_INET && len >= socklen_t(sizeof(sockaddr_in))) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(peer);
        inet_ntop(AF_INET, &a->sin_addr, host, sizeof host);
        return std::string(host) + ":" + std::to_string(ntohs(a->sin_port));
    }
    if (peer != nullptr && peer->sa_family == AF_INET6 && len >= socklen_t(sizeof(sockaddr_in6))) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(peer);
        inet_ntop(AF_INET6, &a->sin6_addr, host, sizeof host);
        return "[" + std::string(host) + "]:" + std::to_string(ntohs(a->sin6_port));
    }
    return "unknown peer";
}

}  // namespace vq34::srv
