/*
 * Builds fixed-width date and time text by appending zero-padded decimal fields to one string.
 * Both formats share the padding helper, and field values are written as given, without a range
 * check.
 */
#include "platform/localtime.h"

#include <charconv>

namespace platform {

namespace {

void appendPadded(std::string& out, int value, int width) {
    char buf[16];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value < 0 ? -value : value);
    // The sign is not counted in width: -5 at width 2 gives "-05".
    if (value < 0) out += '-';
    // Width is a minimum: year 33 at width 4 gives "0033", 12345 keeps five digits.
    for (int pad = width - static_cast<int>(end - buf); pad > 0; --pad) out += '0';
    out.append(buf, end);
}

}  // namespace

std::string formatDateTime(const LocalTime& t) {
    std::string s;
    appendPadded(s, t.Year, 4), s += '-', appendPadded(s, t.Month, 2), s += '-', appendPadded(s, t.Day, 2);
    s += ' ';
    appendPadded(s, t.Hour, 2), s += ':', appendPadded(s, t.Minute, 2), s += ':', appendPadded(s, t.Second, 2);
    return s;
}

std::string formatStamp(const LocalTime& t) {
    std::string s;
    appendPadded(s, t.Year, 4), appendPadded(s, t.Month, 2), appendPadded(s, t.Day, 2);
    s += '_';
    appendPadded(s, t.Hour, 2), appendPadded(s, t.Minute, 2), appendPadded(s, t.Second, 2);
    return s;
}

}  // namespace platform
