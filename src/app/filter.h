#pragma once
#include <windows.h>
#include <commctrl.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/valuematch.h"

struct MainWindow;

// The filter box's state: which of the table's source rows (queued files or
// records) contain the typed text. Each source row's searchable text (path,
// name, type and the Metadata column), lowercased, is made once and kept
// while the rows stay the same, so a keystroke costs one substring search
// per row.
struct RowFilter {
    // The typed text, lowercased; empty lets every row through.
    std::string Needle;
    std::vector<std::string> Hay;
    // A value chosen in the summary view: only the files holding it show,
    // and the box shows the match until the user edits or clears it.
    std::optional<ValueMatch> Match;
    // The box's text is being set for a match: its change is not typing.
    bool SettingBox = false;
    bool active() const { return !Needle.empty() || Match; }
    // The rows changed (another source, removed rows, another reading).
    void forget() { Hay.clear(); }
};

// Lowercases for the filter: ASCII directly, other text by the Unicode mapping.
std::string searchFold(std::string_view s);

// The filter box's text changed: narrows the table to the rows that contain
// it and says "Showing N of M" in the status line; empty text shows all.
void setFilterText(MainWindow& mw, const std::string& text);
// Shows only the files that hold a value of the summary, says so in the
// filter box ("Artist: Ann Lee") and the status line ("Showing 3 of 40
// holding 'Ann Lee'"); editing or clearing the box ends it.
void setValueFilter(MainWindow& mw, const ValueMatch& match);
// Esc in the filter box empties it. True when the key was used up.
bool filterKey(MainWindow& mw, const MSG& msg);
// Ctrl+F: the filter box takes the focus with its text selected.
void focusFilter(const MainWindow& mw);
// LVN_ODFINDITEM, typing in the table: the first row from the start row on
// (wrapping) whose File Name begins with the typed text, or -1.
int findRowByName(const MainWindow& mw, const NMLVFINDITEMW& find);
