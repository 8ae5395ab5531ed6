#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/text.h"

// The UTF-8 helpers over any bytes, read both as UTF-8 and as UTF-16 code
// units. Well-formed text survives UTF-8 -> UTF-16 -> UTF-8 unchanged;
// ill-formed text comes out as well-formed text with U+FFFD in place of each
// bad unit, and nothing throws. The decoder agrees with a separate reading of
// the UTF-8 rules, and the trimming and case mappings keep text well formed.
namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// The length of the well-formed character at s[i] by the table of Unicode
// (chapter 3, well-formed UTF-8 byte sequences), or 0.
size_t wellFormedLength(std::string_view s, size_t i) {
    auto at = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    auto in = [](unsigned char b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; };
    const size_t left = s.size() - i;
    const unsigned char b0 = at(0);
    if (b0 <= 0x7F) return 1;
    if (in(b0, 0xC2, 0xDF)) return left >= 2 && in(at(1), 0x80, 0xBF) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (left < 3) return 0;
        const unsigned lo = b0 == 0xE0 ? 0xA0 : 0x80, hi = b0 == 0xED ? 0x9F : 0xBF;
        return in(at(1), lo, hi) && in(at(2), 0x80, 0xBF) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (left < 4) return 0;
        const unsigned lo = b0 == 0xF0 ? 0x90 : 0x80, hi = b0 == 0xF4 ? 0x8F : 0xBF;
        return in(at(1), lo, hi) && in(at(2), 0x80, 0xBF) && in(at(3), 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

bool wellFormed(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const size_t n = wellFormedLength(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

void checkUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t cp;
        const size_t n = platform::decodeUtf8(s, i, cp);
        if (n != wellFormedLength(s, i)) fail("decodeUtf8 disagrees with the table of well-formed sequences");
        if (n != 0) {
            std::string again;
            platform::appendUtf8(again, cp);
            if (again != s.substr(i, n)) fail("appendUtf8 does not give back the decoded character");
        }
    }
    const std::u16string wide = platform::utf8ToUtf16(s);
    const std::string back = platform::utf16ToUtf8(wide);
    if (!wellFormed(back)) fail("UTF-8 -> UTF-16 -> UTF-8 gave ill-formed text");
    if (wellFormed(s) && back != s) fail("well-formed text did not survive UTF-8 -> UTF-16 -> UTF-8");
    if (!wellFormed(s) && back.find("\xEF\xBF\xBD") == std::string::npos) fail("ill-formed text got no U+FFFD");

    const std::string trimmed = platform::trimSpace(s);
    if (s.find(trimmed) == std::string_view::npos) fail("trimSpace gave text that is not part of its input");
    if (platform::trimSpace(trimmed) != trimmed) fail("trimming trimmed text changes it");
    if (wellFormed(s)) {
        if (!wellFormed(platform::toLower(s)) || !wellFormed(platform::toUpper(s)))
            fail("a case mapping made well-formed text ill-formed");
    } else {
        platform::toLower(s);
        platform::toUpper(s);
    }
}

void checkUtf16(std::u16string_view w) {
    // Expected: the same units, each lone surrogate replaced by U+FFFD.
    std::u16string want;
    for (size_t i = 0; i < w.size(); ++i) {
        const char16_t c = w[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
        if (high && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF) {
            want += c;
            want += w[++i];
        } else {
            want += high || low ? u'\uFFFD' : c;
        }
    }
    const std::string narrow = platform::utf16ToUtf8(w);
    if (!wellFormed(narrow)) fail("UTF-16 -> UTF-8 gave ill-formed text");
    if (platform::utf8ToUtf16(narrow) != want) fail("UTF-16 -> UTF-8 -> UTF-16 changed more than lone surrogates");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    checkUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    std::u16string units(size / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    checkUtf16(units);
    return 0;
}
