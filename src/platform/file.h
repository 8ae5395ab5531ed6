#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/fileattr.h"

#ifndef _WIN32
struct stat;
#endif

namespace platform {

// A file opened for reading that lets other programs read, write and delete it
// meanwhile. Only ordinary files open: a folder, pipe, socket or device fails,
// so that nothing can block the reader.
class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // walkedFrom: where the names that a folder walk found begin in path (0:
    // none). Those folders are opened one by one, each relative to the one it
    // was listed in, and no link among them is followed, so a folder swapped
    // for a link since the walk cannot redirect the read; a link that is the
    // file's own name is followed, as for any file. listedRegular: the walk
    // listed an ordinary file, so it is opened without asking first (POSIX).
    bool open(const std::string& path, size_t walkedFrom = 0, bool listedRegular = false);
    void close();
    bool isOpen() const;

    // Size and last modification of the file when it was opened.
    uint64_t size() const { return size_; }
    UnixTime modified() const { return modified_; }
    // Reads up to len bytes at offset off. Returns the count read (short at the
    // end of the file), or -1 on a read error.
    int64_t readAt(uint64_t off, void* buf, size_t len);

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    // Keeps fd when it holds an ordinary file (the one before describes,
    // when given); closes it otherwise.
    bool adopt(int fd, const struct stat* before);
    int fd_ = -1;
#endif
    uint64_t size_ = 0;
    UnixTime modified_ = 0;
};

enum class CreateNew { Created, NameTaken, Failed };

// A file created (or emptied) for writing, readable and writable by other
// programs while it is held, permission 0666 before the umask.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens path for writing, emptying an ordinary file (a device is written
    // as it is).
    bool create(const std::string& path);
    // Creates path only when no file of that name exists (O_EXCL, CREATE_NEW),
    // so that two writers can never take the same name.
    CreateNew createNew(const std::string& path);
    bool write(const void* data, size_t len);
    // Pushes the written bytes to the storage device, so that a later rename
    // cannot publish a file whose content is still only in memory.
    bool flush();
    // Gives the file the permission bits of another (best effort; POSIX only).
    void copyPermissionsOf(const std::string& path);
    bool close();
    bool isOpen() const;

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

bool removeFile(const std::string& path);

// What a name holds, links followed: nothing (or nothing that can be asked),
// an ordinary file, or anything else (a folder, device, pipe or socket).
enum class FileKind { Missing, Regular, Other };
FileKind fileKind(const std::string& path);

// Moves from over to in one step (rename; MoveFileExW with write-through),
// replacing an existing file; on failure both are left as they were.
bool replaceFile(const std::string& from, const std::string& to);

// The file a link finally names, when path is a link that resolves; false
// for anything that is not a link or a link that leads nowhere.
bool resolveLink(const std::string& path, std::string& target);

// The text of the last system error, for messages ("No space left on device").
std::string lastErrorText();

}  // namespace platform
