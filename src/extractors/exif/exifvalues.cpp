/*
 * Turns the bytes of one EXIF entry's value into numbers and display text. firstRational,
 * firstInteger and gpsDegrees return false when they find no usable value, so their output counts
 * only after that check. The formatters work on plain numbers or strings and build on decimal and
 * fixed; no state is kept between calls.
 */
#include "extractors/exif/exifvalues.h"

#include <charconv>
#include <cmath>

#include "extractors/text/textdecode.h"

namespace exifvalue {

std::string ascii(ByteView v) {
    size_t n = v.Size;
    while (n > 0 && (v.Data[n - 1] == 0x00 || v.Data[n - 1] == 0x20)) --n;
    if (n == 0) return {};
    return std::string(reinterpret_cast<const char*>(v.Data), n);
}

std::string decodedText(ByteView v) {
    size_t n = 0;
    while (n < v.Size && v.Data[n] != 0x00) ++n;
    while (n > 0 && v.Data[n - 1] == 0x20) --n;
    return decode::utf8OrWindows1252(std::string_view(reinterpret_cast<const char*>(v.Data), n));
}

std::string orientationName(const std::string& number) {
    static const char* const names[] = {
        "Horizontal (normal)",
        "Mirror horizontal",
        "Rotate 180",
        "Mirror vertical",
        "Mirror horizontal and rotate 270 CW",
        "Rotate 90 CW",
        "Mirror horizontal and rotate 90 CW",
        "Rotate 270 CW",
    };
    // The size test comes first, so an empty string is never indexed. "6" picks index 5, "Rotate
    // 90 CW", while "0", "9" and "12" come back unchanged.
    if (number.size() == 1 && number[0] >= '1' && number[0] <= '8') return names[number[0] - '1'];
    return number;
}

std::string decimal(uint64_t n) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, n);
    return std::string(buf, r.ptr);
}

std::string fixed(double v, int decimals) {
    // The largest double has 309 digits before the point, which leaves room for a sign, the point
    // and the few decimals asked for here.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

bool firstRational(ByteView v, uint16_t type, bool bigEndian, double& out) {
    if (type != typeRational && type != typeSRational) return false;
    uint32_t num = 0, den = 0;
    if (!v.u32(0, bigEndian, num) || !v.u32(4, bigEndian, den) || den == 0) return false;
    // Both halves were read as unsigned; for SRATIONAL the same bits are taken as signed, so
    // 0xFFFFFFFF over 2 gives -0.5.
    if (type == typeRational)
        out = static_cast<double>(num) / static_cast<double>(den);
    else
        out = static_cast<double>(static_cast<int32_t>(num)) / static_cast<double>(static_cast<int32_t>(den));
    return true;
}

bool firstInteger(ByteView v, uint16_t type, bool bigEndian, uint32_t& out) {
    if (type == typeShort) {
        uint16_t n = 0;
        if (!v.u16(0, bigEndian, n)) return false;
        out = n;
        return true;
    }
    return type == typeLong && v.u32(0, bigEndian, out);
}

std::string exposureText(double t) {
    // The bound lies just above a quarter so that 0.25 still becomes "1/4". Adding 0.5 before
    // floor rounds the reciprocal: 0.008 gives "1/125". Zero skips this branch and its division.
    if (t > 0 && t < 0.25001) return "1/" + decimal(static_cast<uint64_t>(std::floor(0.5 + 1 / t)));
    std::string s = fixed(t, 1);
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    return s;
}

std::string fNumberText(double f) { return fixed(f, f < 1 ? 2 : 1); }

std::string altitudeRefText(ByteView v, uint16_t type, bool bigEndian) {
    uint32_t n = 0;
    uint8_t b = 0;
    // A reference that is not a readable SHORT or LONG, such as a BYTE, is taken from its first
    // byte.
    if (!firstInteger(v, type, bigEndian, n)) {
        if (!v.u8(0, b)) return {};
        n = b;
    }
    if (n == 0) return "Above Sea Level";
    if (n == 1) return "Below Sea Level";
    return decimal(n);
}

std::string orientationNumber(ByteView v, uint16_t type, bool bigEndian) {
    if (type == typeShort) {
        uint16_t n = 0;
        v.u16(0, bigEndian, n);
        return decimal(n);
    }
    uint32_t n = 0;
    v.u32(0, bigEndian, n);
    return decimal(n);
}

bool gpsDegrees(ByteView v, bool bigEndian, double& degrees) {
    constexpr uint64_t rationalSize = 8;
    // Covers all 24 bytes up front, which is why the reads in the loop go unchecked.
    if (v.Size < 3 * rationalSize) return false;
    double part[3];
    for (uint64_t k = 0; k < 3; ++k) {
        uint32_t num = 0, den = 0;
        v.u32(rationalSize * k, bigEndian, num);
        v.u32(rationalSize * k + 4, bigEndian, den);
        if (den == 0) return false;
        part[k] = static_cast<double>(num) / static_cast<double>(den);
    }
    // Parts of 48, 30 and 36 give 48 + 0.5 + 0.01 = 48.51.
    degrees = part[0] + part[1] / 60.0 + part[2] / 3600.0;
    return true;
}

std::string signedDegrees(const Coordinate& c, const std::string& ref, char positive, char negative, double limit) {
    if (!c.Valid || c.Degrees > limit || ref.size() != 1 || (ref[0] != positive && ref[0] != negative)) return {};
    std::string s = fixed(ref[0] == negative ? -c.Degrees : c.Degrees, 6);
    // A tiny southern or western value such as -0.0000001 rounds to minus zero, so its sign is
    // dropped.
    if (s == "-0.000000") s.erase(0, 1);
    return s;
}

}  // namespace exifvalue
