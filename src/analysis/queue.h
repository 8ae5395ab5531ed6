#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/packedpaths.h"
#include "analysis/queuedfile.h"

// The queue of absolute paths. No two entries are equal under the platform's
// path comparison (Windows: without regard to letter case). The paths are
// packed (see PackedPaths) and the duplicate test is an open-addressing table
// of entry numbers, hashed by comparison key: a queue of a million paths costs
// some 60 bytes a path rather than a string and a second copy of its key.
class FileQueue {
public:
    // Appends path unless an equal one is queued; returns whether it was added.
    bool append(std::string_view path, WalkedPlace walked = {});
    // Appends a path the caller knows to differ from every queued one (a
    // walk's entries on a file system whose names differ by their bytes);
    // the duplicate index takes it in when an append next needs the index.
    void appendDistinct(std::string_view path, WalkedPlace walked = {});
    void clear();
    // Drops the entries at the given positions (any order, repeats allowed);
    // a dropped path can be queued again.
    void removeAt(const std::vector<size_t>& positions);
    // Ascending byte order, as the analysis run leaves it.
    void sortByBytes();
    // Hands the paths (with where each was walked) over and empties the
    // queue, for a run that needs the queue no more (the command line's).
    PackedPaths takePaths();

    const PackedPaths& packed() const { return paths_; }
    // Copies, for callers that want plain strings.
    std::vector<std::string> paths() const { return paths_.strings(); }
    std::vector<WalkedPlace> walked() const { return paths_.walkedPlaces(); }
    size_t size() const { return paths_.size(); }
    bool empty() const { return paths_.empty(); }
    // Valid until the queue next changes.
    std::string_view operator[](size_t i) const { return paths_[i]; }

private:
    void index(uint32_t entry, uint64_t hash);
    void reindex(size_t slots);
    // Room in slots_ for the given number of entries, at most 3/4 full.
    static size_t slotsFor(size_t entries);

    PackedPaths paths_;
    // Entry number + 1, or 0 for a free slot; a power of two in size.
    std::vector<uint32_t> slots_;
    size_t indexed_ = 0;  // the entries before this one are in slots_
};

// Queues the file p, or every file beneath the folder p (links not followed).
// p is taken exactly as given: names may begin or end with white space.
// A folder of the tree that cannot be listed is passed to onUnlisted.
// onFile, when given, is called before each file is queued; an exception
// from it ends the walk there (how a background intake is cancelled).
// What a folder walk keeps: files of these extensions only (lowercase, with
// their dot; empty keeps every file), and at most this many folder levels
// below the folder (0: its own files).
struct WalkLimits {
    std::vector<std::string> Extensions;
    size_t MaxDepth = SIZE_MAX;
    bool keeps(std::string_view path) const;
};
void addPath(FileQueue& queue, const std::string& p, const std::function<void(const std::string&)>& onUnlisted = {},
             const std::function<void()>& onFile = {}, const WalkLimits& limits = {});
// Whether addPath walks p: a folder, not a link to one.
bool isWalkedFolder(const std::string& p);
// Walks the folder p as addPath does, handing each entry to onEntry as addPath
// would queue it (absolute, cleaned, with its walked place), in the walk's
// order (see walkTree).
void walkFolder(const std::string& p, const std::function<void(std::string_view path, WalkedPlace place)>& onEntry,
                const std::function<void(const std::string&)>& onUnlisted = {},
                const std::function<void()>& onFile = {}, const WalkLimits& limits = {});
// Queues one path in its absolute, cleaned form unless it is queued already.
// A path whose absolute form cannot be formed is left out. walked: the length
// of p's tail that a folder walk found (names below the folder it started in);
// listedRegular: the walk listed an ordinary file.
void addOne(FileQueue& queue, const std::string& p, size_t walked = 0, bool listedRegular = false);
