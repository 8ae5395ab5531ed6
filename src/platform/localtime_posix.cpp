#include "platform/localtime.h"

#include <ctime>

namespace platform {

bool toLocalTime(UnixTime t, LocalTime& out) {
    const time_t tt = static_cast<time_t>(t);
    struct tm tm {};
    if (!localtime_r(&tt, &tm)) return false;
    // tm_year + 1900 overflows an int near the ends of the 64-bit range.
    const int64_t year = static_cast<int64_t>(tm.tm_year) + 1900;
    if (year < minYear || year > maxYear) return false;
    out = {static_cast<int>(year), tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    return true;
}

UnixTime now() { return static_cast<UnixTime>(time(nullptr)); }

}  // namespace platform
