/*
 * Turns coded EXIF numbers and specially encoded text fields into strings for display. The
 * functions keep no state between calls, so they can be called in any order. A code with no name
 * in its table comes back through decimal(), so the number is not lost. The text readers cut the
 * raw bytes to the part that holds text, decode it, and finish in trimmedText.
 */
#include "extractors/exif/exifnames.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string_view>

#include "extractors/exif/exifvalues.h"
#include "extractors/text/textdecode.h"

namespace exifvalue {

namespace {

// Strips spaces and NULs in any mix from the end, but only spaces from the front. Text made up
// only of these is emptied by the first loop, which leaves substr(0) on an empty string.
std::string trimmedText(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    size_t start = 0;
    while (start < s.size() && s[start] == ' ') ++start;
    return s.substr(start);
}

// UTF-16 code units up to the first NUL unit.
std::string utf16Text(const uint8_t* p, size_t n, bool bigEndian) {
    // Both bytes of a unit must lie inside n, so an odd last byte is dropped: 5 bytes give at most
    // 2 units.
    size_t units = 0;
    while (units * 2 + 1 < n && !(p[units * 2] == 0 && p[units * 2 + 1] == 0)) ++units;
    return trimmedText(decode::utf16(std::string_view(reinterpret_cast<const char*>(p), units * 2), bigEndian));
}

}  // namespace

std::string exposureProgramName(uint32_t code) {
    // The code is the index, so the order of the names must not change: 2 gives "Program AE", and
    // 10 is past the end and stays a number.
    static const char* const names[] = {
        "Not Defined",
        "Manual",
        "Program AE",
        "Aperture-priority AE",
        "Shutter speed priority AE",
        "Creative (Slow speed)",
        "Action (High speed)",
        "Portrait",
        "Landscape",
        "Bulb",
    };
    return code < std::size(names) ? names[code] : decimal(code);
}

std::string meteringModeName(uint32_t code) {
    static const char* const names[] = {
        "Unknown", "Average", "Center-weighted average", "Spot", "Multi-spot", "Multi-segment", "Partial",
    };
    // 255 lies far outside the table, so it needs its own test before the lookup.
    if (code == 255) return "Other";
    return code < std::size(names) ? names[code] : decimal(code);
}

std::string flashName(uint32_t code) {
    // The codes have gaps, so they are searched for and must match whole; 0x02 has no entry and
    // falls through to decimal().
    static const struct {
        uint32_t Code;
        const char* Name;
    } names[] = {
        {0x00, "No Flash"},
        {0x01, "Fired"},
        {0x05, "Fired, Return not detected"},
        {0x07, "Fired, Return detected"},
        {0x08, "On, Did not fire"},
        {0x09, "On, Fired"},
        {0x0D, "On, Return not detected"},
        {0x0F, "On, Return detected"},
        {0x10, "Off, Did not fire"},
        {0x14, "Off, Did not fire, Return not detected"},
        {0x18, "Auto, Did not fire"},
        {0x19, "Auto, Fired"},
        {0x1D, "Auto, Fired, Return not detected"},
        {0x1F, "Auto, Fired, Return detected"},
        {0x20, "No flash function"},
        {0x30, "Off, No flash function"},
        {0x41, "Fired, Red-eye reduction"},
        {0x45, "Fired, Red-eye reduction, Return not detected"},
        {0x47, "Fired, Red-eye reduction, Return detected"},
        {0x49, "On, Red-eye reduction"},
        {0x4D, "On, Red-eye reduction, Return not detected"},
        {0x4F, "On, Red-eye reduction, Return detected"},
        {0x50, "Off, Red-eye reduction"},
        {0x58, "Auto, Did not fire, Red-eye reduction"},
        {0x59, "Auto, Fired, Red-eye reduction"},
        {0x5D, "Auto, Fired, Red-eye reduction, Return not detected"},
        {0x5F, "Auto, Fired, Red-eye reduction, Return detected"},
    };
    for (const auto& n : names)
        if (n.Code == code) return n.Name;
    return decimal(code);
}

std::string whiteBalanceName(uint32_t code) {
    if (code == 0) return "Auto";
    if (code == 1) return "Manual";
    return decimal(code);
}

std::string exposureBiasText(double ev) {
    // With 0.333333, three times the bare value truncates to 0; scaled, it is about 1.000009 and
    // gives "+1/3".
    const double v = ev * 1.00001;  // as exiftool does, against round-off
    auto signedInt = [](long n) { return (n >= 0 ? "+" : "") + std::to_string(n); };
    // Zero must leave here, since the tests below divide by v.
    if (v == 0) return "0";
    // Whole numbers go first because they would also pass as halves or thirds, making 1 into
    // "+2/2".
    if (std::trunc(v) / v > 0.999) return signedInt(static_cast<long>(v));
    if (std::trunc(v * 2) / (v * 2) > 0.999) return signedInt(static_cast<long>(v * 2)) + "/2";
    if (std::trunc(v * 3) / (v * 3) > 0.999) return signedInt(static_cast<long>(v * 3)) + "/3";
    // "%+.3g", written locale-free.
    char buf[32];
    // 0.7 fails all three tests and ends up here as "+0.7". to_chars writes no NUL, so r.ptr marks
    // the end.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 3);
    return (v > 0 ? "+" : "") + std::string(buf, r.ptr);
}

std::string xpText(ByteView v) { return utf16Text(v.Data, v.Size, false); }

std::string userCommentText(ByteView v, bool bigEndian) {
    constexpr size_t codeSize = 8;
    if (v.Size < codeSize) return {};
    const uint8_t* text = v.Data + codeSize;
    size_t n = v.Size - codeSize;
    if (std::memcmp(v.Data, "UNICODE\0", codeSize) == 0) {
        // A byte-order mark overrides the caller's order and is skipped, so it does not become
        // part of the text.
        if (n >= 2 && text[0] == 0xFE && text[1] == 0xFF)
            bigEndian = true, text += 2, n -= 2;
        else if (n >= 2 && text[0] == 0xFF && text[1] == 0xFE)
            bigEndian = false, text += 2, n -= 2;
        return utf16Text(text, n, bigEndian);
    }
    const bool ascii = std::memcmp(v.Data, "ASCII\0\0\0", codeSize) == 0;
    const bool undefined = std::memcmp(v.Data, "\0\0\0\0\0\0\0\0", codeSize) == 0;
    if (!ascii && !undefined) return {};
    return trimmedText(decodedText(ByteView{text, n}));
}

}  // namespace exifvalue
