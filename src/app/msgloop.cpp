#include "app/msgloop.h"

#include "app/window.h"

bool preTranslate(HWND main, HACCEL accelerators, MSG& msg) {
    if (handleSummaryKey(main, msg)) return true;
    if (!main || (msg.hwnd != main && !IsChild(main, msg.hwnd))) return false;
    // Esc cancels a run or an intake, or empties the filter box.
    if (handleWindowKey(main, msg)) return true;
    if (accelerators && TranslateAcceleratorW(main, accelerators, &msg)) return true;
    // The multi-line pane wants every key, Tab included, and would keep the
    // focus; Tab is taken here for every control alike.
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB && !(GetKeyState(VK_CONTROL) & 0x8000)) {
        moveFocus(main, GetKeyState(VK_SHIFT) & 0x8000);
        return true;
    }
    return IsDialogMessageW(main, &msg);
}

void moveFocus(HWND main, bool backwards) {
    HWND focus = GetFocus();
    HWND next = GetNextDlgTabItem(main, focus && IsChild(main, focus) ? focus : nullptr, backwards);
    if (!next) return;
    SetFocus(next);
    // As in a dialog: a pane entered by Tab shows its text selected for copying.
    if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(next, EM_SETSEL, 0, -1);
}

int runMessageLoop(HWND main, HACCEL accelerators) {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (preTranslate(main, accelerators, msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}
