#include "platform/walkedfolder_posix.h"

#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace platform::posix {

namespace {

// Levels below the walk's starting folder each thread keeps open: files of
// one folder follow each other in the queue, so a sibling costs one lookup,
// not one per level. Sixteen workers hold at most 16 x 17 descriptors.
constexpr size_t heldLevels = 16;

// The folder holding the last element of a path too long for one system call
// (PATH_MAX), opened one element at a time; -1 on failure. Links along the
// way are followed, as the system's own resolution would.
int openParentStepwise(const std::string& path, std::string& leaf) {
    const size_t last = path.rfind('/');
    int fd = ::open(path[0] == '/' ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    size_t i = path[0] == '/' ? 1 : 0;
    while (fd >= 0 && last != std::string::npos && i < last) {
        const size_t j = std::min(path.find('/', i), last);
        if (j > i) {
            const int next = openat(fd, path.substr(i, j - i).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = next;
        }
        i = j + 1;
    }
    leaf = last == std::string::npos ? path : path.substr(last + 1);
    return fd;
}

// The walked folders of this thread's last file: Fds[0] is the starting
// folder, Fds[i] the folder named Names[i - 1] inside Fds[i - 1].
struct HeldChain {
    std::string Root;
    std::vector<int> Fds;
    std::vector<std::string> Names;

    HeldChain() = default;
    HeldChain(const HeldChain&) = delete;
    HeldChain& operator=(const HeldChain&) = delete;
    ~HeldChain() { keep(0); }
    void keep(size_t levels) {
        while (Fds.size() > levels) {
            ::close(Fds.back());
            Fds.pop_back();
        }
        Names.resize(levels > 0 ? levels - 1 : 0);
        if (levels == 0) Root.clear();
    }
};

// Per thread: a worker's files share folders with each other, not with
// another worker's, and the chain goes when the run's threads end.
thread_local HeldChain held;

int openRoot(const std::string& root) {
    if (root.size() < PATH_MAX) return ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string none;
    return openParentStepwise(root, none);  // root ends with '/': its last element is empty
}

}  // namespace

WalkedFolder::~WalkedFolder() {
    if (owned_) ::close(fd_);
}

bool WalkedFolder::open(const std::string& path, size_t walkedFrom) {
    const size_t last = path.rfind('/');
    const bool walked =
        walkedFrom > 0 && last != std::string::npos && walkedFrom <= last + 1 && path[walkedFrom - 1] == '/';
    if (!walked) {
        if (path.size() < PATH_MAX) {
            fd_ = AT_FDCWD;
            leaf_ = path;
            return true;
        }
        fd_ = openParentStepwise(path, leaf_);
        owned_ = fd_ >= 0;
        return owned_;
    }
    leaf_ = path.substr(last + 1);
    if (held.Fds.empty() || path.compare(0, walkedFrom, held.Root) != 0) {
        held.keep(0);
        const int root = openRoot(path.substr(0, walkedFrom));
        if (root < 0) return false;
        held.Fds.push_back(root);
        held.Root = path.substr(0, walkedFrom);
    }
    int at = held.Fds[0];
    bool owned = false;
    size_t level = 0;
    for (size_t pos = walkedFrom; pos <= last;) {
        const size_t end = path.find('/', pos);
        const std::string name = path.substr(pos, end - pos);
        pos = end + 1;
        ++level;
        if (level < held.Fds.size()) {
            if (held.Names[level - 1] == name) {
                at = held.Fds[level];
                continue;
            }
            held.keep(level);
        }
        const int next = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (owned) ::close(at);
        if (next < 0) return false;
        at = next;
        owned = !(level == held.Fds.size() && level <= heldLevels);
        if (!owned) {
            held.Fds.push_back(next);
            held.Names.push_back(name);
        }
    }
    fd_ = at;
    owned_ = owned;
    return true;
}

}  // namespace platform::posix
