/*
 * Wraps a handful of window calls so that callers deal in UTF-8: setText and create convert
 * through w, getText converts back.
 */
#include "winapi/winapi.h"

#include "platform/widepath_win.h"

std::wstring w(std::string_view s) {
    std::wstring out = platform::toWide(s);
    // Callers pass the result on as c_str(), where an embedded NUL would cut the text short.
    for (wchar_t& c : out)
        if (c == L'\0') c = 0xFFFD;
    return out;
}

void setText(HWND h, std::string_view s) { SetWindowTextW(h, w(s).c_str()); }

std::string getText(HWND h) {
    const int n = GetWindowTextLengthW(h);
    if (n <= 0) return {};
    std::wstring buf(static_cast<size_t>(n) + 1, L'\0');
    const int got = GetWindowTextW(h, buf.data(), n + 1);
    // The announced length can exceed what is copied; resizing to the copied count also drops the
    // terminator.
    buf.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return platform::fromWide(buf);
}

HWND create(HWND parent, std::string_view cls, std::string_view title, DWORD style, DWORD ex, int x, int y, int cx,
            int cy, int id) {
    return CreateWindowExW(ex, w(cls).c_str(), w(title).c_str(), style, x, y, cx, cy, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

LRESULT send(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return SendMessageW(h, msg, wp, lp); }

HWND findChild(HWND parent, int id) { return GetDlgItem(parent, id); }

HCURSOR loadCursor(int id) { return LoadCursorW(nullptr, MAKEINTRESOURCEW(id)); }
