#include "extractors/duration.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

void appendNumber(std::string& out, uint64_t v, int minDigits) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    for (auto n = res.ptr - buf; n < minDigits; ++n) out += '0';
    out.append(buf, res.ptr);
}

}  // namespace

std::string durationText(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return {};
    if (seconds < 30) {
        char buf[32];
        const auto res = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::fixed, 2);
        return std::string(buf, res.ptr) + " s";
    }
    const double whole = std::floor(seconds + 0.5);
    // 2^63: beyond it the conversion to an integer is undefined.
    if (whole >= 9223372036854775808.0) return {};
    const auto total = static_cast<uint64_t>(whole);
    std::string out;
    appendNumber(out, total / 3600, 1);
    out += ':';
    appendNumber(out, total / 60 % 60, 2);
    out += ':';
    appendNumber(out, total % 60, 2);
    return out;
}
