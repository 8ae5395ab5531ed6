#include "platform/mimeregistry.h"

#include <windows.h>

#include <iterator>

#include "platform/widepath_win.h"
#include "platform/winhandle_win.h"

namespace platform {

namespace {

// The "Content Type" string of an extension's key; false when there is none
// or it cannot be read.
bool contentType(HKEY classes, const wchar_t* ext, std::wstring& out) {
    RegKey key;
    if (RegOpenKeyExW(classes, ext, 0, KEY_READ, key.out()) != ERROR_SUCCESS) return false;
    DWORD type = 0, bytes = 0;
    if (RegQueryValueExW(key.get(), L"Content Type", nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    // The stored string need not end with a NUL; leave room for one.
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    DWORD got = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key.get(), L"Content Type", nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &got) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    value.resize(got / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0') value.pop_back();
    out = std::move(value);
    return true;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> systemContentTypes() {
    std::vector<std::pair<std::string, std::string>> out;
    // Key names are at most 255 characters.
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        DWORD len = static_cast<DWORD>(std::size(name));
        const LSTATUS rc = RegEnumKeyExW(HKEY_CLASSES_ROOT, i, name, &len, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_MORE_DATA) continue;  // too long for a key name; not an extension
        if (rc != ERROR_SUCCESS) break;       // the end, or the root cannot be listed
        if (len < 2 || name[0] != L'.') continue;
        std::wstring type;
        if (contentType(HKEY_CLASSES_ROOT, name, type))
            out.emplace_back(fromWide(std::wstring_view(name, len)), fromWide(type));
    }
    return out;
}

}  // namespace platform
