// The library log: one line per call, to the file named by TARVOKRPC_LOG and,
// for errors, to standard error, as the thread's current server allows.
#include "base/log.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include "util/nosigpipe.h"

namespace vq34 {

namespace {

struct LogState {
    std::mutex lock;           // held while one line is written (always taken last)
    std::string path;          // TARVOKRPC_LOG once found set
    bool path_known = false;
    std::atomic<int> new_log{0};  // 0 not asked, 1 truncate at the next write, 2 done
};

LogState& state() {
    static LogState* s = new LogState;
    return *s;
}

std::atomic<LogContextFn> g_context{nullptr};

}  // namespace

void set_log_context_source(LogContextFn fn) { g_context.store(fn, std::memory_order_release); }

void log_request_new() {
    int expected = 0;
    state().new_log.compare_exchange_strong(expected, 1);
}

void log_reset() {
    LogState& st = state();
    std::lock_guard<std::mutex> g(st.lock);
    st.path.clear();
    st.path_known = false;
    st.new_log.store(0);
}

void da_log(int level, const char* fmt, ...) {
    if (!fmt) return;
    uint16_t flags = 0;
    int index = 0;
    LogContextFn ctx = g_context.load(std::memory_order_acquire);
    const bool s = ctx && ctx(&flags, &index);
    if (level == kLogMessage && s && !(flags & kLogMessages)) return;
    const bool to_stderr = level == kLogError && (!s || (flags & kLogStderr));
    const bool to_file = !(level == kLogError && s && !(flags & kLogErrors));
    if (!to_stderr && !to_file) return;

    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    size_t len = strnlen(text, sizeof text);
    while (len > 0 && text[len - 1] == '\n') text[--len] = '\0';

    char stamp[32];
    time_t now = time(nullptr);
    if (!ctime_r(&now, stamp)) stamp[0] = '\0';
    stamp[19] = '\0';
    const int pid = static_cast<int>(getpid());

    // The whole line is one write (never a SIGPIPE: standard error or the
    // log may be a pipe whose reader has gone).
    char line[sizeof text + 64];
    int m = s ? snprintf(line, sizeof line, "%-8d %s %4d %s\n", pid, stamp, index, text)
              : snprintf(line, sizeof line, "%-8d %s      %s\n", pid, stamp, text);
    if (m < 0) return;
    const size_t line_len = std::min(size_t(m), sizeof line - 1);

    LogState& st = state();
    std::lock_guard<std::mutex> g(st.lock);
    if (to_stderr) write_no_sigpipe(STDERR_FILENO, line, line_len);
    if (!to_file) return;
    if (!st.path_known) {
        const char* p = getenv("TARVOKRPC_LOG");
        if (!p || !*p) return;
        st.path = p;
        st.path_known = true;
    }
    const bool truncate = st.new_log.load() == 1;
    int fd = open(st.path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND), 0666);
    if (fd < 0) return;
    if (truncate) st.new_log.store(2);
    write_no_sigpipe(fd, line, line_len);
    close(fd);
}

}  // namespace vq34
