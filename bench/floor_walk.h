#pragma once
// The walk both floor programs share: every regular file below root, found by
// the cheapest means POSIX offers (readdir's type, lstat only where the file
// system gives none), in no particular order.
#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

template <class Visit>
void walkRegularFiles(const std::string& root, Visit visit) {
    std::vector<std::string> folders{root};
    while (!folders.empty()) {
        const std::string folder = std::move(folders.back());
        folders.pop_back();
        DIR* dir = opendir(folder.c_str());
        if (!dir) continue;
        while (const dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            const std::string path = folder + "/" + name;
            unsigned char type = e->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st {};
                if (lstat(path.c_str(), &st) != 0) continue;
                type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
            }
            if (type == DT_DIR)
                folders.push_back(path);
            else if (type == DT_REG)
                visit(path);
        }
        closedir(dir);
    }
}
