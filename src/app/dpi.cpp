/*
 * Scales pixel figures and asks Windows for DPI-dependent sizes. Each newer user32 call is looked
 * up by name once and kept in a static; where the lookup gives null, an older call or the system
 * DPI takes its place.
 */
#include "app/dpi.h"

namespace {

template <typename F>
F user32Proc(const char* name) {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    // The cast through void* avoids a direct conversion between unrelated function pointer types.
    return user32 ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

UINT systemDpi() {
    using GetDpiForSystemFn = UINT(WINAPI*)();
    static const auto getDpiForSystem = user32Proc<GetDpiForSystemFn>("GetDpiForSystem");
    if (getDpiForSystem) return getDpiForSystem();
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : baseDpi;
}

}  // namespace

// 10 pixels at 144 DPI give 10 * 144 / 96 = 15.
int scaled(int px96, UINT dpi) { return MulDiv(px96, static_cast<int>(dpi), static_cast<int>(baseDpi)); }

UINT dpiOf(HWND hwnd) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = user32Proc<GetDpiForWindowFn>("GetDpiForWindow");
    // Zero stands for a null window, a missing call or a failed one, and all three fall back to
    // the system DPI.
    const UINT dpi = getDpiForWindow && hwnd ? getDpiForWindow(hwnd) : 0;
    return dpi ? dpi : systemDpi();
}

bool adjustWindowRect(RECT& rc, DWORD style, bool menu, DWORD exStyle, UINT dpi) {
    using AdjustForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = user32Proc<AdjustForDpiFn>("AdjustWindowRectExForDpi");
    if (adjustForDpi) return adjustForDpi(&rc, style, menu, exStyle, dpi);
    return AdjustWindowRectEx(&rc, style, menu, exStyle);
}

SIZE outerSize(int clientW, int clientH, DWORD style, bool menu, DWORD exStyle, UINT dpi) {
    RECT rc{0, 0, clientW, clientH};
    adjustWindowRect(rc, style, menu, exStyle, dpi);
    // The frame pushes left and top below zero, so the size is the difference of the edges, not
    // right and bottom alone.
    return {rc.right - rc.left, rc.bottom - rc.top};
}

int systemMetric(int index, UINT dpi) {
    using GetMetricForDpiFn = int(WINAPI*)(int, UINT);
    static const auto getMetricForDpi = user32Proc<GetMetricForDpiFn>("GetSystemMetricsForDpi");
    if (getMetricForDpi) return getMetricForDpi(index, dpi);
    // A system figure of 20 at 96 DPI becomes 30 for a 144 DPI window.
    return MulDiv(GetSystemMetrics(index), static_cast<int>(dpi), static_cast<int>(systemDpi()));
}
