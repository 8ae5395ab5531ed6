/*
 * Fills FileAttr from a single stat result, taken by path or relative to the folder that
 * WalkedFolder holds open.
 */
#include "platform/fileattr.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/walkedfolder_posix.h"

namespace platform {

// followLinks decides only about the last name; when it is true, IsLink comes out false, since the
// target is described. On failure out stays untouched.
bool fileAttr(const std::string& path, bool followLinks, FileAttr& out, size_t walkedFrom) {
    struct stat st {};
    if (walkedFrom > 0) {
        posix::WalkedFolder folder;
        if (!folder.open(path, walkedFrom) ||
            fstatat(folder.fd(), folder.leaf(), &st, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
            return false;
    } else if ((followLinks ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) {
        return false;
    }
    out.IsFolder = S_ISDIR(st.st_mode);
    out.IsRegular = S_ISREG(st.st_mode);
    out.IsLink = S_ISLNK(st.st_mode);
    out.Size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    out.Modified = static_cast<UnixTime>(st.st_mtime);
    return true;
}

}  // namespace platform
