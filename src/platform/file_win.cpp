#include "platform/file.h"

#include <windows.h>

#include "platform/filetime_win.h"
#include "platform/text.h"
#include "platform/widepath_win.h"

namespace platform {

namespace {

// One ReadFile or WriteFile moves at most a DWORD's worth; stay well below it.
constexpr size_t maxChunk = 1u << 30;

HANDLE asHandle(void* h) { return static_cast<HANDLE>(h); }

}  // namespace

InputFile::~InputFile() { close(); }

bool InputFile::open(const std::string& path) {
    close();
    if (path.empty() || path.find('\0') != std::string::npos) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder does not open.
    const HANDLE h = CreateFileW(widePath(path).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    // A device or pipe (CON, NUL, \\.\pipe\x) could block or never end.
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info)) {
        CloseHandle(h);
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    handle_ = h;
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

int64_t InputFile::readAt(uint64_t off, void* buf, size_t len) {
    if (!handle_) return -1;
    if (off > static_cast<uint64_t>(INT64_MAX)) return 0;
    size_t done = 0;
    auto* p = static_cast<char*>(buf);
    while (done < len) {
        const uint64_t at = off + done;
        if (at > static_cast<uint64_t>(INT64_MAX)) break;
        OVERLAPPED ov{};
        ov.Offset = static_cast<DWORD>(at);
        ov.OffsetHigh = static_cast<DWORD>(at >> 32);
        const DWORD want = static_cast<DWORD>(len - done < maxChunk ? len - done : maxChunk);
        DWORD got = 0;
        if (!ReadFile(asHandle(handle_), p + done, want, &got, &ov)) {
            if (GetLastError() == ERROR_HANDLE_EOF) break;
            return done > 0 ? static_cast<int64_t>(done) : -1;
        }
        if (got == 0) break;
        done += got;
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
    if (!SetEndOfFile(h)) {
        const DWORD err = GetLastError();
        CloseHandle(h);
        SetLastError(err);
        return false;
    }
    handle_ = h;
    return true;
}

bool OutputFile::write(const void* data, size_t len) {
    if (!handle_) return false;
    const auto* p = static_cast<const char*>(data);
    while (len > 0) {
        const DWORD want = static_cast<DWORD>(len < maxChunk ? len : maxChunk);
        DWORD wrote = 0;
        if (!WriteFile(asHandle(handle_), p, want, &wrote, nullptr) || wrote == 0) return false;
        p += wrote;
        len -= wrote;
    }
    return true;
}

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

std::string lastErrorText() {
    const DWORD err = GetLastError();
    wchar_t* msg = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, err, 0, reinterpret_cast<wchar_t*>(&msg), 0, nullptr);
    std::string text = n && msg ? trimSpace(fromWide(std::wstring_view(msg, n))) : std::string();
    if (msg) LocalFree(msg);
    if (text.empty()) text = "Windows error " + std::to_string(err);
    return text;
}

}  // namespace platform
