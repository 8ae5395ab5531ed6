#include "platform/walk.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace platform {

namespace {

// Names of a folder in ascending byte order; false when it cannot be read.
bool listFolder(const std::string& folder, std::vector<std::string>& names) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return true;
}

}  // namespace

void walkTree(const std::string& folder, const std::function<void(const std::string&)>& onEntry) {
    // Each frame is a folder's sorted names and the position of the next one.
    struct Frame {
        std::string Path;
        std::vector<std::string> Names;
        size_t Next = 0;
    };
    std::vector<Frame> stack;
    stack.push_back({folder, {}, 0});
    if (!listFolder(folder, stack.back().Names)) return;
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.Next == top.Names.size()) {
            stack.pop_back();
            continue;
        }
        const std::string path = top.Path == "/" ? "/" + top.Names[top.Next] : top.Path + "/" + top.Names[top.Next];
        ++top.Next;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            Frame child{path, {}, 0};
            if (listFolder(path, child.Names)) stack.push_back(std::move(child));
        } else {
            onEntry(path);
        }
    }
}

}  // namespace platform
