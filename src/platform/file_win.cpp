/*
 * Implements reading, writing, replacing and inspecting files on Win32 handles, widening UTF-8
 * paths at each call. InputFile::open obtains a handle by path or through the walked folders,
 * keeps it only if it is a disk file, and records the size that readAt later uses to recognise the
 * end. OutputFile gets its handle from create or createNew, and write, flush and close then work
 * on it. In both classes a null handle_ means closed, so INVALID_HANDLE_VALUE must be filtered out
 * before a handle is stored.
 */
#include "platform/file.h"

#include <windows.h>

#include "platform/filetime_win.h"
#include "platform/text.h"
#include "platform/walkedfolder_win.h"
#include "platform/widepath_win.h"
#include "platform/winhandle_win.h"
#include "platform/writeall_win.h"

namespace platform {

namespace {

// One ReadFile or WriteFile moves at most a DWORD's worth; stay well below it.
constexpr size_t maxChunk = 1u << 30;

HANDLE asHandle(void* h) { return static_cast<HANDLE>(h); }

}  // namespace

InputFile::~InputFile() { close(); }

bool InputFile::open(const std::string& path, size_t walkedFrom, bool) {
    close();
    // c_str() would end at an embedded NUL and name a different file, so such a path is refused,
    // with a code that lastErrorReason words as "no such file".
    if (path.empty() || path.find('\0') != std::string::npos) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    Handle file;
    if (walkedFrom > 0) {
        std::wstring leaf;
        const Handle folder = win::openWalkedFolder(path, walkedFrom, leaf);
        if (folder) file = win::openRelative(folder.get(), leaf, FILE_GENERIC_READ, FILE_NON_DIRECTORY_FILE);
    } else {
        // Without FILE_FLAG_BACKUP_SEMANTICS a folder does not open.
        file = Handle(CreateFileW(widePath(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    if (!file) return false;
    // A device or pipe (CON, NUL, \\.\pipe\x) could block or never end.
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &info)) {
        // Closed before the error is set, because CloseHandle may change the last error.
        // lastErrorReason words this code as "not a regular file".
        file.close();
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Ownership passes from the local Handle to handle_, which InputFile::close must then close.
    handle_ = file.release();
    size_ = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    modified_ = unixTimeOf(info.ftLastWriteTime);
    return true;
}

void InputFile::close() {
    if (handle_) CloseHandle(asHandle(handle_));
    handle_ = nullptr;
    size_ = 0;
    modified_ = 0;
}

bool InputFile::isOpen() const { return handle_ != nullptr; }

// Each ReadFile carries its own offset, so no read depends on where the last one stopped. An
// offset above INT64_MAX counts as past the end and gives 0. When an error follows some successful
// chunks, their count is returned instead of -1, so a caller sees a short read.
int64_t InputFile::readAt(uint64_t off, void* buf, size_t len) {
    if (!handle_) return -1;
    if (off > static_cast<uint64_t>(INT64_MAX)) return 0;
    size_t done = 0;
    auto* p = static_cast<char*>(buf);
    // With size_ 5000, asking for 4096 bytes at offset 4096 gets 904; 4096 + 904 reaches 5000, so
    // the loop ends without another ReadFile.
    while (done < len) {
        const uint64_t at = off + done;
        if (at > static_cast<uint64_t>(INT64_MAX)) break;
        OVERLAPPED ov{};
        ov.Offset = static_cast<DWORD>(at);
        ov.OffsetHigh = static_cast<DWORD>(at >> 32);
        // A 3 GiB request takes at least three passes, since one asks for at most 1 GiB.
        const DWORD want = static_cast<DWORD>(len - done < maxChunk ? len - done : maxChunk);
        DWORD got = 0;
        if (!ReadFile(asHandle(handle_), p + done, want, &got, &ov)) {
            if (GetLastError() == ERROR_HANDLE_EOF) break;
            return done > 0 ? static_cast<int64_t>(done) : -1;
        }
        if (got == 0) break;
        done += got;
        // A short read that reached the size the file had when opened is its end.
        if (got < want && size_ > 0 && off + done >= size_) break;
    }
    return static_cast<int64_t>(done);
}

OutputFile::~OutputFile() { close(); }

bool OutputFile::create(const std::string& path) {
    close();
    if (path.empty() || path.find('\0') != std::string::npos) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    // OPEN_ALWAYS and then truncating, because CREATE_ALWAYS refuses to
    // replace a hidden or system file; a read-only file still fails, as it should.
    const HANDLE h = CreateFileW(widePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    if (GetFileType(h) != FILE_TYPE_DISK) {
        // Writing to a device (a report named NUL or CON) is harmless; no truncation.
        handle_ = h;
        return true;
    }
    // A fresh handle stands at position 0, so setting the end of the file here empties it.
    if (!SetEndOfFile(h)) {
        // Kept across CloseHandle, so that the caller's lastErrorReason describes the failed
        // truncation.
        const DWORD err = GetLastError();
        CloseHandle(h);
        SetLastError(err);
        return false;
    }
    handle_ = h;
    return true;
}

CreateNew OutputFile::createNew(const std::string& path) {
    close();
    if (path.empty() || path.find('\0') != std::string::npos) {
        SetLastError(ERROR_INVALID_NAME);
        return CreateNew::Failed;
    }
    // FILE_FLAG_OPEN_REPARSE_POINT: a dangling link of that name is taken, not followed.
    const HANDLE h =
        CreateFileW(widePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        return err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS ? CreateNew::NameTaken : CreateNew::Failed;
    }
    handle_ = h;
    return CreateNew::Created;
}

bool OutputFile::flush() {
    if (!handle_) return false;
    // A device (NUL, CON) has nothing to publish.
    return GetFileType(asHandle(handle_)) != FILE_TYPE_DISK || FlushFileBuffers(asHandle(handle_)) != 0;
}

void OutputFile::copyPermissionsOf(const std::string&) {}

bool OutputFile::write(const void* data, size_t len) {
    if (!handle_) return false;
    return writeAll(asHandle(handle_), data, len);
}

// Closing a closed file succeeds, so create, createNew and the destructor can call this
// unconditionally. handle_ is cleared even when CloseHandle fails, so the same handle is not
// closed twice.
bool OutputFile::close() {
    if (!handle_) return true;
    const bool ok = CloseHandle(asHandle(handle_)) != 0;
    handle_ = nullptr;
    return ok;
}

bool OutputFile::isOpen() const { return handle_ != nullptr; }

bool removeFile(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    return DeleteFileW(widePath(path).c_str()) != 0;
}

// Backup semantics let a folder open, so it is reported as Other. A name that exists but cannot be
// opened, for instance for lack of access, counts as Missing.
FileKind fileKind(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return FileKind::Missing;
    // Asking a handle, not the name: only the handle tells a device (NUL, CON) apart.
    const HANDLE h = CreateFileW(widePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return FileKind::Missing;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool regular = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
                         !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    CloseHandle(h);
    return regular ? FileKind::Regular : FileKind::Other;
}

bool replaceFile(const std::string& from, const std::string& to) {
    if (from.find('\0') != std::string::npos || to.find('\0') != std::string::npos) return false;
    return MoveFileExW(widePath(from).c_str(), widePath(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// The attributes describe the link itself, while the handle opened below follows it, so the final
// path is the target's. A link that leads nowhere fails at that open. target is written only on
// success.
bool resolveLink(const std::string& path, std::string& target) {
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    const std::wstring wp = widePath(path);
    const DWORD attributes = GetFileAttributesW(wp.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    const HANDLE h =
        CreateFileW(wp.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    std::wstring buf(MAX_PATH, L'\0');
    DWORD n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), FILE_NAME_NORMALIZED);
    // On success n leaves out the terminator; when the buffer is too small, n is the size needed
    // with it. A path of 300 characters gives 301 first, then 300 from the enlarged buffer.
    if (n >= buf.size()) {
        buf.resize(n);
        n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), FILE_NAME_NORMALIZED);
    }
    CloseHandle(h);
    // Also covers a path that grew between the two calls; there is no third attempt.
    if (n == 0 || n >= buf.size()) return false;
    buf.resize(n);
    target = fromWide(buf);
    return true;
}

std::string lastErrorText() {
    // Read before any other call can replace it.
    const DWORD err = GetLastError();
    wchar_t* msg = nullptr;
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, err, 0, reinterpret_cast<wchar_t*>(&msg), 0, nullptr);
    // System messages usually end in a line break, which trimSpace removes so that the text fits
    // inside a longer message.
    std::string text = n && msg ? trimSpace(fromWide(std::wstring_view(msg, n))) : std::string();
    if (msg) LocalFree(msg);
    if (text.empty()) text = "Windows error " + std::to_string(err);
    return text;
}

}  // namespace platform
