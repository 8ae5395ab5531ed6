#include "platform/reportoutput.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    // A link stays a link: the file it names is the one replaced.
    target_ = path;
    std::string resolved;
    if (resolveLink(path, resolved)) target_ = resolved;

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
    way_ = Way::InPlace;
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) return false;
    struct stat now {};
    if (fstat(fd_, &now) != 0 || !sameFile(now, st) || ftruncate(fd_, 0) != 0) {
        const int err = errno;
        closeHandle();
        errno = err == 0 ? EINVAL : err;
        return false;
    }
    return true;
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
    if (way_ == Way::Replace) {
        // Renamed while still locked, so that no other run takes it for stale.
        untrack(slot_);
        if (ok && rename(temporary_.c_str(), target_.c_str()) != 0) ok = false, err = errno;
        if (!ok) unlink(temporary_.c_str());
        temporary_.clear();
    }
    if (::close(fd_) != 0 && ok) ok = false, err = errno;
    fd_ = -1;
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
