/*
 * Turns errno into a fixed phrase for common file errors, into the strerror text for others, and
 * into the bare number when that text is empty.
 */
#include "platform/errorreason.h"

#include <cerrno>
#include <cstring>

namespace platform {

std::string lastErrorReason() {
    // Copied at once, since later library calls may overwrite errno.
    const int err = errno;
    switch (err) {
    case ENOENT:
    case ENOTDIR: return "no such file";
    case EACCES:
    case EPERM: return "access denied";
    // What InputFile says of a folder, pipe, socket or device.
    case EINVAL:
    case EISDIR: return "not a regular file";
    case ELOOP: return "too many links";
    case ENAMETOOLONG: return "name too long";
    case EIO: return "read error";
    default: break;
    }
    const char* text = std::strerror(err);
    return text && *text ? std::string(text) : "error " + std::to_string(err);
}

}  // namespace platform
