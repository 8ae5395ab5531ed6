#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/fileattr.h"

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

    bool open(const std::string& path);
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
    int fd_ = -1;
#endif
    uint64_t size_ = 0;
    UnixTime modified_ = 0;
};

// A file created (or emptied) for writing, readable and writable by other
// programs while it is held, permission 0666 before the umask.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool create(const std::string& path);
    bool write(const void* data, size_t len);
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

// The text of the last system error, for messages ("No space left on device").
std::string lastErrorText();

}  // namespace platform
