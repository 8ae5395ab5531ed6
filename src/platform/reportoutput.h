#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// What a file is, whatever name leads to it: device and inode on POSIX,
// volume serial and file index on Windows.
struct FileId {
    uint64_t Volume = 0;
    uint64_t Index = 0;
    bool operator==(const FileId&) const = default;
};

// The identity of the file path names, links followed; false when there is
// none to ask (nothing of that name, or a device that has none).
bool fileIdOf(const std::string& path, FileId& id);
// The identity of what standard output is connected to.
bool stdoutFileId(FileId& id);

// A report being written to its target. An ordinary file is written into a
// temporary beside it, which replaces it at commit() with the old file's
// owner (where the process may set it) and permission bits, never its
// set-user-ID, set-group-ID or sticky bits; until then the old file stays as
// it was. A file with several names (hard links), or in a folder where no
// file can be created, is written in place, since a replacement
// would break the links or cannot be made: written into an unnamed scratch
// file, it is copied in only at commit(), its space reserved first. A link is
// followed only where the kernel's protected_symlinks rule would follow it
// (see linkRefused()). A device or pipe is written
// directly, write-only: a pipe waits for its reader, and bytes no reader
// takes are a failed write.
//
// A temporary is named ".NAME.N.tmp" beside the target and held locked while
// it is written: one left by a run that was killed is no longer locked, and
// the next run takes its name over instead of adding another. While a
// temporary exists it is listed for removeTemporariesOnStop().
class ReportOutput {
public:
    enum class Way { Replace, InPlace, Direct };

    ReportOutput() = default;
    ~ReportOutput();
    ReportOutput(const ReportOutput&) = delete;
    ReportOutput& operator=(const ReportOutput&) = delete;

    // Opens what the report at path is written into; false when it cannot.
    bool open(const std::string& path);
    bool write(const void* data, size_t len);
    // Pushes every byte to storage, closes, and puts a temporary in the
    // target's place. False when any of it failed; the temporary is then gone
    // and the old file left as it was.
    bool commit();
    // Gives up: the temporary is removed, the target untouched (a file
    // written in place keeps what was written).
    void discard();
    Way way() const { return way_; }
    // Whether open() failed on a link of another user in a sticky,
    // world-writable folder, which is never followed.
    bool linkRefused() const { return linkRefused_; }

private:
    bool openTemporary(const std::string& target);
    void closeHandle();

    Way way_ = Way::Direct;
    std::string target_, temporary_;
    int slot_ = -1;  // the temporary's place in the list removed on a stop
    bool linkRefused_ = false;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    bool copyIn();
    int fd_ = -1;
    int inPlace_ = -1;                     // the target itself, while its report is written into fd_
    uint64_t written_ = 0, flushing_ = 0;  // bytes written; bytes handed to the disk early
#endif
};

// From now on, SIGINT and SIGTERM (on Windows: Ctrl+C, Ctrl+Break and closing
// the console) remove the temporaries of reports being written before the
// process ends as the signal would have ended it.
void removeTemporariesOnStop();

}  // namespace platform
