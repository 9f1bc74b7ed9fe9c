// Writing without SIGPIPE (see nosigpipe.h).
#include "util/nosigpipe.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace vq34 {

SigpipeShield::SigpipeShield() {
    // errno is saved here and put back at the end, so building a shield around a write never
    // changes the errno a caller reads afterwards.
    const int saved = errno;
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    sigemptyset(&old_);
    // When blocking fails, blocked_ stays false and the destructor returns at once, so the mask is
    // never reset from an old_ that pthread_sigmask did not fill.
    blocked_ = pthread_sigmask(SIG_BLOCK, &pipe_only, &old_) == 0;
    // One pending already (blocked by the application, or sent to the
    // process) is the application's: it is left for it.
    sigset_t pending;
    sigemptyset(&pending);
    if (blocked_ && sigpending(&pending) == 0) was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    errno = saved;
}

SigpipeShield::~SigpipeShield() {
    if (!blocked_) return;
    const int saved = errno;
    sigset_t pending;
    sigemptyset(&pending);
    // Only a SIGPIPE that became pending while the shield lived is consumed: sigtimedwait with a
    // zero timeout takes it without waiting, and is retried after EINTR.
    if (!was_pending_ && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
        sigset_t pipe_only;
        sigemptyset(&pipe_only);
        sigaddset(&pipe_only, SIGPIPE);
        const timespec zero{0, 0};
        while (sigtimedwait(&pipe_only, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    // The mask is restored only after that consumption; in the other order, the pending signal
    // would be delivered as soon as it was unblocked.
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    errno = saved;
}

ssize_t write_no_sigpipe(int fd, const void* buf, size_t n) {
    SigpipeShield shield;
    const char* p = static_cast<const char*>(buf);
    size_t done = 0;
    while (done < n) {
        ssize_t w = ::write(fd, p + done, n - done);
        if (w > 0) {
            done += size_t(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        // A zero return with bytes still left is reported as -1 with EIO instead of looping again
        // on a write that makes no progress.
        if (w == 0) errno = EIO;
        return -1;
    }
    return ssize_t(done);
}

}  // namespace vq34
