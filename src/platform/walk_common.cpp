#include "platform/walk.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "platform/path.h"
#include "platform/walk_list.h"

namespace platform {

using walking::Folder;
using walking::FolderId;
using walking::ListedEntry;
using walking::OpenResult;

namespace {

// Folders held open at once; deeper ones are let go and opened again through
// ".." on the way back, so the depth is bound by neither PATH_MAX nor the
// descriptor limit.
constexpr size_t heldFolders = 128;

// joinPath in place: the path is grown, not copied, for each entry.
void appendName(std::string& path, const std::string& name) {
    if (!path.empty() && !isSeparator(path.back())) path += pathSeparator;
    path += name;
}

// An entry as the paths below the folder begin: a folder to enter as its
// name and the separator, anything else as its name. Listed in this order,
// the walk yields its paths in their byte order as it goes ("b-c" before
// "b/x", though the name "b" comes before "b-c"), and the queue needs no sort.
int keyByte(const ListedEntry& e, size_t i) {
    if (i < e.Name.size()) return static_cast<unsigned char>(e.Name[i]);
    return i == e.Name.size() && e.Enter ? static_cast<unsigned char>(pathSeparator) : -1;
}

// The key's first eight bytes as one number, padded with zeros: two entries
// whose heads differ are in the order of their heads, so most comparisons
// of a sort take one step rather than a call to compare the bytes.
uint64_t headOf(const ListedEntry& e) {
    uint64_t head = 0;
    for (size_t i = 0; i < 8; ++i) head = head << 8 | static_cast<uint64_t>(std::max(keyByte(e, i), 0));
    return head;
}

bool keyBefore(const ListedEntry& a, const ListedEntry& b) {
    const size_t n = std::min(a.Name.size(), b.Name.size());
    const int c = std::memcmp(a.Name.data(), b.Name.data(), n);
    if (c != 0) return c < 0;
    // One name begins the other (a name holds no separator, so one step decides).
    return keyByte(a, n) < keyByte(b, n);
}

bool listSorted(const Folder& folder, std::vector<ListedEntry>& entries) {
    if (!folder.list(entries)) return false;
    struct Key {
        uint64_t Head;
        size_t Index;
    };
    std::vector<Key> keys(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) keys[i] = {headOf(entries[i]), i};
    std::sort(keys.begin(), keys.end(), [&](const Key& x, const Key& y) {
        return x.Head != y.Head ? x.Head < y.Head : keyBefore(entries[x.Index], entries[y.Index]);
    });
    std::vector<ListedEntry> sorted;
    sorted.reserve(entries.size());
    for (const Key& k : keys) sorted.push_back(std::move(entries[k.Index]));
    entries.swap(sorted);
    return true;
}

}  // namespace

void walkTree(const std::string& folder, const std::function<void(const std::string&)>& onEntry,
              const std::function<void(const std::string&)>& onUnlisted) {
    walkTree(
        folder, [&](const std::string& path, bool) { onEntry(path); }, onUnlisted);
}

void walkTree(const std::string& folder, const std::function<void(const std::string& path, bool regular)>& onEntry,
              const std::function<void(const std::string&)>& onUnlisted, size_t maxDepth) {
    const auto unlisted = [&](const std::string& path) {
        if (onUnlisted) onUnlisted(path);
    };
    // Each frame is an open folder, its sorted entries and the position of the
    // next one. Only the current path is spelled out, grown and cut back as the
    // walk goes down and up, so memory grows with the depth, not its square.
    struct Frame {
        std::unique_ptr<Folder> Dir;
        size_t PathLength = 0;  // of the folder's own path within path
        std::vector<ListedEntry> Entries;
        size_t Next = 0;
        bool Released = false;
    };
    std::vector<Frame> stack;
    // The folders of the stack, looked up in one step rather than one per level.
    std::set<FolderId> inside;
    auto root = std::make_unique<Folder>();
    if (!root->openRoot(folder)) return unlisted(folder);
    inside.insert(root->id());
    stack.push_back({std::move(root), folder.size(), {}, 0, false});
    if (!listSorted(*stack.back().Dir, stack.back().Entries)) return unlisted(folder);
    std::string path = folder;
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.Next == top.Entries.size()) {
            const std::unique_ptr<Folder> done = std::move(top.Dir);
            stack.pop_back();
            inside.erase(done->id());
            // A parent that was let go, and has been moved meanwhile, is not listed further.
            if (!stack.empty() && stack.back().Released && !stack.back().Dir->reopenAsParentOf(*done)) {
                stack.back().Next = stack.back().Entries.size();
            }
            if (!stack.empty()) stack.back().Released = false;
            continue;
        }
        // Taken out of the listing: a folder's entries are not needed once passed.
        const ListedEntry e = std::move(top.Entries[top.Next++]);
        path.resize(top.PathLength);
        appendName(path, e.Name);
        if (!e.Enter) {
            onEntry(path, e.Regular);
            continue;
        }
        // The stack holds the folder and the levels entered below it.
        if (stack.size() > maxDepth) continue;
        auto child = std::make_unique<Folder>();
        const OpenResult opened = child->openChild(*top.Dir, e.Name, path);
        if (opened == OpenResult::NotAFolder) onEntry(path, false);  // replaced since the listing: now an entry
        if (opened == OpenResult::Failed) unlisted(path);
        if (opened != OpenResult::Opened) continue;
        // A folder the walk is already inside (a bind mount, or a link that
        // shows as a plain folder) would make it run without end.
        if (!inside.insert(child->id()).second) continue;
        Frame frame{std::move(child), path.size(), {}, 0, false};
        if (!listSorted(*frame.Dir, frame.Entries)) {
            inside.erase(frame.Dir->id());
            unlisted(path);
            continue;
        }
        stack.push_back(std::move(frame));
        if (stack.size() > heldFolders) {
            Frame& far = stack[stack.size() - 1 - heldFolders];
            if (!far.Released) far.Released = far.Dir->release();
        }
    }
}

}  // namespace platform
