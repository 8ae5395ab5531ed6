#pragma once
#include <windows.h>
#include <commctrl.h>

#include <cstddef>
#include <string>
#include <vector>

// The filter box's state: which of the table's source rows (queued files or
// records) contain the typed text. Each source row's searchable text (path,
// name, type and the Metadata column), lowercased, is made once and kept
// while the rows stay the same, so a keystroke costs one substring search
// per row.
struct RowFilter {
    // The typed text, lowercased; empty lets every row through.
    std::string Needle;
    std::vector<std::string> Hay;
    bool active() const { return !Needle.empty(); }
    // The rows changed (another source, removed rows, another reading).
    void forget() { Hay.clear(); }
};

// Lowercases for the filter: ASCII directly, other text by the Unicode mapping.
std::string searchFold(std::string_view s);

// The filter box's text changed: narrows the table to the rows that contain
// it and says "Showing N of M" in the status line; empty text shows all.
void setFilterText(const std::string& text);
// Esc in the filter box empties it. True when the key was used up.
bool filterKey(const MSG& msg);
// Ctrl+F: the filter box takes the focus with its text selected.
void focusFilter();
// LVN_ODFINDITEM, typing in the table: the first row from the start row on
// (wrapping) whose File Name begins with the typed text, or -1.
int findRowByName(const NMLVFINDITEMW& find);
