// Blocking reads of exact lengths for the tests' raw-socket peers and clients.
#pragma once

#include <sys/socket.h>

#include <cstddef>

namespace vq34test {

// Reads exactly `n` bytes; false when the peer closes or a read fails first.
inline bool read_full(int fd, char* p, size_t n) {
    while (n > 0) {
        ssize_t r = ::recv(fd, p, n, 0);
        if (r <= 0) return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

}  // namespace vq34test
