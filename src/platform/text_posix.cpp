#include "platform/text.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

namespace platform {

namespace {

// A UTF-8 character-class locale, independent of the user's settings.
locale_t unicodeLocale() {
    static const locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    }();
    return loc;
}

template <typename Ascii, typename Wide>
std::string mapCase(std::string_view s, Ascii ascii, Wide wide) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        // ASCII maps alike in C.UTF-8 and C; asking the locale for each
        // character showed in the profile of a run over small files.
        const char c = s[i];
        if (static_cast<unsigned char>(c) < 0x80) {
            out += ascii(c);
            ++i;
            continue;
        }
        char32_t cp;
        const size_t n = decodeUtf8(s, i, cp);
        if (n == 0) {  // ill-formed bytes pass through unchanged
            out += s[i++];
            continue;
        }
        appendUtf8(out, static_cast<char32_t>(wide(static_cast<wint_t>(cp), unicodeLocale())));
        i += n;
    }
    return out;
}

}  // namespace

std::string toLower(std::string_view s) { return mapCase(s, asciiLower, towlower_l); }
std::string toUpper(std::string_view s) { return mapCase(s, asciiUpper, towupper_l); }

std::string pathKey(std::string_view path) { return std::string(path); }

uint64_t pathKeyHash(std::string_view path) {
    ByteHash h;
    h.add(path);
    return h.value();
}

bool samePathKey(std::string_view a, std::string_view b) { return a == b; }

}  // namespace platform
