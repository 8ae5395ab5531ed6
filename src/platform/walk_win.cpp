#include "platform/walk.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/path.h"
#include "platform/widepath_win.h"

namespace platform {

namespace {

struct Entry {
    std::string Name;  // UTF-8, the sort key
    bool Enter = false;
};

// The entries of a folder in ascending byte order of their UTF-8 names;
// false when the folder cannot be listed.
bool listFolder(const std::string& folder, std::vector<Entry>& entries) {
    WIN32_FIND_DATAW fd{};
    const HANDLE h = FindFirstFileExW(widePath(joinPath(folder, "*")).c_str(), FindExInfoBasic, &fd,
                                      FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    // An empty drive root has not even ".": nothing found is an empty listing.
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const std::wstring_view name = fd.cFileName;
        if (name == L"." || name == L"..") continue;
        const DWORD a = fd.dwFileAttributes;
        // Only name surrogates (symbolic links, junctions, mount points) are
        // links; a cloud placeholder folder is entered like any other.
        const bool link = (a & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(fd.dwReserved0);
        entries.push_back({fromWide(name), (a & FILE_ATTRIBUTE_DIRECTORY) && !link});
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    std::sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) { return x.Name < y.Name; });
    return true;
}

}  // namespace

void walkTree(const std::string& folder, const std::function<void(const std::string&)>& onEntry,
              const std::function<void(const std::string&)>& onUnlisted) {
    // Each frame is a folder's sorted entries and the position of the next one.
    struct Frame {
        std::string Path;
        std::vector<Entry> Entries;
        size_t Next = 0;
    };
    std::vector<Frame> stack;
    stack.push_back({folder, {}, 0});
    if (!listFolder(folder, stack.back().Entries)) {
        if (onUnlisted) onUnlisted(folder);
        return;
    }
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.Next == top.Entries.size()) {
            stack.pop_back();
            continue;
        }
        const Entry& e = top.Entries[top.Next++];
        const std::string path = joinPath(top.Path, e.Name);
        if (e.Enter) {
            Frame child{path, {}, 0};
            if (listFolder(path, child.Entries))
                stack.push_back(std::move(child));
            else if (onUnlisted)
                onUnlisted(path);
        } else {
            onEntry(path);
        }
    }
}

}  // namespace platform
