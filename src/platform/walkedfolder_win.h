#pragma once
// The folder that holds a file's last name, reached through the folders a
// walk listed (Windows; used by file_win.cpp and fileattr_win.cpp).
#include <windows.h>

#include <cstddef>
#include <string>

#include "platform/winhandle_win.h"

namespace platform::win {

// Opens the folder holding the last name of path, where the names from
// walkedFrom on are folders a walk listed: the part before them is opened by
// path, links followed (the walk started there); each walked folder is opened
// relative to the one before it (NtCreateFile with a root handle, as openat
// does) and refused when it is a link, so that a folder swapped for a link
// since the walk cannot lead elsewhere. leaf gets the last name. An invalid
// handle on failure, with the last error set.
Handle openWalkedFolder(const std::string& path, size_t walkedFrom, std::wstring& leaf);

// Opens name inside folder, following a link there as CreateFileW would.
// options: NtCreateFile's create options (FILE_NON_DIRECTORY_FILE, ...).
Handle openRelative(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG options);

}  // namespace platform::win
