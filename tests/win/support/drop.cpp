/*
 * Builds the global memory block that WM_DROPFILES carries, so that tests can drop files without a
 * shell; UTF-8 paths are widened and passed to the wide overload.
 */
#include "win/support/drop.h"

#include <shlobj.h>  // DROPFILES

#include <cstring>

#include "platform/widepath_win.h"

namespace fixtures {

HDROP dropOf(const std::vector<std::wstring>& paths) {
    std::wstring names;
    for (const std::wstring& p : paths) names += p + L'\0';
    names += L'\0';
    const size_t bytes = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
    // GHND gives movable, zeroed memory: it must be locked for writing, and unset DROPFILES fields
    // stay zero.
    HGLOBAL mem = GlobalAlloc(GHND, bytes);
    auto* df = static_cast<DROPFILES*>(GlobalLock(mem));
    df->pFiles = sizeof(DROPFILES);
    df->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(df) + sizeof(DROPFILES), names.data(), names.size() * sizeof(wchar_t));
    GlobalUnlock(mem);
    return static_cast<HDROP>(mem);
}

HDROP dropOf(const std::vector<std::string>& paths) {
    std::vector<std::wstring> wide;
    for (const std::string& p : paths) wide.push_back(platform::toWide(p));
    return dropOf(wide);
}

}  // namespace fixtures
