#pragma once
#include <windows.h>

#include "platform/fileattr.h"

namespace platform {

// FILETIME counts 100-nanosecond ticks since 1601-01-01 UTC.
inline constexpr int64_t ticksPerSecond = 10'000'000;
inline constexpr int64_t unixEpochTicks = 116'444'736'000'000'000;

inline UnixTime unixTimeOf(const FILETIME& ft) {
    const int64_t ticks = static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    const int64_t rel = ticks - unixEpochTicks;
    // Round towards the past, so that 1969-12-31 23:59:59.5 stays in 1969.
    return rel >= 0 ? rel / ticksPerSecond : -((-rel + ticksPerSecond - 1) / ticksPerSecond);
}

// False when t lies outside what a FILETIME can hold.
inline bool fileTimeOf(UnixTime t, FILETIME& ft) {
    constexpr int64_t minT = -unixEpochTicks / ticksPerSecond;
    constexpr int64_t maxT = (INT64_MAX - unixEpochTicks) / ticksPerSecond;
    if (t < minT || t > maxT) return false;
    const auto ticks = static_cast<uint64_t>(t * ticksPerSecond + unixEpochTicks);
    ft.dwLowDateTime = static_cast<DWORD>(ticks);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return true;
}

}  // namespace platform
