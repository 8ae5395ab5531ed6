#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "analysis/queuedfile.h"

// The queue of absolute paths. No two entries are equal under the platform's
// path comparison (Windows: without regard to letter case); a hash set of the
// comparison keys makes the duplicate test O(1) per path.
class FileQueue {
public:
    // Appends path unless an equal one is queued; returns whether it was added.
    bool append(const std::string& path, WalkedPlace walked = {});
    void clear();
    // Drops the entries at the given positions (any order, repeats allowed);
    // a dropped path can be queued again.
    void removeAt(const std::vector<size_t>& positions);
    // Ascending byte order, as the analysis run leaves it.
    void sortByBytes();
    // Hands the paths (and where each was walked) over and empties the queue, for a run that needs the
    // queue no more (the command line's: a million paths held twice is
    // memory the records could not use).
    std::vector<std::string> takePaths(std::vector<WalkedPlace>& walked);

    const std::vector<std::string>& paths() const { return paths_; }
    size_t size() const { return paths_.size(); }
    bool empty() const { return paths_.empty(); }
    const std::string& operator[](size_t i) const { return paths_[i]; }
    // Beside paths(): where each path was walked (see WalkedPlace).
    const std::vector<WalkedPlace>& walked() const { return walked_; }
    auto begin() const { return paths_.begin(); }
    auto end() const { return paths_.end(); }

private:
    std::vector<std::string> paths_;
    std::vector<WalkedPlace> walked_;
    std::unordered_set<std::string> keys_;
};

// Queues the file p, or every file beneath the folder p (links not followed).
// p is taken exactly as given: names may begin or end with white space.
// A folder of the tree that cannot be listed is passed to onUnlisted.
// onFile, when given, is called before each file is queued; an exception
// from it ends the walk there (how a background intake is cancelled).
void addPath(FileQueue& queue, const std::string& p, const std::function<void(const std::string&)>& onUnlisted = {},
             const std::function<void()>& onFile = {});
// Queues one path in its absolute, cleaned form unless it is queued already.
// A path whose absolute form cannot be formed is left out. walked: the length
// of p's tail that a folder walk found (names below the folder it started in);
// listedRegular: the walk listed an ordinary file.
void addOne(FileQueue& queue, const std::string& p, size_t walked = 0, bool listedRegular = false);
