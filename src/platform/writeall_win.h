#pragma once
#include <windows.h>
#include <cstddef>

namespace platform {

// Writes all of data to the handle, in pieces that fit a DWORD, again after a
// short write; false at the first error.
inline bool writeAll(HANDLE handle, const void* data, size_t len) {
    constexpr size_t maxChunk = 1u << 30;
    const auto* p = static_cast<const char*>(data);
    while (len > 0) {
        const DWORD want = static_cast<DWORD>(len < maxChunk ? len : maxChunk);
        DWORD wrote = 0;
        if (!WriteFile(handle, p, want, &wrote, nullptr) || wrote == 0) return false;
        p += wrote;
        len -= wrote;
    }
    return true;
}

}  // namespace platform
