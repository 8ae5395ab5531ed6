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
    // Sorted as pairs, so that each path keeps its walked part.
    std::vector<std::pair<std::string, WalkedPlace>> entries;
    entries.reserve(paths_.size());
    for (size_t i = 0; i < paths_.size(); ++i) entries.emplace_back(std::move(paths_[i]), walked_[i]);
    std::sort(entries.begin(), entries.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (size_t i = 0; i < entries.size(); ++i) {
        paths_[i] = std::move(entries[i].first);
        walked_[i] = entries[i].second;
    }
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

void addPath(FileQueue& queue, const std::string& p, const std::function<void(const std::string&)>& onUnlisted) {
    if (p.empty()) return;
    platform::FileAttr attr;
    if (!platform::fileAttr(p, true, attr) || !attr.IsFolder) {
        addOne(queue, p);
        return;
    }
    // A link to a folder is queued as one entry, not entered.
    platform::FileAttr self;
    if (platform::fileAttr(p, false, self) && self.IsLink) {
        addOne(queue, p);
        return;
    }
    // The walk spells each entry as p joined with the names below it.
    const size_t below = platform::isSeparator(p.back()) ? p.size() : p.size() + 1;
    platform::walkTree(
        p,
        [&](const std::string& entry, bool regular) {
            addOne(queue, entry, entry.size() - std::min(below, entry.size()), regular);
        },
        onUnlisted);
}
