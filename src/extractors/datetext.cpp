#include "extractors/datetext.h"

#include <cstdio>

namespace {

// Days since 1970-01-01 to the proleptic Gregorian date (H. Hinnant's
// civil_from_days): no time zone library, any year.
void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

}  // namespace

std::string utcDateText(int64_t unixSeconds) {
    // Years 1 to 9999 lie well inside these bounds; nothing wraps below.
    constexpr int64_t first = -62135596800, last = 253402300799;
    if (unixSeconds < first || unixSeconds > last) return {};
    int64_t days = unixSeconds / 86400, rest = unixSeconds % 86400;
    if (rest < 0) rest += 86400, --days;
    int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d +00:00", static_cast<int>(y), m, d,
                  static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
    return buf;
}
