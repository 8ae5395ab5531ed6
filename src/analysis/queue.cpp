#include "analysis/queue.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "platform/fileattr.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/walk.h"

namespace {

// Slots per entry at most: past this the table doubles.
constexpr size_t maxLoadNum = 3, maxLoadDen = 4;

}  // namespace

bool FileQueue::append(std::string_view path, WalkedPlace walked) {
    if (indexed_ < paths_.size()) reindex(std::max(slots_.size(), slotsFor(paths_.size() + 1)));
    const uint64_t hash = platform::pathKeyHash(path);
    if (!slots_.empty()) {
        const size_t mask = slots_.size() - 1;
        for (size_t s = hash & mask; slots_[s] != 0; s = (s + 1) & mask)
            if (platform::samePathKey(paths_[slots_[s] - 1], path)) return false;
    }
    if (paths_.size() >= UINT32_MAX - 1) throw std::length_error("queue too long");
    if ((paths_.size() + 1) * maxLoadDen > slots_.size() * maxLoadNum) reindex(std::max<size_t>(16, slots_.size() * 2));
    paths_.push_back(path, walked);
    index(static_cast<uint32_t>(paths_.size() - 1), hash);
    return true;
}

void FileQueue::appendDistinct(std::string_view path, WalkedPlace walked) {
    if (paths_.size() >= UINT32_MAX - 1) throw std::length_error("queue too long");
    paths_.push_back(path, walked);
}

size_t FileQueue::slotsFor(size_t entries) {
    size_t slots = 16;
    while (entries * maxLoadDen > slots * maxLoadNum) slots *= 2;
    return slots;
}

void FileQueue::index(uint32_t entry, uint64_t hash) {
    const size_t mask = slots_.size() - 1;
    size_t s = hash & mask;
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = entry + 1;
    indexed_ = static_cast<size_t>(entry) + 1;
}

void FileQueue::reindex(size_t slots) {
    std::vector<uint32_t>().swap(slots_);
    indexed_ = 0;
    if (paths_.empty() && slots == 0) return;
    slots_.assign(std::max(slots, slotsFor(paths_.size())), 0);
    for (size_t i = 0; i < paths_.size(); ++i) index(static_cast<uint32_t>(i), platform::pathKeyHash(paths_[i]));
}

void FileQueue::clear() {
    paths_.clear();
    std::vector<uint32_t>().swap(slots_);
    indexed_ = 0;
}

void FileQueue::removeAt(const std::vector<size_t>& positions) {
    std::vector<bool> keep(paths_.size(), true);
    bool any = false;
    for (size_t i : positions) {
        if (i >= keep.size()) continue;
        keep[i] = false;
        any = true;
    }
    if (!any) return;
    paths_.keepOnly(keep);
    reindex(slots_.size());
}

void FileQueue::sortByBytes() {
    // Entry numbers moved with their paths.
    if (paths_.sortByBytes()) reindex(slots_.size());
}

PackedPaths FileQueue::takePaths() {
    PackedPaths taken = std::move(paths_);
    paths_.clear();
    // Not just emptied: the table's memory goes as well.
    std::vector<uint32_t>().swap(slots_);
    indexed_ = 0;
    return taken;
}

namespace {

// p as the queue holds it: absolute and cleaned, with its walked place;
// false when its absolute form cannot be formed.
bool placed(const std::string& p, size_t walked, bool listedRegular, std::string& absolute, WalkedPlace& place) {
    if (!platform::absolutePath(p, absolute)) return false;
    // Cleaning leaves walked names as they are; where the tail differs all
    // the same, the file is opened by its whole path.
    place = {};
    if (walked > 0 && walked < absolute.size() && absolute.size() - walked <= UINT32_MAX &&
        absolute.compare(absolute.size() - walked, walked, p, p.size() - walked, walked) == 0 &&
        platform::isSeparator(absolute[absolute.size() - walked - 1]))
        place = {static_cast<uint32_t>(absolute.size() - walked), listedRegular};
    return true;
}

}  // namespace

void addOne(FileQueue& queue, const std::string& p, size_t walked, bool listedRegular) {
    std::string absolute;
    WalkedPlace place;
    if (placed(p, walked, listedRegular, absolute, place)) queue.append(absolute, place);
}

bool WalkLimits::keeps(std::string_view path) const {
    if (Extensions.empty()) return true;
    const std::string ext = platform::toLower(platform::extensionOf(platform::lastElement(std::string(path))));
    return std::find(Extensions.begin(), Extensions.end(), ext) != Extensions.end();
}

void walkFolder(const std::string& p, const std::function<void(std::string_view path, WalkedPlace place)>& onEntry,
                const std::function<void(const std::string&)>& onUnlisted, const std::function<void()>& onFile,
                const WalkLimits& limits) {
    // The walk spells each entry as the folder, as given and ending in a
    // separator, followed by the names below it.
    const std::string folder = platform::isSeparator(p.back()) ? p : p + platform::pathSeparator;
    // Where the folder's absolute form takes listed names as they are, an
    // entry's is that form and its names: the folder is made absolute and
    // cleaned once, not with every entry.
    std::string absolute;
    const bool joined = platform::absolutePath(folder, absolute) && platform::joinsPlainNames(absolute);
    if (joined && !platform::isSeparator(absolute.back())) absolute += platform::pathSeparator;
    const size_t from = absolute.size();
    std::string cleaned;
    platform::walkTree(
        p,
        [&](const std::string& entry, bool regular) {
            if (!limits.keeps(entry)) return;
            if (onFile) onFile();
            const std::string_view names = std::string_view(entry).substr(std::min(folder.size(), entry.size()));
            if (!joined || !platform::arePlainNames(names)) {
                WalkedPlace place;
                if (placed(entry, names.size(), regular, cleaned, place)) onEntry(cleaned, place);
                return;
            }
            absolute.resize(from);
            absolute += names;
            onEntry(absolute, from <= UINT32_MAX ? WalkedPlace{static_cast<uint32_t>(from), regular} : WalkedPlace{});
        },
        onUnlisted, limits.MaxDepth);
}

bool isWalkedFolder(const std::string& p) {
    platform::FileAttr attr, self;
    // A link to a folder is queued as one entry, not entered.
    return !p.empty() && platform::fileAttr(p, true, attr) && attr.IsFolder &&
           !(platform::fileAttr(p, false, self) && self.IsLink);
}

void addPath(FileQueue& queue, const std::string& p, const std::function<void(const std::string&)>& onUnlisted,
             const std::function<void()>& onFile, const WalkLimits& limits) {
    if (p.empty()) return;
    if (!isWalkedFolder(p)) {
        if (onFile) onFile();
        addOne(queue, p);
        return;
    }
    // One walk's entries differ from each other; into an empty queue they
    // need no duplicate test where the key is the path's bytes.
    const bool distinct = platform::pathKeyIsPath && queue.empty();
    walkFolder(
        p,
        [&](std::string_view path, WalkedPlace place) {
            if (distinct)
                queue.appendDistinct(path, place);
            else
                queue.append(path, place);
        },
        onUnlisted, onFile, limits);
}
