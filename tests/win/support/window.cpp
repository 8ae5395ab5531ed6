#include "win/support/window.h"

#include "analysis/meta.h"
#include "analysis/queue.h"
#include "app/window.h"

namespace fixtures {

HWND openMainWindow() {
    files.clear();
    metas.clear();
    return createMainWindow(GetModuleHandleW(nullptr));
}

void closeMainWindow(HWND hwnd) {
    if (hwnd) DestroyWindow(hwnd);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    files.clear();
    metas.clear();
}

}  // namespace fixtures
