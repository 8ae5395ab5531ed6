#include "platform/localtime.h"

#include <windows.h>

#include "platform/filetime_win.h"

namespace platform {

bool toLocalTime(UnixTime t, LocalTime& out) {
    FILETIME ft;
    SYSTEMTIME utc, local;
    if (!fileTimeOf(t, ft) || !FileTimeToSystemTime(&ft, &utc)) return false;
    // Unlike FileTimeToLocalFileTime, this applies the daylight-saving rule of
    // the date itself rather than today's.
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) return false;
    if (local.wYear < minYear || local.wYear > maxYear) return false;
    out = {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
    return true;
}

UnixTime now() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return unixTimeOf(ft);
}

}  // namespace platform
