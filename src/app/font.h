#pragma once
#include <windows.h>

// The system's message font (Segoe UI on Windows) at a given DPI, owned: the
// handle is deleted with the object. Every control of the window uses it.
class MessageFont {
public:
    explicit MessageFont(UINT dpi);
    ~MessageFont();
    MessageFont(const MessageFont&) = delete;
    MessageFont& operator=(const MessageFont&) = delete;

    HFONT handle() const { return font_; }
    // Sets the font on every child of parent and has them redraw.
    void applyToChildren(HWND parent) const;

private:
    HFONT font_ = nullptr;
};

// The message font's description at dpi: SystemParametersInfoForDpi where
// present, else the system's figures scaled from the system DPI.
LOGFONTW messageLogFont(UINT dpi);
