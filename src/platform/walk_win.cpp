#include "platform/walk_list.h"

#include <windows.h>

#include "platform/path.h"
#include "platform/widepath_win.h"

namespace platform::walking {

namespace {

// Only name surrogates (symbolic links, junctions, mount points) are links; a
// cloud placeholder folder is entered like any other.
bool isLink(DWORD attributes, DWORD tag) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(tag);
}

// Held open without FILE_SHARE_DELETE, a folder cannot be renamed or replaced
// while the walk is inside it. Where another program already holds it so, it
// is opened sharing everything.
HANDLE openFolder(const std::wstring& wp, DWORD flags) {
    const DWORD access = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES;
    const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE h = CreateFileW(wp.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION)
        h = CreateFileW(wp.c_str(), access, all, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
    return h;
}

}  // namespace

Folder::~Folder() {
    if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
}

bool Folder::openRoot(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    const HANDLE h = openFolder(widePath(path), 0);
    if (h == INVALID_HANDLE_VALUE) return false;
    handle_ = h;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    id_ = {info.dwVolumeSerialNumber, (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    path_ = path;
    return true;
}

OpenResult Folder::openChild(const Folder&, const std::string&, const std::string& path) {
    // The parent is held open and cannot be swapped; the child is opened by
    // its joined path without following a link, then checked.
    const HANDLE h = openFolder(widePath(path), FILE_FLAG_OPEN_REPARSE_POINT);
    if (h == INVALID_HANDLE_VALUE) return OpenResult::Failed;
    handle_ = h;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) return OpenResult::Failed;
    DWORD tag = 0;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        FILE_ATTRIBUTE_TAG_INFO t{};
        // A tag that cannot be read is taken for a link: not entering is the safe side.
        tag =
            GetFileInformationByHandleEx(h, FileAttributeTagInfo, &t, sizeof t) ? t.ReparseTag : IO_REPARSE_TAG_SYMLINK;
    }
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || isLink(info.dwFileAttributes, tag))
        return OpenResult::NotAFolder;
    id_ = {info.dwVolumeSerialNumber, (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    path_ = path;
    return OpenResult::Opened;
}

// Handles are not scarce: every folder on the walk's path stays held, which
// also keeps it from being renamed.
bool Folder::release() { return false; }

bool Folder::reopenAsParentOf(const Folder&) { return handle_ != nullptr; }

bool Folder::list(std::vector<ListedEntry>& out) const {
    WIN32_FIND_DATAW fd{};
    const HANDLE h = FindFirstFileExW(widePath(joinPath(path_, "*")).c_str(), FindExInfoBasic, &fd,
                                      FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    // An empty drive root has not even ".": nothing found is an empty listing.
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const std::wstring_view name = fd.cFileName;
        if (name == L"." || name == L"..") continue;
        const DWORD a = fd.dwFileAttributes;
        out.push_back({fromWide(name), (a & FILE_ATTRIBUTE_DIRECTORY) && !isLink(a, fd.dwReserved0), false});
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return true;
}

}  // namespace platform::walking
