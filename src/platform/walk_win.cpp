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
    return OpenResult::Opened;
}

// Handles are not scarce: every folder on the walk's path stays held, which
// also keeps it from being renamed.
bool Folder::release() { return false; }

bool Folder::reopenAsParentOf(const Folder&) { return handle_ != nullptr; }

bool Folder::list(std::vector<ListedEntry>& out) const {
    // Listed through the held handle, not by path: no folder keeps its path,
    // so a deep walk's memory grows with its depth, not its square.
    alignas(8) static thread_local unsigned char buf[64 * 1024];
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(static_cast<HANDLE>(handle_), kind, buf, sizeof buf)) {
        kind = FileIdBothDirectoryInfo;
        size_t at = 0;
        for (;;) {
            const auto* e = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buf + at);
            const std::wstring_view name(e->FileName, e->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") {
                const DWORD a = e->FileAttributes;
                // For a reparse point the EA size field holds its tag.
                out.push_back({fromWide(name), (a & FILE_ATTRIBUTE_DIRECTORY) && !isLink(a, e->EaSize), false});
            }
            if (e->NextEntryOffset == 0) break;
            at += e->NextEntryOffset;
        }
    }
    // The end of the listing; an empty drive root has not even ".".
    const DWORD err = GetLastError();
    return err == ERROR_NO_MORE_FILES || err == ERROR_FILE_NOT_FOUND;
}

}  // namespace platform::walking
