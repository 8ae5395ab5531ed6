#pragma once
// The thin layer over the window and shell services. Program text is UTF-8;
// it becomes UTF-16 only here, at the window boundary.
#include <windows.h>

#include <string>
#include <string_view>

// s as NUL-terminated UTF-16. Ill-formed UTF-8 and every NUL character become
// U+FFFD, so a value with an embedded zero byte still shows, seams visible.
std::wstring w(std::string_view s);

void setText(HWND h, std::string_view s);
// The window's whole text as UTF-8 (lone surrogates become U+FFFD).
std::string getText(HWND h);

HWND create(HWND parent, std::string_view cls, std::string_view title, DWORD style, DWORD ex, int x, int y, int cx,
            int cy, int id);
LRESULT send(HWND h, UINT msg, WPARAM wp, LPARAM lp);
HWND findChild(HWND parent, int id);
HCURSOR loadCursor(int id);
