#include "platform/widepath_win.h"

#include <windows.h>

#include "platform/pathclean.h"
#include "platform/text.h"

namespace platform {

namespace {

// CreateDirectoryW's limit (MAX_PATH less room for an 8.3 name) is the lowest
// of the classic ones, so anything at or beyond it takes the prefix.
constexpr size_t classicLimit = MAX_PATH - 12;

bool hasPrefix(std::wstring_view p) {
    return p.size() >= 4 && p[0] == L'\\' && p[1] == L'\\' && (p[2] == L'?' || p[2] == L'.') && p[3] == L'\\';
}

}  // namespace

std::wstring toWide(std::string_view s) {
    const std::u16string u = utf8ToUtf16(s);
    return std::wstring(u.begin(), u.end());
}

std::string fromWide(std::wstring_view s) {
    return utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(s.data()), s.size()));
}

std::wstring fullPathName(const std::wstring& path) {
    if (path.empty() || path.find(L'\0') != std::wstring::npos) return {};
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buf.size()), buf.data(), nullptr);
        if (n == 0) return {};
        if (n < buf.size()) {
            buf.resize(n);
            return buf;
        }
        buf.resize(n);  // n counts the terminator when the buffer was too small
    }
}

std::wstring widePath(const std::string& path) {
    std::wstring w = toWide(path);
    if (w.size() < classicLimit || hasPrefix(w)) return w;
    const std::wstring full = fullPathName(w);
    if (full.empty()) return w;
    const std::wstring clean = toWide(cleanWindowsPath(fromWide(full)));
    if (hasPrefix(clean)) return clean;
    if (clean.size() >= 2 && clean[0] == L'\\' && clean[1] == L'\\') return L"\\\\?\\UNC\\" + clean.substr(2);
    if (clean.size() >= 3 && clean[1] == L':' && clean[2] == L'\\') return L"\\\\?\\" + clean;
    return w;
}

}  // namespace platform
