// Writing without SIGPIPE (internal): a write to a pipe or socket whose
// reader has gone must fail with EPIPE in the library, never end the
// application, and the application's signal disposition stays as it is.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstddef>

namespace vq34 {

// Blocks SIGPIPE in the calling thread while it lives. On leaving, a SIGPIPE
// that became pending meanwhile (raised by this thread's writes) is consumed,
// unless one was pending already before, and the thread's mask is restored.
class SigpipeShield {
public:
    SigpipeShield();
    ~SigpipeShield();
    SigpipeShield(const SigpipeShield&) = delete;
    SigpipeShield& operator=(const SigpipeShield&) = delete;

private:
    sigset_t old_;
    bool was_pending_ = false;
    bool blocked_ = false;
};

// Writes all `n` bytes to `fd` (retrying after EINTR and short writes) with
// SIGPIPE kept away from the application. The count written, or -1 with
// errno set (EPIPE for a reader that has gone).
ssize_t write_no_sigpipe(int fd, const void* buf, size_t n);

}  // namespace vq34
