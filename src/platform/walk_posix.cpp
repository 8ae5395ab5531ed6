#include "platform/walk.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace platform {

namespace {

// An entry and what the folder listing says it is (DT_UNKNOWN when it does not say).
struct Entry {
    std::string Name;
    unsigned char Type;
    bool operator<(const Entry& o) const { return Name < o.Name; }
};

// Entries of a folder in ascending byte order; false when it cannot be read.
bool listFolder(const std::string& folder, std::vector<Entry>& entries) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") entries.push_back({name, e->d_type});
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end());
    return true;
}

}  // namespace

void walkTree(const std::string& folder, const std::function<void(const std::string&)>& onEntry,
              const std::function<void(const std::string&)>& onUnlisted) {
    // Each frame is a folder's sorted names and the position of the next one.
    struct Frame {
        std::string Path;
        std::vector<Entry> Names;
        size_t Next = 0;
    };
    std::vector<Frame> stack;
    stack.push_back({folder, {}, 0});
    if (!listFolder(folder, stack.back().Names)) {
        if (onUnlisted) onUnlisted(folder);
        return;
    }
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.Next == top.Names.size()) {
            stack.pop_back();
            continue;
        }
        const Entry& e = top.Names[top.Next++];
        const std::string path = top.Path == "/" ? "/" + e.Name : top.Path + "/" + e.Name;
        bool isFolder = e.Type == DT_DIR;
        if (e.Type == DT_UNKNOWN) {  // some file systems do not say: ask
            struct stat st {};
            if (lstat(path.c_str(), &st) != 0) continue;
            isFolder = S_ISDIR(st.st_mode);
        }
        if (isFolder) {
            Frame child{path, {}, 0};
            if (listFolder(path, child.Names))
                stack.push_back(std::move(child));
            else if (onUnlisted)
                onUnlisted(path);
        } else {
            onEntry(path);
        }
    }
}

}  // namespace platform
