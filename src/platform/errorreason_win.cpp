/*
 * Maps the calling thread's last Windows error to a fixed phrase, several codes sharing one, and
 * leaves other codes to lastErrorText.
 */
#include "platform/errorreason.h"

#include <windows.h>

#include "platform/file.h"

namespace platform {

std::string lastErrorReason() {
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_NAME: return "no such file";
    case ERROR_ACCESS_DENIED: return "access denied";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return "in use by another program";
    // What InputFile says of a folder or device.
    case ERROR_INVALID_PARAMETER: return "not a regular file";
    case ERROR_CANT_ACCESS_FILE:
    case ERROR_CANT_RESOLVE_FILENAME: return "cannot be reached";
    case ERROR_READ_FAULT:
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND: return "read error";
    // lastErrorText calls GetLastError again, so nothing that could change the code may run
    // between the switch and this call.
    default: return lastErrorText();
    }
}

}  // namespace platform
