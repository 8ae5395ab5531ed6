#pragma once
#include <windows.h>
#include <commctrl.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/layout.h"

// What the user set in the window, kept per user in the registry under
// HKCU\Software\Quorvath and read back at the next start. Each value is
// checked on its own: a missing or damaged one gives its default.
struct WindowSettings {
    std::optional<WINDOWPLACEMENT> Placement;
    // Column widths at 96 DPI, and the columns' order on screen.
    std::optional<std::array<int, columnCount>> Widths;
    std::optional<std::array<int, columnCount>> Order;
    int SortColumn = -1;
    bool SortDescending = false;
    int PaneHeight = defaultPaneHeight;  // at 96 DPI
    // The readable reading is the default view.
    bool Readable = true;
    // The table's columns (columnsToText) and their widths at 96 DPI, one
    // per column; SortColumn counts in them. Without them the table has the
    // default columns, with Widths and Order above.
    std::optional<std::string> Columns;
    std::optional<std::vector<int>> ColumnWidths;
    // Files that arrive by drop, Send To or the command line are analysed at once.
    bool AnalyzeOnArrival = true;
};

// The program's own key; an empty key stands for no store (defaults, nothing kept).
inline constexpr wchar_t settingsKey[] = L"Software\\Quorvath";

WindowSettings loadSettings(const std::wstring& key);
// False when the store could not be written.
bool saveSettings(const std::wstring& key, const WindowSettings& s);

// A placement to restore: its normal rectangle must be no larger than the
// virtual screen and its title bar on a monitor that is there now (else the
// default place is kept), and a minimised window comes back as a normal one.
std::optional<WINDOWPLACEMENT> visiblePlacement(const WINDOWPLACEMENT& saved);

// The table's column widths and order, set from the settings or read into them.
void applyColumns(HWND list, const WindowSettings& s, UINT dpi);
void readColumns(HWND list, WindowSettings& s, UINT dpi);
