#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/queuedfile.h"

// A list of paths, each with its walked place, packed one after another into
// blocks of a mebibyte: a path costs its bytes, two or three bytes of lengths
// and an 8-byte locator, where a std::string costs 32 bytes and a heap block.
// Blocks never move once filled, so the list grows without copying itself.
class PackedPaths {
public:
    PackedPaths() = default;
    // A plain list, packed in its order (walked places left empty).
    PackedPaths(const std::vector<std::string>& paths);  // NOLINT(google-explicit-constructor)

    void push_back(std::string_view path, WalkedPlace walked = {});
    void clear();
    // Keeps the entries whose keep flag is set, in their order, repacked so
    // that the dropped paths' bytes go.
    void keepOnly(const std::vector<bool>& keep);
    // Ascending byte order; only the locators move. False when the list was
    // in that order already (a walked folder's is) and nothing moved.
    bool sortByBytes();

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // Valid until the list next changes.
    std::string_view operator[](size_t i) const;
    WalkedPlace walked(size_t i) const;
    // Copies, for callers that want plain strings.
    std::vector<std::string> strings() const;
    std::vector<WalkedPlace> walkedPlaces() const;

private:
    std::string_view pathOf(uint64_t entry) const;

    // Where an entry begins: block index in the high half, offset in the low.
    std::vector<uint64_t> entries_;
    std::vector<std::vector<char>> blocks_;
};
