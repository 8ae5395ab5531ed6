#include "platform/text.h"

#include <windows.h>

#include "platform/widepath_win.h"

namespace platform {

namespace {

// Maps a well-formed UTF-8 run through LCMapStringEx; the simple mappings of
// the invariant locale keep one UTF-16 unit per unit.
void mapRun(std::string& out, std::string_view run, DWORD flags) {
    const std::wstring w = toWide(run);
    std::wstring mapped(w.size(), L'\0');
    const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, flags, w.data(), static_cast<int>(w.size()), mapped.data(),
                                static_cast<int>(mapped.size()), nullptr, nullptr, 0);
    if (n <= 0) {
        out += run;
        return;
    }
    mapped.resize(static_cast<size_t>(n));
    out += fromWide(mapped);
}

// Ill-formed bytes pass through unchanged, as on POSIX; the well-formed runs
// between them are mapped in one call each.
std::string mapCase(std::string_view s, DWORD flags, char (*ascii)(char)) {
    bool allAscii = true;
    for (char c : s) allAscii &= static_cast<unsigned char>(c) < 0x80;
    std::string out;
    out.reserve(s.size());
    if (allAscii) {
        for (char c : s) out += ascii(c);
        return out;
    }
    size_t runStart = 0, i = 0;
    while (i < s.size()) {
        char32_t cp;
        const size_t n = decodeUtf8(s, i, cp);
        if (n != 0) {
            i += n;
            continue;
        }
        if (i > runStart) mapRun(out, s.substr(runStart, i - runStart), flags);
        out += s[i++];
        runStart = i;
    }
    if (i > runStart) mapRun(out, s.substr(runStart, i - runStart), flags);
    return out;
}

}  // namespace

std::string toLower(std::string_view s) { return mapCase(s, LCMAP_LOWERCASE, asciiLower); }
std::string toUpper(std::string_view s) { return mapCase(s, LCMAP_UPPERCASE, asciiUpper); }

// Simple case folding, approximated per character as lower(upper(c)): it
// joins ſ with s and ς with σ, as the file system's own comparison does.
std::string pathKey(std::string_view path) { return toLower(toUpper(path)); }

namespace {

bool isAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

// An ASCII path's key is the path with A-Z lowered (mapCase above).
uint64_t pathKeyHash(std::string_view path) {
    ByteHash h;
    if (!isAscii(path)) {
        h.add(pathKey(path));
        return h.value();
    }
    for (char c : path) h.add(static_cast<unsigned char>(asciiLower(c)));
    return h.value();
}

bool samePathKey(std::string_view a, std::string_view b) {
    if (a.size() == b.size()) {
        // Up to the first byte that is not ASCII, the keys are the bytes lowered.
        for (size_t i = 0; i < a.size(); ++i) {
            const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
            if (x >= 0x80 || y >= 0x80) return pathKey(a) == pathKey(b);
            if (asciiLower(a[i]) != asciiLower(b[i])) return false;
        }
        return true;
    }
    // Other lengths: equal keys only where a character maps to another length.
    if (isAscii(a) && isAscii(b)) return false;
    return pathKey(a) == pathKey(b);
}

}  // namespace platform
