#pragma once
#include <windows.h>

#include <string>
#include <vector>

// Rows as tab-separated text, each line ended by CR LF, the form spreadsheets
// and editors paste. A tab or line break inside a cell becomes a blank, so a
// cell never splits its row.
std::string tabSeparated(const std::vector<std::vector<std::string>>& rows);

// Replaces the clipboard's content with text (UTF-8, stored as Unicode text).
bool putOnClipboard(HWND owner, const std::string& text);
