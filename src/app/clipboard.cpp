/*
 * Turns table rows into pasteable text and hands text to the Windows clipboard as a global memory
 * block.
 */
#include "app/clipboard.h"

#include <cstring>

#include "winapi/winapi.h"

std::string tabSeparated(const std::vector<std::vector<std::string>>& rows) {
    std::string out;
    for (const auto& row : rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            if (c) out += '\t';
            for (char ch : row[c]) out += (ch == '\t' || ch == '\r' || ch == '\n') ? ' ' : ch;
        }
        out += "\r\n";
    }
    return out;
}

bool putOnClipboard(HWND owner, const std::string& text) {
    const std::wstring wide = w(text);
    // The terminating null is counted in, as CF_UNICODETEXT data must end with one.
    const size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
    // SetClipboardData requires movable memory, which has to be locked to be written and unlocked
    // before it is handed over.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!mem) return false;
    void* dst = GlobalLock(mem);
    if (!dst) {
        GlobalFree(mem);
        return false;
    }
    std::memcpy(dst, wide.c_str(), bytes);
    GlobalUnlock(mem);
    if (!OpenClipboard(owner)) {
        GlobalFree(mem);
        return false;
    }
    EmptyClipboard();
    // On success the clipboard owns the memory.
    const bool placed = SetClipboardData(CF_UNICODETEXT, mem) != nullptr;
    CloseClipboard();
    // A refused block still belongs to this function.
    if (!placed) GlobalFree(mem);
    return placed;
}
