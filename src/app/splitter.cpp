/*
 * Turns mouse messages and keyboard steps into a new pane height. A press inside the gap starts a
 * drag, moves compute a height from the pointer, and loss of the capture ends it. Both ways of
 * moving meet in setPane, which clamps the height and lays the window out again only when it
 * changed.
 */
#include "app/splitter.h"

#include <windowsx.h>

#include "app/dpi.h"
#include "app/window.h"

namespace {

constexpr int nudgeStep = 20;  // at 96 DPI

RECT gapOf(HWND hwnd, const Splitter& s, UINT dpi) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    return layoutFor(rc.right, rc.bottom, dpi, s.Pane).Splitter;
}

void setPane(HWND hwnd, Splitter& s, UINT dpi, int pane) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    pane = clampedPaneHeight(rc.bottom, dpi, pane);
    if (pane == s.Pane) return;
    s.Pane = pane;
    resize(hwnd);
}

}  // namespace

bool splitterMouse(HWND hwnd, Splitter& s, UINT dpi, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SETCURSOR: {
        // wp is the window under the pointer; child controls keep their own cursors.
        if (reinterpret_cast<HWND>(wp) != hwnd || LOWORD(lp) != HTCLIENT) return false;
        POINT at;
        GetCursorPos(&at);
        ScreenToClient(hwnd, &at);
        const RECT gap = gapOf(hwnd, s, dpi);
        if (!s.Dragging && !PtInRect(&gap, at)) return false;
        SetCursor(LoadCursorW(nullptr, IDC_SIZENS));
        return true;
    }
    case WM_LBUTTONDOWN: {
        const POINT at{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        const RECT gap = gapOf(hwnd, s, dpi);
        if (!PtInRect(&gap, at)) return false;
        s.Dragging = true;
        s.Grab = at.y - gap.top;
        // The capture keeps the moves and the release coming when the pointer leaves the window.
        SetCapture(hwnd);
        return true;
    }
    case WM_MOUSEMOVE: {
        if (!s.Dragging) return false;
        RECT rc;
        GetClientRect(hwnd, &rc);
        const Layout l = layoutFor(rc.right, rc.bottom, dpi, s.Pane);
        // The gap's top goes where the pointer is, less where it took hold.
        const int paneTop = GET_Y_LPARAM(lp) - s.Grab + (l.Splitter.bottom - l.Splitter.top);
        // With the pane's bottom at 600, a 6-pixel gap held at 3 and the pointer at 403, paneTop
        // is 406 and the pane 194 pixels, stored as 129 at 144 DPI.
        const int panePx = l.Detail.bottom - paneTop;
        setPane(hwnd, s, dpi, MulDiv(panePx, static_cast<int>(baseDpi), static_cast<int>(dpi)));
        return true;
    }
    case WM_LBUTTONUP:
        if (!s.Dragging) return false;
        ReleaseCapture();  // WM_CAPTURECHANGED ends the drag
        return true;
    case WM_CAPTURECHANGED: s.Dragging = false; return false;
    default: return false;
    }
}

void nudgeSplitter(HWND hwnd, Splitter& s, UINT dpi, int steps) { setPane(hwnd, s, dpi, s.Pane + steps * nudgeStep); }
