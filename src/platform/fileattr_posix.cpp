#include "platform/fileattr.h"

#include <sys/stat.h>

namespace platform {

bool fileAttr(const std::string& path, bool followLinks, FileAttr& out) {
    struct stat st {};
    if ((followLinks ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) return false;
    out.IsFolder = S_ISDIR(st.st_mode);
    out.IsRegular = S_ISREG(st.st_mode);
    out.IsLink = S_ISLNK(st.st_mode);
    out.Size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    out.Modified = static_cast<UnixTime>(st.st_mtime);
    return true;
}

}  // namespace platform
