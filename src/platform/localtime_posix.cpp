#include "platform/localtime.h"

#include <ctime>

namespace platform {

bool toLocalTime(UnixTime t, LocalTime& out) {
    const time_t tt = static_cast<time_t>(t);
    struct tm tm {};
    if (!localtime_r(&tt, &tm)) return false;
    out = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    return true;
}

UnixTime now() { return static_cast<UnixTime>(time(nullptr)); }

}  // namespace platform
