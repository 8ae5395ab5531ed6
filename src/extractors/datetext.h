#pragma once
#include <cstdint>
#include <string>

// A moment given in seconds since 1970-01-01 UTC as "YYYY-MM-DD HH:MM:SS
// +00:00", the form the readable reading gives dates with their offset. Empty
// outside the years 1 to 9999.
std::string utcDateText(int64_t unixSeconds);
