/*
 * Converts between UTF-8 and UTF-16 and trims white space, one code point at a time, with no state
 * kept between calls. decodeUtf8 alone judges what is well-formed: its callers step by the length
 * it returns and, on 0, deal with a single byte themselves. utf8ToUtf16 turns that byte into
 * U+FFFD, while trimSpace keeps it as text.
 */
#include "platform/text.h"

namespace platform {

// On a return of 0, cp may be unset or half built, so callers must test the length first. E2 82 AC
// builds 0x2, 0x82, then 0x20AC.
size_t decodeUtf8(std::string_view s, size_t i, char32_t& cp) {
    if (i >= s.size()) return 0;
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t len;
    char32_t min;
    // C0 and C1 could only begin overlong forms, and 80 to BF only continue a character.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, min = 0x80, cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, min = 0x800, cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, min = 0x10000, cp = b0 & 0x07;
    } else {
        return 0;
    }
    // i is below s.size() here, so the subtraction cannot wrap.
    if (len > s.size() - i) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms (E0 80 80 gives 0, below 0x800), surrogates and values past U+10FFFF.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::u16string utf8ToUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        char32_t cp;
        size_t n = decodeUtf8(s, i, cp);
        if (n == 0) {
            cp = 0xFFFD;
            // Skipping one byte only lets a valid character right after it still be decoded.
            n = 1;
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, which splits into D83D and DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += n;
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // An unpaired surrogate uses up one unit; the next is examined afresh.
            cp = 0xFFFD;
        }
        appendUtf8(out, cp);
    }
    return out;
}

bool isUnicodeSpace(char32_t cp) {
    switch (cp) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000: return true;
    default: return cp >= 0x2000 && cp <= 0x200A;
    }
}

std::string trimSpace(std::string_view s) {
    size_t begin = 0;
    while (begin < s.size()) {
        char32_t cp;
        const size_t n = decodeUtf8(s, begin, cp);
        if (n == 0 || !isUnicodeSpace(cp)) break;
        begin += n;
    }
    // Scan forward so that the end is only ever cut at a character boundary.
    size_t end = begin;
    for (size_t i = begin; i < s.size();) {
        char32_t cp;
        size_t n = decodeUtf8(s, i, cp);
        const bool space = n != 0 && isUnicodeSpace(cp);
        if (n == 0) n = 1;
        i += n;
        // Inner spaces survive because later text moves end past them; all-space input leaves end
        // at begin, giving an empty string.
        if (!space) end = i;
    }
    return std::string(s.substr(begin, end - begin));
}

}  // namespace platform
