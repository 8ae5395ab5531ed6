#pragma once
#include <windows.h>

#include <string>
#include <vector>

// The system's own selection dialogs, owned by owner: the ones every Windows
// program shows, and the window's first choice. Each yields false when the
// dialog cannot be shown (the PowerShell host then stands in); a cancelled
// dialog yields true with nothing chosen. The window asks through its
// SystemServices, so that tests can stand for a system where they cannot be
// created.
bool systemPickFiles(HWND owner, std::vector<std::string>& paths);
bool systemPickFolder(HWND owner, std::string& path);
