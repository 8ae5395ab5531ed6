#pragma once
#include <windows.h>

#include <array>

// Where the controls go: the window's pixel figures at 96 DPI, scaled to the
// window's DPI. Window code only moves controls to these places.
struct ButtonDef {
    int Id;
    const char* Title;
    int Width;  // at 96 DPI
};
struct ColumnDef {
    const char* Title;
    int Width;  // at 96 DPI
};

inline constexpr int buttonCount = 6;
inline constexpr int columnCount = 8;
extern const ButtonDef buttonDefs[buttonCount];
extern const ColumnDef columnDefs[columnCount];

struct Layout {
    RECT Buttons[buttonCount];
    RECT List;
    RECT Detail;
    RECT Status;
};

// The places of every control in a client area of width x height at dpi.
// Below the minimum client size the controls keep their minimum places
// (the window cannot be made that small, but a minimised one reports 0 x 0).
Layout layoutFor(int width, int height, UINT dpi);

// The smallest client area in which every control is visible and apart: the
// row of buttons, a table of a few rows, the pane and the status line.
SIZE minimumClientSize(UINT dpi);

// Column c's width at dpi.
int columnWidth(int c, UINT dpi);

// The widths the table starts with when it is `available` pixels wide inside:
// the figures at dpi, narrowed where they would push the last columns out of
// sight.
std::array<int, columnCount> columnWidthsFor(int available, UINT dpi);
