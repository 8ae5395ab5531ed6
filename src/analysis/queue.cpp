#include "analysis/queue.h"

#include <algorithm>

#include "platform/fileattr.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/walk.h"

bool FileQueue::append(const std::string& path) {
    if (!keys_.insert(platform::pathKey(path)).second) return false;
    paths_.push_back(path);
    return true;
}

void FileQueue::clear() {
    paths_.clear();
    keys_.clear();
}

void FileQueue::removeAt(const std::vector<size_t>& positions) {
    std::vector<bool> drop(paths_.size(), false);
    for (size_t i : positions)
        if (i < drop.size()) drop[i] = true;
    size_t kept = 0;
    for (size_t i = 0; i < paths_.size(); ++i) {
        if (drop[i]) {
            keys_.erase(platform::pathKey(paths_[i]));
            continue;
        }
        // Never a move onto itself: that may empty the string.
        if (kept != i) paths_[kept] = std::move(paths_[i]);
        ++kept;
    }
    paths_.resize(kept);
}

void FileQueue::sortByBytes() { std::sort(paths_.begin(), paths_.end()); }

std::vector<std::string> FileQueue::takePaths() {
    std::vector<std::string> taken = std::move(paths_);
    clear();
    // Not just emptied: the key set's buckets go as well.
    std::unordered_set<std::string>().swap(keys_);
    return taken;
}

void addOne(FileQueue& queue, const std::string& p) {
    std::string absolute;
    if (!platform::absolutePath(p, absolute)) return;
    queue.append(absolute);
}

void addPath(FileQueue& queue, const std::string& p, const std::function<void(const std::string&)>& onUnlisted,
             const std::function<void()>& onFile) {
    if (p.empty()) return;
    const auto queueOne = [&](const std::string& entry) {
        if (onFile) onFile();
        addOne(queue, entry);
    };
    platform::FileAttr attr;
    if (!platform::fileAttr(p, true, attr) || !attr.IsFolder) {
        queueOne(p);
        return;
    }
    // A link to a folder is queued as one entry, not entered.
    platform::FileAttr self;
    if (platform::fileAttr(p, false, self) && self.IsLink) {
        queueOne(p);
        return;
    }
    platform::walkTree(p, queueOne, onUnlisted);
}
