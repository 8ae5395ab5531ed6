#include "platform/dllsearch.h"

#include <windows.h>

namespace platform {

void restrictDllSearch() {
    // Also removes the current folder from the search of every later
    // LoadLibrary, including those the system's own DLLs make for us.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace platform
