#include "cli/wildcard.h"

#include <windows.h>

#include <algorithm>

#include "platform/widepath_win.h"

std::vector<std::string> expandWildcard(const std::string& arg) {
    // The folder part, ending in its separator, is kept as written (a \\?\ prefix holds a ? of its own);
    // only the last element is a pattern.
    const size_t cut = arg.find_last_of("\\/");
    std::string folder, pattern;
    if (cut != std::string::npos) {
        folder = arg.substr(0, cut + 1);
        pattern = arg.substr(cut + 1);
    } else if (arg.size() >= 2 && arg[1] == ':') {  // C:*.pdf, relative to that drive's folder
        folder = arg.substr(0, 2);
        pattern = arg.substr(2);
    } else {
        pattern = arg;
    }
    std::vector<std::string> names;
    // The names are matched here, not by FindFirstFile's own pattern, which
    // also matches the short 8.3 names (*.htm would find page.html).
    WIN32_FIND_DATAW fd{};
    const HANDLE h = FindFirstFileExW(platform::widePath(folder + "*").c_str(), FindExInfoBasic, &fd,
                                      FindExSearchNameMatch, nullptr, 0);
    if (h == INVALID_HANDLE_VALUE) return {};
    do {
        const std::wstring_view wide = fd.cFileName;
        if (wide == L"." || wide == L"..") continue;
        std::string name = platform::fromWide(wide);
        if (wildcardMatch(pattern, name)) names.push_back(std::move(name));
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    std::sort(names.begin(), names.end());
    for (std::string& n : names) n = folder + n;
    return names;
}
