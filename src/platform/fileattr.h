#pragma once
#include <cstddef>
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
// walkedFrom: as for InputFile::open, the walked folders are reached without
// following a link.
bool fileAttr(const std::string& path, bool followLinks, FileAttr& out, size_t walkedFrom = 0);

}  // namespace platform
