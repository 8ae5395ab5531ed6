/*
 * Turns UTF-8 paths into the UTF-16 the wide file calls take. widePath first gets an absolute,
 * cleaned path from absoluteWindowsPath, which asks fullPathName for a root only when the path is
 * relative, and then puts the long-path prefix in front.
 */
#include "platform/widepath_win.h"

#include <windows.h>

#include "platform/pathclean.h"
#include "platform/text.h"

namespace platform {

namespace {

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
    // A NUL inside would end c_str() early and name a different path.
    if (path.empty() || path.find(L'\0') != std::wstring::npos) return {};
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buf.size()), buf.data(), nullptr);
        if (n == 0) return {};
        // On success n leaves out the terminator, so it is below the buffer size. The loop asks
        // again because another thread may change the current folder between two calls.
        if (n < buf.size()) {
            buf.resize(n);
            return buf;
        }
        buf.resize(n);  // n counts the terminator when the buffer was too small
    }
}

std::string absoluteWindowsPath(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return {};
    std::string p = path;
    for (char& c : p)
        if (c == '/') c = '\\';
    const bool unc = p.size() >= 2 && p[0] == '\\' && p[1] == '\\';
    const bool drive = p.size() >= 3 && p[1] == ':' && p[2] == '\\';
    if (unc || drive) return cleanWindowsPath(p);
    // Only the root a relative path stands on is asked of the system: the
    // current folder, the root of its drive ("\x"), or a drive's own current
    // folder ("D:x").
    std::wstring base;
    std::string rest;
    if (p[0] == '\\') {
        base = fullPathName(L"\\"), rest = p.substr(1);
    } else if (p.size() >= 2 && p[1] == ':') {
        // If drive D: stands in D:\pics, "D:x.jpg" asks for "D:" and becomes D:\pics\x.jpg.
        base = fullPathName(toWide(p.substr(0, 2))), rest = p.substr(2);
    } else {
        base = fullPathName(L"."), rest = p;
    }
    if (base.empty()) return {};
    std::string root = fromWide(base);
    if (!root.empty() && root.back() != '\\') root += '\\';
    return cleanWindowsPath(root + rest);
}

std::wstring widePath(const std::string& path) {
    const std::string clean = absoluteWindowsPath(path);
    if (clean.empty()) return toWide(path);
    const std::wstring w = toWide(clean);
    // Tested before the UNC case, since a prefixed path also starts with two backslashes.
    if (hasPrefix(w)) return w;
    // \\server\share becomes \\?\UNC\server\share, its own two backslashes dropped.
    if (w.size() >= 2 && w[0] == L'\\' && w[1] == L'\\') return L"\\\\?\\UNC\\" + w.substr(2);
    if (w.size() >= 3 && w[1] == L':' && w[2] == L'\\') return L"\\\\?\\" + w;
    return w;
}

}  // namespace platform
