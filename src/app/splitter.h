#pragma once
#include <windows.h>

#include "app/layout.h"

// The splitter between the table and the detail pane: the gap between them,
// dragged with the mouse, or moved from the keyboard (View > Larger Pane,
// Smaller Pane). It holds the pane's height at 96 DPI; the layout places the
// controls from it.
struct Splitter {
    int Pane = defaultPaneHeight;
    bool Dragging = false;
    // Where in the gap the mouse took hold, so the gap does not jump to the pointer.
    int Grab = 0;
};

// The mouse messages of the main window that concern the splitter: the
// cursor over the gap, a press, the drag and the release. True when the
// message was the splitter's (its result is then 0 or TRUE for WM_SETCURSOR).
bool splitterMouse(HWND hwnd, Splitter& s, UINT dpi, UINT msg, WPARAM wp, LPARAM lp);
// Grows the pane by steps (shrinks it when negative), within the layout's bounds.
void nudgeSplitter(HWND hwnd, Splitter& s, UINT dpi, int steps);
