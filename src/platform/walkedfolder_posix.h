#pragma once
// The folder that holds a file's last name, for opening the file relative to
// it (POSIX only; used by file_posix.cpp and fileattr_posix.cpp).
#include <cstddef>
#include <string>

namespace platform::posix {

class WalkedFolder {
public:
    WalkedFolder() = default;
    ~WalkedFolder();
    WalkedFolder(const WalkedFolder&) = delete;
    WalkedFolder& operator=(const WalkedFolder&) = delete;

    // Opens the folder holding the last name of path. From walkedFrom on, path
    // holds names a folder walk listed: the part before them is opened as a
    // path, links followed (the walk started there), and each walked folder
    // relative to the one before it without following a link, so that a
    // folder swapped for a link since the walk cannot lead elsewhere. 0: none
    // walked, the path is resolved by the system as a whole (one element at a
    // time past PATH_MAX).
    bool open(const std::string& path, size_t walkedFrom);
    // For the *at calls: the folder's descriptor (or AT_FDCWD) and the name in it.
    int fd() const { return fd_; }
    const char* leaf() const { return leaf_.c_str(); }

private:
    int fd_ = -1;
    bool owned_ = false;
    std::string leaf_;
};

}  // namespace platform::posix
