/*
 * Resolves paths as text, asking the system only for the current folder when the path is relative.
 */
#include "platform/path.h"
#include "platform/pathclean.h"

#include <cerrno>
#include <climits>
#include <unistd.h>
#include <vector>

namespace platform {

bool absolutePath(const std::string& path, std::string& out) {
    if (!path.empty() && path[0] == '/') {
        out = cleanPosixPath(path);
        return true;
    }
    std::vector<char> buf(PATH_MAX);
    while (!getcwd(buf.data(), buf.size())) {
        // ERANGE means the buffer was too small: it doubles until one above 1 MiB has failed too.
        if (errno != ERANGE || buf.size() > (1u << 20)) return false;
        buf.resize(buf.size() * 2);
    }
    out = cleanPosixPath(std::string(buf.data()) + "/" + path);
    return true;
}

}  // namespace platform
