#pragma once
#include <windows.h>

#include <string>

// MessageBoxW with UTF-8 texts: the window's SystemServices::messageBox,
// which tests replace so that no question waits for a user.
int systemMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type);
