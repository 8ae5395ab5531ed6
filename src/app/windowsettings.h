#pragma once
#include <windows.h>

struct MainWindow;

// The settings of the last session, onto the new window: the pane, the
// columns, the sort, the reading and the window's place.
void restoreSettings(HWND hwnd, MainWindow& mw);
// The window's settings, kept for the next session as it closes (the
// controls are still there to read).
void keepSettings(HWND hwnd, MainWindow& mw);
