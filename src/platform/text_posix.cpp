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

template <typename Map>
std::string mapCase(std::string_view s, Map map) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        char32_t cp;
        const size_t n = decodeUtf8(s, i, cp);
        if (n == 0) {  // ill-formed bytes pass through unchanged
            out += s[i++];
            continue;
        }
        appendUtf8(out, static_cast<char32_t>(map(static_cast<wint_t>(cp), unicodeLocale())));
        i += n;
    }
    return out;
}

}  // namespace

std::string toLower(std::string_view s) { return mapCase(s, towlower_l); }
std::string toUpper(std::string_view s) { return mapCase(s, towupper_l); }

std::string pathKey(std::string_view path) { return std::string(path); }

uint64_t pathKeyHash(std::string_view path) {
    ByteHash h;
    for (char c : path) h.add(static_cast<unsigned char>(c));
    return h.value();
}

bool samePathKey(std::string_view a, std::string_view b) { return a == b; }

}  // namespace platform
