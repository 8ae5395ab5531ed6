#pragma once
#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace platform {

// Writes all of data to fd, again after a short write or an interruption;
// false at the first error.
inline bool writeAll(int fd, const void* data, size_t len) {
    const auto* p = static_cast<const char*>(data);
    while (len > 0) {
        const ssize_t n = ::write(fd, p, len);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace platform
