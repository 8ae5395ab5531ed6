#include "platform/walkedfolder_win.h"

#include <winternl.h>

#include "platform/widepath_win.h"

namespace platform::win {

namespace {

using NtCreateFileFn = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER,
                                        ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
using StatusToErrorFn = ULONG(NTAPI*)(NTSTATUS);

// ntdll is in every process; its entry points are looked up once rather than
// linked, as the import library of the cross build does not carry them all.
template <typename Fn>
Fn ntdllEntry(const char* name) {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(ntdll, name))) : nullptr;
}

bool isLink(HANDLE h) {
    FILE_ATTRIBUTE_TAG_INFO t{};
    // A tag that cannot be read is taken for a link: refusing is the safe side.
    if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &t, sizeof t)) return true;
    return (t.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(t.ReparseTag);
}

}  // namespace

Handle openRelative(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG options) {
    static const auto ntCreateFile = ntdllEntry<NtCreateFileFn>("NtCreateFile");
    static const auto statusToError = ntdllEntry<StatusToErrorFn>("RtlNtStatusToDosError");
    // A name is at most 255 characters; anything longer, or holding a
    // separator, is not one name.
    if (!ntCreateFile || name.empty() || name.size() > 32767 || name.find_first_of(L"\\/") != std::wstring::npos) {
        SetLastError(ERROR_INVALID_NAME);
        return Handle();
    }
    UNICODE_STRING us{};
    us.Buffer = const_cast<PWSTR>(name.c_str());
    us.Length = us.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    OBJECT_ATTRIBUTES oa{};
    oa.Length = sizeof oa;
    oa.RootDirectory = folder;
    oa.ObjectName = &us;
    oa.Attributes = OBJ_CASE_INSENSITIVE;  // as CreateFileW opens names
    IO_STATUS_BLOCK io{};
    HANDLE h = nullptr;
    const NTSTATUS status = ntCreateFile(&h, access | SYNCHRONIZE, &oa, &io, nullptr, 0,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                                         options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (status < 0) {
        SetLastError(statusToError ? statusToError(status) : ERROR_ACCESS_DENIED);
        return Handle();
    }
    return Handle(h);
}

Handle openWalkedFolder(const std::string& path, size_t walkedFrom, std::wstring& leaf) {
    const size_t last = path.find_last_of("\\/");
    if (walkedFrom == 0 || last == std::string::npos || walkedFrom > last + 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return Handle();
    }
    Handle folder(CreateFileW(widePath(path.substr(0, walkedFrom)).c_str(), FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    for (size_t pos = walkedFrom; folder && pos <= last;) {
        const size_t end = path.find_first_of("\\/", pos);
        Handle next = openRelative(folder.get(), toWide(path.substr(pos, end - pos)),
                                   FILE_TRAVERSE | FILE_READ_ATTRIBUTES, FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT);
        if (next && isLink(next.get())) {
            next.close();
            SetLastError(ERROR_CANT_ACCESS_FILE);
        }
        folder = std::move(next);
        pos = end + 1;
    }
    leaf = toWide(path.substr(last + 1));
    return folder;
}

}  // namespace platform::win
