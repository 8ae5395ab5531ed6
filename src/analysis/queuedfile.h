#pragma once
#include <cstdint>
#include <string>

// For a file a folder walk found: where the walked names begin in its path
// (0: a path named as a whole), so that it is opened through the folders the
// walk listed, and whether the walk listed it as an ordinary file (not a link).
struct WalkedPlace {
    uint32_t From = 0;
    bool Regular = false;
};

// One file of a run as the analysis opens it. It reads as its path, so an
// analyzer that needs no more takes a string.
struct QueuedFile {
    const std::string& Path;
    WalkedPlace Walked;
    operator const std::string&() const { return Path; }  // NOLINT(google-explicit-constructor)
};
