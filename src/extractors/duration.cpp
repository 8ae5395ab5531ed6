/*
 * Formats a play time in seconds as text, in one of two forms chosen by its length.
 */
#include "extractors/duration.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

// Far beyond any file's play time, and small enough that the whole seconds
// convert to an integer exactly.
constexpr double maxSeconds = 1e15;

void appendNumber(std::string& out, uint64_t n, int minDigits) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, n);
    // Pads with zeros up to minDigits; longer numbers are kept whole.
    for (auto digits = r.ptr - buf; digits < minDigits; ++digits) out += '0';
    out.append(buf, r.ptr);
}

}  // namespace

std::string durationText(double seconds) {
    // Written as a negated comparison because NaN fails every comparison and is so rejected too.
    if (!(seconds >= 0) || seconds > maxSeconds) return {};
    if (seconds < 30) {
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::fixed, 2);
        return std::string(buf, r.ptr) + " s";
    }
    // 205.4 rounds to 205, giving 0 hours, 205 / 60 % 60 = 3 minutes and 25 seconds: 0:03:25.
    const auto whole = static_cast<uint64_t>(std::floor(seconds + 0.5));
    std::string out;
    appendNumber(out, whole / 3600, 1);
    out += ':';
    appendNumber(out, whole / 60 % 60, 2);
    out += ':';
    appendNumber(out, whole % 60, 2);
    return out;
}
