#include "platform/file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/walkedfolder_posix.h"
#include "platform/writeall_posix.h"

namespace platform {

InputFile::~InputFile() { close(); }

bool InputFile::open(const std::string& path, size_t walkedFrom, bool listedRegular) {
    close();
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    posix::WalkedFolder folder;
    if (!folder.open(path, walkedFrom)) return false;
    const int at = folder.fd();
    const char* name = folder.leaf();
    if (listedRegular && walkedFrom > 0) {
        // Listed as an ordinary file, not a link, in a folder reached without
        // links: opened straight away, O_NOFOLLOW keeping it so. Only who may
        // write that folder could have put a pipe there since, and opening it
        // non-blocking only releases their own writer; it is refused below.
        const int fd = openat(at, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
        if (fd >= 0) return adopt(fd, nullptr);
        // Swapped for a link since the listing: now a link entry, followed below.
        if (errno != ELOOP) return false;
    }
    // Asked before opening: opening a named pipe releases a writer waiting on
    // it, and reading some devices (/proc/kmsg) consumes what they hold.
    struct stat before {};
    const bool found = fstatat(at, name, &before, 0) == 0;
    const bool regular = found && S_ISREG(before.st_mode);
    if (found && !regular) errno = EINVAL;
    // Non-blocking, in case the name is swapped for a pipe in between.
    const int fd = regular ? openat(at, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY) : -1;
    if (fd < 0) return false;
    return adopt(fd, &before);
}

bool InputFile::adopt(int fd, const struct stat* before) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        (before && (st.st_dev != before->st_dev || st.st_ino != before->st_ino))) {
        ::close(fd);
        errno = EINVAL;
        return false;
    }
    fd_ = fd;
    size_ = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    modified_ = static_cast<UnixTime>(st.st_mtime);
    return true;
}

void InputFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
    modified_ = 0;
}

bool InputFile::isOpen() const { return fd_ >= 0; }

int64_t InputFile::readAt(uint64_t off, void* buf, size_t len) {
    if (fd_ < 0) return -1;
    if (off > static_cast<uint64_t>(INT64_MAX)) return 0;
    size_t done = 0;
    auto* p = static_cast<char*>(buf);
    while (done < len) {
        const ssize_t n = pread(fd_, p + done, len - done, static_cast<off_t>(off + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return done > 0 ? static_cast<int64_t>(done) : -1;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
        // A short read that reached the size the file had when opened is its
        // end: asking again would only return 0. (A size of 0 says nothing:
        // files of /proc report it.)
        if (done < len && size_ > 0 && off + done >= size_) break;
    }
    return static_cast<int64_t>(done);
}

OutputFile::~OutputFile() { close(); }

bool OutputFile::create(const std::string& path) {
    close();
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    return fd_ >= 0;
}

CreateNew OutputFile::createNew(const std::string& path) {
    close();
    // O_NOFOLLOW as well: a dangling link of that name is taken, not followed.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd_ >= 0) return CreateNew::Created;
    return errno == EEXIST ? CreateNew::NameTaken : CreateNew::Failed;
}

bool OutputFile::flush() {
    if (fd_ < 0) return false;
    // A device or pipe that cannot be synchronised has nothing to publish.
    return fsync(fd_) == 0 || errno == EINVAL || errno == EROFS;
}

void OutputFile::copyPermissionsOf(const std::string& path) {
    struct stat st {};
    if (fd_ >= 0 && stat(path.c_str(), &st) == 0) (void)fchmod(fd_, st.st_mode & 07777);
}

bool OutputFile::write(const void* data, size_t len) {
    if (fd_ < 0) return false;
    return writeAll(fd_, data, len);
}

bool OutputFile::close() {
    if (fd_ < 0) return true;
    const bool ok = ::close(fd_) == 0;
    fd_ = -1;
    return ok;
}

bool OutputFile::isOpen() const { return fd_ >= 0; }

bool removeFile(const std::string& path) { return unlink(path.c_str()) == 0; }

FileKind fileKind(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return FileKind::Missing;
    return S_ISREG(st.st_mode) ? FileKind::Regular : FileKind::Other;
}

bool replaceFile(const std::string& from, const std::string& to) { return rename(from.c_str(), to.c_str()) == 0; }

bool resolveLink(const std::string& path, std::string& target) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return false;
    target = resolved;
    free(resolved);
    return true;
}

std::string lastErrorText() { return std::strerror(errno); }

}  // namespace platform
