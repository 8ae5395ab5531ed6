#include "platform/reportoutput.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/file.h"
#include "platform/path.h"
#include "platform/writeall_posix.h"

namespace platform {

namespace {

// The temporaries being written, for the stop handler: fixed buffers and
// atomic flags, since a handler may neither allocate nor take a lock.
constexpr size_t trackedSlots = 8;
constexpr size_t trackedLength = 4096;
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): one stop handler per process
char trackedNames[trackedSlots][trackedLength];
std::atomic<bool> trackedInUse[trackedSlots];
std::atomic<bool> trackedReady[trackedSlots];
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

int track(const std::string& name) {
    if (name.size() >= trackedLength) return -1;  // beyond what unlink takes in one call anyway
    for (size_t i = 0; i < trackedSlots; ++i) {
        bool expected = false;
        if (!trackedInUse[i].compare_exchange_strong(expected, true)) continue;
        std::memcpy(trackedNames[i], name.c_str(), name.size() + 1);
        trackedReady[i].store(true);
        return static_cast<int>(i);
    }
    return -1;
}

void untrack(int& slot) {
    if (slot < 0) return;
    trackedReady[slot].store(false);
    trackedInUse[slot].store(false);
    slot = -1;
}

extern "C" void removeTemporariesAndStop(int sig) {
    const int saved = errno;
    for (size_t i = 0; i < trackedSlots; ++i)
        if (trackedReady[i].load()) unlink(trackedNames[i]);
    errno = saved;
    // The handler was reset on entry: the signal, delivered once this
    // returns, ends the process as it would have without us.
    raise(sig);
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether name still names the file open as fd.
bool stillNames(const std::string& name, int fd) {
    struct stat byName {
    }, byHandle{};
    return lstat(name.c_str(), &byName) == 0 && fstat(fd, &byHandle) == 0 && sameFile(byName, byHandle);
}

// A temporary that no running writer holds: ours to remove when it is an
// ordinary file of our own that nobody has locked.
bool removeIfStale(const std::string& name) {
    const int fd = open(name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    const bool stale = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == geteuid() &&
                       flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNames(name, fd);
    if (stale) unlink(name.c_str());
    close(fd);
    return stale;
}

bool syncOrCannot(int fd) {
    // A device or pipe that cannot be synchronised has nothing to publish.
    return fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
}

bool identityOf(const struct stat& st, FileId& id) {
    id.Volume = static_cast<uint64_t>(st.st_dev);
    id.Index = static_cast<uint64_t>(st.st_ino);
    return true;
}

constexpr unsigned maxNameTries = 1000;
constexpr uint64_t earlyFlush = uint64_t{128} << 10;
constexpr int maxLinkHops = 40;  // the kernel's own limit on a chain of links

std::string folderOf(const std::string& path) {
    const std::string folder = path.substr(0, path.size() - lastElement(path).size());
    return folder.empty() ? std::string(".") : folder;
}

// The kernel's protected_symlinks rule (fs.protected_symlinks = 1): a link in
// a sticky, world-writable folder is followed only by its owner or where it
// belongs to the folder's owner, so another user's link in /tmp cannot turn
// our report onto a file of ours.
bool mayFollow(const std::string& link, const struct stat& linkStat) {
    if (linkStat.st_uid == geteuid()) return true;
    struct stat folder {};
    if (stat(folderOf(link).c_str(), &folder) != 0) return false;
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || folder.st_uid == linkStat.st_uid;
}

// The file the chain of links at path leads to, each link checked as the
// kernel would check it; path itself when it is not a link or the chain
// leads nowhere (the link is then replaced, never followed). False, with
// refused set, for a link the kernel would not follow.
bool followLinks(const std::string& path, std::string& target, bool& refused) {
    target = path;
    for (int hop = 0; hop < maxLinkHops; ++hop) {
        struct stat st {};
        if (lstat(target.c_str(), &st) != 0) {
            if (errno != ENOENT) return false;
            target = path;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) return true;
        if (!mayFollow(target, st)) {
            refused = true;
            errno = EACCES;
            return false;
        }
        std::string text(4096, '\0');
        const ssize_t n = readlink(target.c_str(), text.data(), text.size());
        if (n < 0) return false;
        if (static_cast<size_t>(n) >= text.size()) {
            errno = ENAMETOOLONG;
            return false;
        }
        text.resize(static_cast<size_t>(n));
        target = text.starts_with('/') ? text : folderOf(target) + text;
    }
    errno = ELOOP;
    return false;
}

// An unnamed file that holds a report written in place until it is whole:
// beside the target where the folder allows, else in the temporary folder.
int openScratch(const std::string& folder) {
    std::string tmp = "/tmp";
    if (const char* t = std::getenv("TMPDIR"); t && *t) tmp = t;
#ifdef O_TMPFILE
    for (const std::string& f : {folder, tmp}) {
        const int fd = ::open(f.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
    }
#endif
    std::string name = joinPath(tmp, ".quorvath-report-XXXXXX");
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) unlink(name.c_str());
    return fd;
}

// Space for len bytes of the target, taken before any of its bytes change,
// so that a full disk fails here and leaves the old report whole. A file
// system that cannot reserve is written without.
bool reserve(int fd, uint64_t len) {
    if (len == 0) return true;
#ifdef __linux__
    if (fallocate(fd, 0, 0, static_cast<off_t>(len)) == 0) return true;
    return errno == EOPNOTSUPP || errno == ENOSYS;
#else
    const int err = posix_fallocate(fd, 0, static_cast<off_t>(len));
    errno = err;
    return err == 0 || err == EOPNOTSUPP || err == EINVAL;
#endif
}

bool copyInto(int from, int to, uint64_t len) {
    std::vector<char> buffer(size_t{64} << 10);
    for (uint64_t off = 0; off < len;) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), len - off));
        const ssize_t n = pread(from, buffer.data(), want, static_cast<off_t>(off));
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            if (n == 0) errno = EIO;
            return false;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = pwrite(to, buffer.data() + done, static_cast<size_t>(n - done),
                                     static_cast<off_t>(off + static_cast<uint64_t>(done)));
            if (w < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += w;
        }
        off += static_cast<uint64_t>(n);
    }
    return true;
}

}  // namespace

bool fileIdOf(const std::string& path, FileId& id) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && identityOf(st, id);
}

bool stdoutFileId(FileId& id) {
    struct stat st {};
    return fstat(STDOUT_FILENO, &st) == 0 && identityOf(st, id);
}

ReportOutput::~ReportOutput() { discard(); }

bool ReportOutput::open(const std::string& path) {
    discard();
    written_ = flushing_ = 0;
    linkRefused_ = false;
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    // A link stays a link: the file it names is the one replaced.
    if (!followLinks(path, target_, linkRefused_)) return false;

    struct stat st {};
    if (stat(target_.c_str(), &st) != 0) {
        if (errno != ENOENT) return false;
        way_ = Way::Replace;
        return openTemporary(target_);
    }
    if (!S_ISREG(st.st_mode)) {
        // Write-only: a pipe opened for reading as well would take its own
        // bytes, and without a reader they would be lost unseen.
        way_ = Way::Direct;
        fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        return fd_ >= 0;
    }
    if (st.st_nlink == 1) {
        way_ = Way::Replace;
        if (openTemporary(target_)) {
            // The owner first: a change of owner may clear mode bits.
            if (fchown(fd_, st.st_uid, st.st_gid) != 0) (void)fchown(fd_, static_cast<uid_t>(-1), st.st_gid);
            (void)fchmod(fd_, st.st_mode & 0777);
            return true;
        }
        if (errno != EACCES && errno != EPERM) return false;
    }
    // Written whole into a scratch file first and copied in at commit(), so
    // that a failed run leaves the old report as it was.
    way_ = Way::InPlace;
    inPlace_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (inPlace_ < 0) return false;
    struct stat now {};
    if (fstat(inPlace_, &now) != 0 || !sameFile(now, st) || (fd_ = openScratch(folderOf(target_))) < 0) {
        const int err = errno;
        closeHandle();
        errno = err == 0 ? EINVAL : err;
        return false;
    }
    return true;
}

bool ReportOutput::copyIn() {
    struct stat st {};
    if (fstat(inPlace_, &st) != 0 || !reserve(inPlace_, written_)) return false;
    // The bits the README promises never to carry over go before the report's bytes arrive.
    if ((st.st_mode & 07000) != 0 && fchmod(inPlace_, st.st_mode & 0777) != 0) return false;
    return copyInto(fd_, inPlace_, written_) && ftruncate(inPlace_, static_cast<off_t>(written_)) == 0 &&
           syncOrCannot(inPlace_);
}

bool ReportOutput::openTemporary(const std::string& target) {
    const std::string leaf = lastElement(target);
    const std::string folder = target.substr(0, target.size() - leaf.size());
    bool retried = false;
    for (unsigned n = 1; n <= maxNameTries; ++n) {
        const std::string name = folder + "." + leaf + "." + std::to_string(n) + ".tmp";
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0) {
            if (errno != EEXIST) return false;
            // Left by a run that ended without cleaning up: taken over once.
            if (!retried && removeIfStale(name)) --n, retried = true;
            continue;
        }
        retried = false;
        // Locked and still ours: another run may have taken the name for a
        // stale one in the instant before the lock.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !stillNames(name, fd)) {
            close(fd);
            continue;
        }
        fd_ = fd;
        temporary_ = name;
        slot_ = track(name);
        return true;
    }
    errno = EEXIST;
    return false;
}

bool ReportOutput::write(const void* data, size_t len) {
    if (fd_ < 0) return false;
    if (!writeAll(fd_, data, len)) return false;
    written_ += len;
#ifdef __linux__
    // A temporary is synchronised before it replaces the report; starting
    // its writeback each 128 KiB while the run goes on leaves that wait only the
    // last piece. Only a hint: the final fsync still decides.
    if (way_ == Way::Replace && written_ - flushing_ >= earlyFlush) {
        (void)sync_file_range(fd_, static_cast<off_t>(flushing_), static_cast<off_t>(written_ - flushing_),
                              SYNC_FILE_RANGE_WRITE);
        flushing_ = written_;
    }
#endif
    return true;
}

bool ReportOutput::commit() {
    if (fd_ < 0) return false;
    bool ok = syncOrCannot(fd_);
    int err = errno;
    if (ok && way_ == Way::InPlace && !copyIn()) ok = false, err = errno;
    if (way_ == Way::Replace) {
        // Renamed while still locked, so that no other run takes it for stale.
        untrack(slot_);
        if (ok && rename(temporary_.c_str(), target_.c_str()) != 0) ok = false, err = errno;
        if (!ok) unlink(temporary_.c_str());
        temporary_.clear();
    }
    if (::close(fd_) != 0 && ok) ok = false, err = errno;
    fd_ = -1;
    if (inPlace_ >= 0 && ::close(inPlace_) != 0 && ok) ok = false, err = errno;
    inPlace_ = -1;
    errno = err;
    return ok;
}

void ReportOutput::discard() {
    if (!temporary_.empty()) {
        untrack(slot_);
        unlink(temporary_.c_str());
        temporary_.clear();
    }
    closeHandle();
}

void ReportOutput::closeHandle() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (inPlace_ >= 0) ::close(inPlace_);
    inPlace_ = -1;
}

void removeTemporariesOnStop() {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        // A signal the process was started ignoring (nohup, a background job)
        // stays ignored.
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = removeTemporariesAndStop;
        sa.sa_flags = SA_RESETHAND;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}

}  // namespace platform
