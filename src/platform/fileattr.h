#pragma once
#include <cstdint>
#include <string>

namespace platform {

// A point in time as seconds since 1970-01-01 UTC (negative before).
using UnixTime = int64_t;

struct FileAttr {
    bool IsFolder = false;
    bool IsRegular = false;  // an ordinary file (POSIX: S_ISREG; Windows: not a folder, not a device)
    bool IsLink = false;     // a symbolic link, junction or mount point (not followed)
    uint64_t Size = 0;
    UnixTime Modified = 0;
};

// Attributes of a path (UTF-8). With followLinks false, a link describes itself.
bool fileAttr(const std::string& path, bool followLinks, FileAttr& out);

}  // namespace platform
