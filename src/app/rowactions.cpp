/*
 * Reads rows back out of a list view through its messages, so the text copied is the text
 * displayed. selectedRows() finds the row numbers, cellText() and columnTitles() fetch strings as
 * UTF-8, and the two functions that return text pass these to tabSeparated(). No state is kept
 * between calls.
 */
#include "app/rowactions.h"

#include <commctrl.h>

#include "app/clipboard.h"
#include "platform/text.h"

namespace {

// On Windows wchar_t is a 16-bit UTF-16 unit, which the cast relies on.
std::string narrow(const wchar_t* s, size_t n) {
    return platform::utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(s), n));
}

}  // namespace

std::vector<int> selectedRows(HWND list) {
    std::vector<int> rows;
    int r = -1;
    // The search begins after the given row, so -1 starts at the top and each hit leads to the
    // next; -1 as the result ends the loop. The rows come out in ascending order.
    while ((r = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(r), LVNI_SELECTED))) >= 0)
        rows.push_back(r);
    return rows;
}

std::string cellText(HWND list, int row, int column) {
    // Grown until the text fits: a path or a metadata summary may be long.
    for (size_t size = 1024;; size *= 4) {
        std::wstring buf(size, L'\0');
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = buf.data();
        item.cchTextMax = static_cast<int>(size);
        const auto n = static_cast<size_t>(
            SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)));
        // The count leaves out the terminator, so n + 1 == size means the buffer is full and the
        // text may be cut. 1023 characters in 1024 are therefore read again with 4096. At 1048576
        // the text is returned as far as it fits.
        if (n + 1 < size || size >= (1u << 20)) return narrow(buf.c_str(), n);
    }
}

std::vector<std::string> columnTitles(HWND list) {
    std::vector<std::string> titles;
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    const int n = header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    for (int c = 0; c < n; ++c) {
        // Titles beyond 255 characters are cut to leave room for the terminator.
        wchar_t buf[256] = {};
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT;
        col.pszText = buf;
        col.cchTextMax = 256;
        SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col));
        titles.push_back(narrow(buf, wcslen(buf)));
    }
    return titles;
}

std::string selectionAsText(HWND list) {
    const std::vector<int> rows = selectedRows(list);
    // Without this a copy with no selection would give a lone header line.
    if (rows.empty()) return {};
    std::vector<std::vector<std::string>> table{columnTitles(list)};
    const size_t columns = table[0].size();
    for (int r : rows) {
        std::vector<std::string> cells;
        for (size_t c = 0; c < columns; ++c) cells.push_back(cellText(list, r, static_cast<int>(c)));
        table.push_back(std::move(cells));
    }
    return tabSeparated(table);
}

std::string selectedPathsAsText(HWND list) {
    std::vector<std::vector<std::string>> paths;
    for (int r : selectedRows(list)) paths.push_back({cellText(list, r, pathColumn)});
    return tabSeparated(paths);
}

void selectAllRows(HWND list) {
    LVITEMW item{};
    // The mask limits the change to the selection, so the focus stays where it is; row -1
    // addresses all rows at once.
    item.stateMask = LVIS_SELECTED;
    item.state = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
}

// Focus and selection can part: with rows 2 and 5 selected, focus on 5 gives 5, but focus on 7
// gives 2.
int activeRow(HWND list) {
    const int focused = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    if (focused >= 0 &&
        (SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(focused), LVIS_SELECTED) & LVIS_SELECTED))
        return focused;
    return static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}
