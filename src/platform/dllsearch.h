#pragma once

namespace platform {

// Restricts the search for libraries to the system folder, so that no DLL
// placed beside the program (version.dll, uxtheme.dll ...) is ever loaded.
// The first call of both programs' main; nothing on POSIX.
void restrictDllSearch();

}  // namespace platform
