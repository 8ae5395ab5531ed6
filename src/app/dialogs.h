#pragma once
#include <windows.h>

#include <string>
#include <vector>

// The system's own selection dialogs, owned by owner, for where the
// PowerShell host cannot show them. Each yields false when the dialog cannot
// be shown; a cancelled dialog yields true with nothing chosen.
bool pickFiles(HWND owner, std::vector<std::string>& paths);
bool pickFolder(HWND owner, std::string& path);
