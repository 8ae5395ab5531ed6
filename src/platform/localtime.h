#pragma once
#include "platform/fileattr.h"
#include <string>

namespace platform {

struct LocalTime {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};

// The years the four-digit display can show.
inline constexpr int minYear = 0, maxYear = 9999;

// The local time of t, for any date (before 1970 too), with the daylight-saving
// rule of that date. Returns false when the system has no answer or the year
// falls outside minYear..maxYear.
bool toLocalTime(UnixTime t, LocalTime& out);
UnixTime now();

// "YYYY-MM-DD hh:mm:ss"
std::string formatDateTime(const LocalTime& t);
// "YYYYMMDD_hhmmss"
std::string formatStamp(const LocalTime& t);

}  // namespace platform
