#include "platform/reportoutput.h"

#include <windows.h>

#include <atomic>

#include "platform/file.h"
#include "platform/path.h"
#include "platform/widepath_win.h"
#include "platform/writeall_win.h"

namespace platform {

namespace {

constexpr unsigned maxNameTries = 1000;
constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE asHandle(void* h) { return static_cast<HANDLE>(h); }

// The temporaries being written, for the console handler, which runs on a
// thread of its own while the program may be anywhere.
constexpr size_t trackedSlots = 8;
std::atomic<HANDLE> tracked[trackedSlots];

int track(HANDLE h) {
    for (size_t i = 0; i < trackedSlots; ++i) {
        HANDLE expected = nullptr;
        if (tracked[i].compare_exchange_strong(expected, h)) return static_cast<int>(i);
    }
    return -1;
}

void untrack(int& slot) {
    if (slot >= 0) tracked[slot].store(nullptr);
    slot = -1;
}

// Marks each temporary for deletion through its own handle (which has DELETE
// access whatever it shares), so it goes when the process ends.
BOOL WINAPI removeTemporariesAndStop(DWORD) {
    for (std::atomic<HANDLE>& slot : tracked) {
        if (const HANDLE h = slot.load()) {
            FILE_DISPOSITION_INFO info{};
            info.DeleteFile = TRUE;
            SetFileInformationByHandle(h, FileDispositionInfo, &info, sizeof info);
        }
    }
    return FALSE;  // the next handler, in the end the system's, ends the process
}

bool upperEquals(std::wstring_view a, const wchar_t* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        const wchar_t c = a[i] >= L'a' && a[i] <= L'z' ? static_cast<wchar_t>(a[i] - L'a' + L'A') : a[i];
        if (c != b[i]) return false;
    }
    return i == a.size() && !b[i];
}

// Whether Windows takes a last element as a device (NUL, CON, COM1, ...):
// the name before any extension or stream, trailing spaces aside.
bool isDeviceName(std::wstring_view leaf) {
    const size_t stop = leaf.find_first_of(L".:");
    std::wstring_view base = leaf.substr(0, stop);
    while (!base.empty() && base.back() == L' ') base.remove_suffix(1);
    for (const wchar_t* name : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
        if (upperEquals(base, name)) return true;
    if (base.size() != 4) return false;
    const std::wstring_view stem = base.substr(0, 3);
    const wchar_t digit = base[3];
    const bool numbered =
        (digit >= L'1' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
    return numbered && (upperEquals(stem, L"COM") || upperEquals(stem, L"LPT"));
}

// The name handed to the system for a report target: a device the user names
// (NUL, CON, COM1...) as written, so that Windows' own rules turn it into the
// device; every name of a file in its long, exact form.
std::wstring targetName(const std::string& path) {
    std::wstring wide = toWide(path);
    const size_t slash = wide.find_last_of(L"\\/");
    const std::wstring_view leaf =
        slash == std::wstring::npos ? std::wstring_view(wide) : std::wstring_view(wide).substr(slash + 1);
    const bool prefixed = wide.size() >= 4 && wide[0] == L'\\' && wide[1] == L'\\' &&
                          (wide[2] == L'?' || wide[2] == L'.') && wide[3] == L'\\';
    if (!prefixed && isDeviceName(leaf)) return wide;
    return widePath(path);
}

bool identityOf(HANDLE h, FileId& id) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (h == INVALID_HANDLE_VALUE || h == nullptr || GetFileType(h) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(h, &info))
        return false;
    id.Volume = info.dwVolumeSerialNumber;
    id.Index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

}  // namespace

bool fileIdOf(const std::string& path, FileId& id) {
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    const HANDLE h = CreateFileW(targetName(path).c_str(), FILE_READ_ATTRIBUTES, shareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool known = identityOf(h, id);
    CloseHandle(h);
    return known;
}

bool stdoutFileId(FileId& id) { return identityOf(GetStdHandle(STD_OUTPUT_HANDLE), id); }

ReportOutput::~ReportOutput() { discard(); }

bool ReportOutput::open(const std::string& path) {
    discard();
    if (path.empty() || path.find('\0') != std::string::npos) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    target_ = path;
    std::string resolved;
    if (resolveLink(path, resolved)) target_ = resolved;
    const std::wstring name = targetName(target_);

    const HANDLE probe = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, shareAll, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        if (err != ERROR_FILE_NOT_FOUND) return false;
        way_ = Way::Replace;
        return openTemporary(target_);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool disk = GetFileType(probe) == FILE_TYPE_DISK && GetFileInformationByHandle(probe, &info) &&
                      !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    CloseHandle(probe);
    if (!disk) {
        // A device (NUL, CON, a pipe) is written as it is, never truncated.
        way_ = Way::Direct;
        const HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        handle_ = h;
        return true;
    }
    if (info.nNumberOfLinks <= 1) {
        way_ = Way::Replace;
        if (openTemporary(target_)) return true;
        if (GetLastError() != ERROR_ACCESS_DENIED) return false;
    }
    way_ = Way::InPlace;
    const HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    if (!SetEndOfFile(h)) {
        const DWORD err = GetLastError();
        CloseHandle(h);
        SetLastError(err);
        return false;
    }
    handle_ = h;
    return true;
}

bool ReportOutput::openTemporary(const std::string& target) {
    const std::string leaf = lastElement(target);
    const std::string folder = target.substr(0, target.size() - leaf.size());
    bool retried = false;
    for (unsigned n = 1; n <= maxNameTries; ++n) {
        const std::string name = folder + "." + leaf + "." + std::to_string(n) + ".tmp";
        const std::wstring wide = widePath(name);
        // Shared with no one: a run that finds the name taken and cannot
        // delete it knows it is being written.
        const HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD err = GetLastError();
            if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) return false;
            // Left by a run that ended without cleaning up: taken over once.
            if (!retried && DeleteFileW(wide.c_str())) --n, retried = true;
            continue;
        }
        handle_ = h;
        temporary_ = name;
        slot_ = track(h);
        return true;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return false;
}

bool ReportOutput::write(const void* data, size_t len) {
    if (!handle_) return false;
    return writeAll(asHandle(handle_), data, len);
}

bool ReportOutput::commit() {
    if (!handle_) return false;
    // A device (NUL, CON) has nothing to publish.
    bool ok = GetFileType(asHandle(handle_)) != FILE_TYPE_DISK || FlushFileBuffers(asHandle(handle_)) != 0;
    DWORD err = GetLastError();
    untrack(slot_);
    if (!CloseHandle(asHandle(handle_)) && ok) ok = false, err = GetLastError();
    handle_ = nullptr;
    if (way_ == Way::Replace) {
        const std::wstring from = widePath(temporary_);
        if (ok &&
            !MoveFileExW(from.c_str(), targetName(target_).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            ok = false, err = GetLastError();
        if (!ok) DeleteFileW(from.c_str());
        temporary_.clear();
    }
    SetLastError(err);
    return ok;
}

void ReportOutput::discard() {
    untrack(slot_);
    closeHandle();
    if (!temporary_.empty()) {
        DeleteFileW(widePath(temporary_).c_str());
        temporary_.clear();
    }
}

void ReportOutput::closeHandle() {
    if (handle_) CloseHandle(asHandle(handle_));
    handle_ = nullptr;
}

void removeTemporariesOnStop() { SetConsoleCtrlHandler(removeTemporariesAndStop, TRUE); }

}  // namespace platform
