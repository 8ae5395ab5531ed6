#pragma once
#include <windows.h>

#include <string>

// MessageBoxW with UTF-8 texts. Replaceable, so that tests answer questions
// without a dialog that would wait for a user.
// The test seam for every message box of the process.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
extern int (*messageBox)(HWND owner, const std::string& text, const std::string& caption, UINT type);
int systemMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type);
