#pragma once
#include <string>
#include "platform/fileattr.h"

namespace platform {

struct LocalTime {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};

// The local time of t, for any date (before 1970 too), with the daylight-saving
// rule of that date. Returns false only when the system has no answer.
bool toLocalTime(UnixTime t, LocalTime& out);
UnixTime now();

// "YYYY-MM-DD hh:mm:ss"
std::string formatDateTime(const LocalTime& t);
// "YYYYMMDD_hhmmss"
std::string formatStamp(const LocalTime& t);

}  // namespace platform
