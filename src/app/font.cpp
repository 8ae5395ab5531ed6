/*
 * Gets the system's message font for a DPI, creates it and hands it to a window's controls. The
 * description comes from the per-DPI call, else from scaled system metrics, else from fixed
 * values.
 */
#include "app/font.h"

#include "app/dpi.h"

LOGFONTW messageLogFont(UINT dpi) {
    NONCLIENTMETRICSW ncm{};
    // Windows checks the structure's size and rejects the call if it is not set.
    ncm.cbSize = sizeof(ncm);
    using ForDpiFn = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    static const auto forDpi =
        user32
            ? reinterpret_cast<ForDpiFn>(reinterpret_cast<void*>(GetProcAddress(user32, "SystemParametersInfoForDpi")))
            : nullptr;
    if (forDpi && forDpi(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0, dpi)) return ncm.lfMessageFont;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0)) {
        HDC screen = GetDC(nullptr);
        const int system = screen ? GetDeviceCaps(screen, LOGPIXELSY) : static_cast<int>(baseDpi);
        if (screen) ReleaseDC(nullptr, screen);
        // A height of -12 at a system DPI of 96 becomes -18 at 144. MulDiv keeps the sign.
        ncm.lfMessageFont.lfHeight = MulDiv(ncm.lfMessageFont.lfHeight, static_cast<int>(dpi), system);
        return ncm.lfMessageFont;
    }
    // No metrics at all: 9 points of the default GUI face.
    LOGFONTW lf{};
    // A point is 1/72 inch, so 9 points at 96 DPI are 12 pixels; the minus sign asks for character
    // height rather than cell height.
    lf.lfHeight = -MulDiv(9, static_cast<int>(dpi), 72);
    lf.lfWeight = FW_NORMAL;
    lstrcpynW(lf.lfFaceName, L"Segoe UI", LF_FACESIZE);
    return lf;
}

MessageFont::MessageFont(UINT dpi) {
    const LOGFONTW lf = messageLogFont(dpi);
    font_ = CreateFontIndirectW(&lf);
}

MessageFont::~MessageFont() {
    // Controls do not own a font set by WM_SETFONT, so this object must outlive their use of it.
    if (font_) DeleteObject(font_);
}

void MessageFont::applyToChildren(HWND parent) const {
    // Direct children only: the list view hands the font on to its header.
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
}
