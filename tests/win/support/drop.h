#pragma once
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace fixtures {

// A drop handle as the shell builds it for WM_DROPFILES: DROPFILES, then wide
// names, each NUL-terminated, and one more NUL. The window's handler releases it.
HDROP dropOf(const std::vector<std::wstring>& paths);
HDROP dropOf(const std::vector<std::string>& paths);

}  // namespace fixtures
