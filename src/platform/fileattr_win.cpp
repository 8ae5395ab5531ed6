#include "platform/fileattr.h"

#include <windows.h>

#include "platform/filetime_win.h"
#include "platform/walkedfolder_win.h"
#include "platform/widepath_win.h"
#include "platform/winhandle_win.h"

namespace platform {

namespace {

// Symbolic links, junctions and mount points name another place; other
// reparse points (cloud placeholders, deduplicated files) are ordinary.
bool isLinkTag(DWORD attributes, DWORD tag) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(tag);
}

DWORD reparseTagOf(const std::wstring& wp) {
    const Handle h(CreateFileW(wp.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                               nullptr));
    // When the tag cannot be read, take it for a link: not entering a folder
    // is the safe side (a link may lead back up the tree).
    DWORD tag = IO_REPARSE_TAG_SYMLINK;
    if (!h) return tag;
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (GetFileInformationByHandleEx(h.get(), FileAttributeTagInfo, &info, sizeof info)) tag = info.ReparseTag;
    return tag;
}

void fill(FileAttr& out, DWORD attributes, DWORD sizeHigh, DWORD sizeLow, const FILETIME& modified) {
    out.IsFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    out.IsRegular = !out.IsFolder && !(attributes & FILE_ATTRIBUTE_DEVICE);
    out.IsLink = false;
    out.Size = (static_cast<uint64_t>(sizeHigh) << 32) | sizeLow;
    out.Modified = unixTimeOf(modified);
}

// A file held open without sharing (a page file, say) refuses the attribute
// query; its folder listing still tells.
bool attributesFromListing(const std::wstring& wp, WIN32_FIND_DATAW& fd) {
    if (wp.find_first_of(L"*?") != std::wstring::npos) return false;
    const FindHandle h(FindFirstFileExW(wp.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0));
    return static_cast<bool>(h);
}

// The target of a link, through a handle that follows it.
bool followedAttr(const std::wstring& wp, FileAttr& out) {
    const Handle h(CreateFileW(wp.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!h || !GetFileInformationByHandle(h.get(), &info)) return false;
    fill(out, info.dwFileAttributes, info.nFileSizeHigh, info.nFileSizeLow, info.ftLastWriteTime);
    return true;
}

// A walked file's attributes, asked through the folders the walk listed.
bool walkedAttr(const std::string& path, size_t walkedFrom, bool followLinks, FileAttr& out) {
    std::wstring leaf;
    const Handle folder = win::openWalkedFolder(path, walkedFrom, leaf);
    if (!folder) return false;
    const Handle h =
        win::openRelative(folder.get(), leaf, FILE_READ_ATTRIBUTES, followLinks ? 0 : FILE_OPEN_REPARSE_POINT);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!h || !GetFileInformationByHandle(h.get(), &info)) return false;
    FILE_ATTRIBUTE_TAG_INFO t{};
    DWORD tag = IO_REPARSE_TAG_SYMLINK;
    if (GetFileInformationByHandleEx(h.get(), FileAttributeTagInfo, &t, sizeof t)) tag = t.ReparseTag;
    if (!followLinks && isLinkTag(info.dwFileAttributes, tag)) {
        out = FileAttr{};
        out.IsLink = true;
        out.Modified = unixTimeOf(info.ftLastWriteTime);
        return true;
    }
    fill(out, info.dwFileAttributes, info.nFileSizeHigh, info.nFileSizeLow, info.ftLastWriteTime);
    return true;
}

}  // namespace

bool fileAttr(const std::string& path, bool followLinks, FileAttr& out, size_t walkedFrom) {
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    if (walkedFrom > 0) return walkedAttr(path, walkedFrom, followLinks, out);
    const std::wstring wp = widePath(path);
    DWORD attributes, sizeHigh, sizeLow, tag = 0;
    FILETIME modified;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(wp.c_str(), GetFileExInfoStandard, &data)) {
        attributes = data.dwFileAttributes;
        sizeHigh = data.nFileSizeHigh, sizeLow = data.nFileSizeLow;
        modified = data.ftLastWriteTime;
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) tag = reparseTagOf(wp);
    } else {
        WIN32_FIND_DATAW fd{};
        if (GetLastError() != ERROR_SHARING_VIOLATION || !attributesFromListing(wp, fd)) return false;
        attributes = fd.dwFileAttributes;
        sizeHigh = fd.nFileSizeHigh, sizeLow = fd.nFileSizeLow;
        modified = fd.ftLastWriteTime;
        tag = fd.dwReserved0;
    }
    if (isLinkTag(attributes, tag)) {
        if (followLinks) return followedAttr(wp, out);
        out = FileAttr{};
        out.IsLink = true;
        out.Modified = unixTimeOf(modified);
        return true;
    }
    fill(out, attributes, sizeHigh, sizeLow, modified);
    return true;
}

}  // namespace platform
