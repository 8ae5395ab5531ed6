#include "platform/path.h"

#include "platform/pathclean.h"
#include "platform/widepath_win.h"

namespace platform {

bool absolutePath(const std::string& path, std::string& out) {
    std::wstring w = toWide(path);
    for (wchar_t& c : w)
        if (c == L'/') c = L'\\';
    // GetFullPathNameW resolves against the current folder (and a drive's own
    // current folder for "D:x"); the cleaning then gives one spelling.
    const std::wstring full = fullPathName(w);
    if (full.empty()) return false;
    out = cleanWindowsPath(fromWide(full));
    return true;
}

}  // namespace platform
