/*
 * Formats a frame rate as short text.
 */
#include "extractors/framerate.h"

#include <charconv>
#include <cmath>

std::string frameRateText(double fps) {
    // The negated test also rejects NaN, and the upper bound keeps the text within the buffer.
    if (!(fps > 0) || fps > 1e9) return {};
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, fps, std::chars_format::fixed, 3);
    std::string text(buf, r.ptr);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}
