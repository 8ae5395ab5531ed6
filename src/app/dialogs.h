#pragma once
#include <windows.h>

#include <string>
#include <vector>

// The system's own selection dialogs, owned by owner: the ones every Windows
// program shows, and the window's first choice. Each yields false when the
// dialog cannot be shown (the PowerShell host then stands in); a cancelled
// dialog yields true with nothing chosen. Replaceable, so that tests can
// stand for a system where they cannot be created.
bool systemPickFiles(HWND owner, std::vector<std::string>& paths);
bool systemPickFolder(HWND owner, std::string& path);
// The test seams for the system's dialogs, process-wide.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
extern bool (*pickFiles)(HWND owner, std::vector<std::string>& paths);
extern bool (*pickFolder)(HWND owner, std::string& path);
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)
