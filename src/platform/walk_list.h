#pragma once
// The per-system half of the folder walk: a folder held open, its listing,
// and the opening of a subfolder relative to it. The walk loop itself
// (walk_common.cpp) is the same on every system.
#include <compare>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::walking {

struct ListedEntry {
    std::string Name;      // UTF-8
    bool Enter = false;    // a folder that is not a link
    bool Regular = false;  // an ordinary file, not a link (where the listing tells)
};

// What names a folder on its system (device and inode; volume serial and file
// index), so that the walk knows the folders it is inside.
struct FolderId {
    uint64_t Volume = 0;
    uint64_t Index = 0;
    bool operator==(const FolderId&) const = default;
    auto operator<=>(const FolderId&) const = default;
};

enum class OpenResult { Opened, NotAFolder, Failed };

class Folder {
public:
    Folder() = default;
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // The folder the walk starts in; a link to a folder is followed here only.
    bool openRoot(const std::string& path);
    // A subfolder listed in parent, opened without following a link, so that
    // a folder swapped for a link since the listing is never entered.
    // NotAFolder: the name no longer holds a folder.
    OpenResult openChild(const Folder& parent, const std::string& name, const std::string& path);
    FolderId id() const { return id_; }
    // Lets go of what holds the folder open, where the system limits how many
    // may be held (POSIX descriptors); the walk does so far below its top.
    // False where nothing is let go.
    bool release();
    // Opens the released folder again as the parent of child (its ".."),
    // provided it is still the same folder.
    bool reopenAsParentOf(const Folder& child);
    // The folder's entries ("." and ".." left out), in no particular order;
    // false when it cannot be listed.
    bool list(std::vector<ListedEntry>& out) const;

private:
    FolderId id_;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

}  // namespace platform::walking
