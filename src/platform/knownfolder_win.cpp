#include "platform/knownfolder.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/text.h"

namespace platform {

std::optional<std::string> shellDesktopFolder() {
    PWSTR path = nullptr;
    std::optional<std::string> out;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Desktop, KF_FLAG_DEFAULT, nullptr, &path)) && path) {
        const std::wstring w(path);
        out = utf16ToUtf8(std::u16string(w.begin(), w.end()));
    }
    CoTaskMemFree(path);
    return out;
}

}  // namespace platform
