#include "analysis/queue.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/fileattr.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/walk.h"

bool FileQueue::append(const std::string& path, WalkedPlace walked) {
    if (!keys_.insert(platform::pathKey(path)).second) return false;
    paths_.push_back(path);
    walked_.push_back(walked);
    return true;
}

void FileQueue::clear() {
    paths_.clear();
    walked_.clear();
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
        if (kept != i) {
            paths_[kept] = std::move(paths_[i]);
            walked_[kept] = walked_[i];
        }
        ++kept;
    }
    paths_.resize(kept);
    walked_.resize(kept);
}

void FileQueue::sortByBytes() {
    // The paths' order is found first and then applied to both lists in
    // place, cycle by cycle: a list of a million paths needs no second copy.
    std::vector<size_t> order(paths_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [this](size_t x, size_t y) { return paths_[x] < paths_[y]; });
    // order[k] is the position whose entry goes to k; a placed position is marked by order[k] == k.
    for (size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start) continue;
        std::string path = std::move(paths_[start]);
        const WalkedPlace walked = walked_[start];
        size_t k = start;
        while (order[k] != start) {
            const size_t from = order[k];
            paths_[k] = std::move(paths_[from]);
            walked_[k] = walked_[from];
            order[k] = k;
            k = from;
        }
        paths_[k] = std::move(path);
        walked_[k] = walked;
        order[k] = k;
    }
}

std::vector<std::string> FileQueue::takePaths(std::vector<WalkedPlace>& walked) {
    std::vector<std::string> taken = std::move(paths_);
    walked = std::move(walked_);
    clear();
    // Not just emptied: the key set's buckets go as well.
    std::unordered_set<std::string>().swap(keys_);
    return taken;
}

void addOne(FileQueue& queue, const std::string& p, size_t walked, bool listedRegular) {
    std::string absolute;
    if (!platform::absolutePath(p, absolute)) return;
    // Cleaning leaves walked names as they are; where the tail differs all
    // the same, the file is opened by its whole path.
    WalkedPlace place;
    if (walked > 0 && walked < absolute.size() && absolute.size() - walked <= UINT32_MAX &&
        absolute.compare(absolute.size() - walked, walked, p, p.size() - walked, walked) == 0 &&
        platform::isSeparator(absolute[absolute.size() - walked - 1]))
        place = {static_cast<uint32_t>(absolute.size() - walked), listedRegular};
    queue.append(absolute, place);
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
    // The walk spells each entry as p joined with the names below it.
    const size_t below = platform::isSeparator(p.back()) ? p.size() : p.size() + 1;
    platform::walkTree(
        p,
        [&](const std::string& entry, bool regular) {
            if (onFile) onFile();
            addOne(queue, entry, entry.size() - std::min(below, entry.size()), regular);
        },
        onUnlisted);
}
