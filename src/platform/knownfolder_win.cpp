#include "platform/knownfolder.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/widepath_win.h"
#include "platform/winhandle_win.h"

namespace platform {

std::optional<std::string> shellDesktopFolder() {
    // The string is the caller's to free even when the call fails.
    CoTaskString path;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_Desktop, KF_FLAG_DEFAULT, nullptr, path.out())) || !path)
        return std::nullopt;
    return fromWide(path.get());
}

}  // namespace platform
