#include "platform/localtime.h"

#include <ctime>

namespace platform {

bool toLocalTime(UnixTime t, LocalTime& out) {
    // glibc converts under one lock for the whole process, which sixteen
    // workers queued for; files of one folder often share their second
    // (written by one copy or unpacking), and the same second gives the same
    // answer, since localtime_r reads the time zone only once.
    thread_local UnixTime lastAsked = 0;
    thread_local bool lastFound = false;
    thread_local LocalTime lastAnswer;
    if (lastFound && t == lastAsked) {
        out = lastAnswer;
        return true;
    }
    const time_t tt = static_cast<time_t>(t);
    struct tm tm {};
    if (!localtime_r(&tt, &tm)) return false;
    // tm_year + 1900 overflows an int near the ends of the 64-bit range.
    const int64_t year = static_cast<int64_t>(tm.tm_year) + 1900;
    if (year < minYear || year > maxYear) return false;
    out = {static_cast<int>(year), tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    lastAsked = t;
    lastAnswer = out;
    lastFound = true;
    return true;
}

UnixTime now() { return static_cast<UnixTime>(time(nullptr)); }

}  // namespace platform
