/*
 * Alternates between sleeping until the process ends or input arrives and emptying the message
 * queue.
 */
#include "app/modalwait.h"

void waitPumping(HWND owner, HANDLE process) {
    // An owner that was already disabled stays disabled afterwards.
    const bool reenable = owner && IsWindowEnabled(owner);
    if (reenable) EnableWindow(owner, FALSE);
    bool quit = false;
    WPARAM quitCode = 0;
    // The + 1 result means input; the process's end or a failed wait leaves the loop.
    while (MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                quitCode = msg.wParam;
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    if (reenable) {
        // Enabled before the child's window goes, so the activation comes back here.
        EnableWindow(owner, TRUE);
        SetActiveWindow(owner);
    }
    if (quit) PostQuitMessage(static_cast<int>(quitCode));
}
