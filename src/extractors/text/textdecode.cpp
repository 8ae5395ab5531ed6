/*
 * Turns the bytes of several encodings into UTF-8. The single-byte encodings map each byte to one
 * code point by range and table, UTF-8 input is checked character by character, and UTF-16 input
 * is gathered into code units and converted in one call. The functions share constant tables and
 * no other state, so they can be called in any order.
 */
#include "extractors/text/textdecode.h"

#include "platform/text.h"

namespace decode {

namespace {

constexpr char32_t replacement = 0xFFFD;

// A single-byte encoding: ASCII below 0x80, the table for 0x80..0x9F, Latin-1
// from 0xA0 on.
std::string singleByte(std::string_view bytes, const char32_t (&high)[32]) {
    std::string out;
    // Only a first guess: a byte from 0x80 on takes two or three bytes in UTF-8, as 0x80 of
    // Windows-1252 does when it becomes U+20AC.
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Windows-1252 byte 0x93 takes high[0x13], which is U+201C; 0xE9 lies past the table and
        // stays U+00E9.
        platform::appendUtf8(out, b >= 0x80 && b < 0xA0 ? high[b - 0x80] : char32_t{b});
    }
    return out;
}

constexpr char32_t latin1High[32] = {
    0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F,
    0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,
};

constexpr char32_t windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// PDF 1.7 Annex D.2: 0x80..0x9F hold typographic marks, 0x9F is undefined.
constexpr char32_t pdfDocHigh[32] = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A,      0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02,      0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, replacement,
};

// PDF 1.7 Annex D.2: 0x18..0x1F hold spacing accents.
constexpr char32_t pdfDocAccents[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};

}  // namespace

std::string latin1(std::string_view bytes) { return singleByte(bytes, latin1High); }

std::string windows1252(std::string_view bytes) { return singleByte(bytes, windows1252High); }

std::string utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp;
        const size_t n = platform::decodeUtf8(bytes, i, cp);
        // Stepping on by a single byte lets a valid character right behind a bad byte still be
        // found.
        if (n == 0) {
            platform::appendUtf8(out, replacement);
            ++i;
        } else {
            out.append(bytes, i, n);
            i += n;
        }
    }
    return out;
}

bool isValidUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp;
        const size_t n = platform::decodeUtf8(bytes, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// The choice falls on the whole text: one bad sequence sends even its valid UTF-8 characters
// through Windows-1252. Plain ASCII reads the same either way.
std::string utf8OrWindows1252(std::string_view bytes) {
    return isValidUtf8(bytes) ? std::string(bytes) : windows1252(bytes);
}

std::string utf16(std::string_view bytes, bool bigEndian) {
    // All units are gathered before the conversion because a surrogate pair spans two of them.
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // The bound leaves an odd last byte out: three bytes give one unit here and one U+FFFD after
    // the conversion.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        units += static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    }
    std::string out = platform::utf16ToUtf8(units);
    if (bytes.size() % 2 != 0) platform::appendUtf8(out, replacement);
    return out;
}

std::string pdfDoc(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // The byte's own value stands unless a case below replaces it. singleByte would not do
        // here, since its table reaches only 0x80 to 0x9F, while this encoding also differs from
        // Latin-1 at 0x18 to 0x1F, 0x7F, 0xA0 (the euro sign) and 0xAD.
        char32_t cp = b;
        if (b >= 0x18 && b < 0x20)
            cp = pdfDocAccents[b - 0x18];
        else if (b >= 0x80 && b < 0xA0)
            cp = pdfDocHigh[b - 0x80];
        else if (b == 0xA0)
            cp = 0x20AC;
        else if (b == 0x7F || b == 0xAD)
            cp = replacement;
        platform::appendUtf8(out, cp);
    }
    return out;
}

}  // namespace decode
