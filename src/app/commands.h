#pragma once
#include <windows.h>

// Commands of the menu bar, the shortcut keys and the table's context menu,
// beside the six buttons' own (cmdAddFiles ... cmdSaveCSV in window.h), which
// the menu reuses.
enum : int {
    cmdExit = 1101,
    cmdCopy = 1102,
    cmdSelectAll = 1103,
    cmdRemove = 1104,
    cmdCancel = 1105,
    cmdAbout = 1106,
    cmdOpen = 1107,
    cmdOpenFolder = 1108,
    cmdCopyPath = 1109,
    cmdReadableValues = 1110,
    cmdFind = 1111,
    cmdLargerPane = 1112,
    cmdSmallerPane = 1113,
    cmdSaveAs = 1114,
    cmdGuide = 1115,
    cmdSummary = 1116,
    cmdReanalyzeAll = 1117,
    cmdExportView = 1118,
    cmdResetColumns = 1119,
    cmdMoveColumnLeft = 1120,
    cmdMoveColumnRight = 1121,
    cmdAnalyzeOnArrival = 1122,
    cmdColumnsMenu = 1123,
    // Posted at the end of an intake of dropped, sent or command-line files:
    // analyses them when the setting asks for it.
    cmdAnalyzeArrived = 1124,
    // The column chooser's entries: the offered column i toggles.
    cmdColumnFirst = 3000,
    cmdColumnLast = 3999,
};

struct MainWindow;

// Runs the command id of a button, the menu bar, a shortcut key or the
// context menu; fromShortcut: it came by a shortcut key, whose editing keys
// belong to the pane or the filter box while it has the focus.
void runCommand(HWND hwnd, int id, bool fromShortcut);
// The context menu at a screen point, or under the selected row when the
// keyboard asked for it (Shift+F10, the menu key: the point is -1, -1).
void showRowMenu(HWND hwnd, const MainWindow& mw, LPARAM lp);
// Some row of the table is selected.
bool hasSelection(const MainWindow& mw);
