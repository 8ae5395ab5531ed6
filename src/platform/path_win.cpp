/*
 * Delegates to absoluteWindowsPath; an empty result means failure and leaves out empty.
 */
#include "platform/path.h"

#include "platform/widepath_win.h"

namespace platform {

bool absolutePath(const std::string& path, std::string& out) {
    out = absoluteWindowsPath(path);
    return !out.empty();
}

}  // namespace platform
