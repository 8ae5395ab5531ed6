#pragma once
#include <cstdint>
#include <string>

// One file of a run as the analysis opens it: its absolute path and, for a
// file a folder walk found, where the walked names begin in it (0: a path
// named as a whole), so that it is opened through the folders the walk listed.
// It reads as its path, so an analyzer that needs no more takes a string.
struct QueuedFile {
    const std::string& Path;
    uint32_t WalkedFrom = 0;
    operator const std::string&() const { return Path; }  // NOLINT(google-explicit-constructor)
};
