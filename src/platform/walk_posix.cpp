#include "platform/walk_list.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::walking {

namespace {

FolderId idOf(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return {};
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

}  // namespace

Folder::~Folder() {
    if (fd_ >= 0) close(fd_);
}

bool Folder::openRoot(const std::string& path) {
    fd_ = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return false;
    id_ = idOf(fd_);
    return true;
}

OpenResult Folder::openChild(const Folder& parent, const std::string& name, const std::string&) {
    // Relative to the parent's descriptor: no path is resolved again, so a
    // swapped parent cannot lead elsewhere, and depth is not bound by PATH_MAX.
    fd_ = openat(parent.fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) return errno == ELOOP || errno == ENOTDIR ? OpenResult::NotAFolder : OpenResult::Failed;
    id_ = idOf(fd_);
    return OpenResult::Opened;
}

bool Folder::release() {
    if (fd_ < 0) return false;
    close(fd_);
    fd_ = -1;
    return true;
}

bool Folder::reopenAsParentOf(const Folder& child) {
    fd_ = openat(child.fd_, "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ >= 0 && idOf(fd_) == id_) return true;
    release();
    return false;
}

bool Folder::list(std::vector<ListedEntry>& out) const {
    // fdopendir takes the descriptor it is given; the folder keeps its own
    // for opening the subfolders.
    const int listFd = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (listFd < 0) return false;
    DIR* dir = fdopendir(listFd);
    if (!dir) {
        close(listFd);
        return false;
    }
    rewinddir(dir);
    while (const dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        bool enter = e->d_type == DT_DIR;
        bool regular = e->d_type == DT_REG;
        if (e->d_type == DT_UNKNOWN) {  // some file systems do not say: ask
            struct stat st {};
            if (fstatat(fd_, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            enter = S_ISDIR(st.st_mode);
            regular = S_ISREG(st.st_mode);
        }
        out.push_back({std::move(name), enter, regular});
    }
    closedir(dir);
    return true;
}

}  // namespace platform::walking
