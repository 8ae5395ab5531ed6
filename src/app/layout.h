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

// The detail pane's height at 96 DPI when the user has not moved the splitter.
inline constexpr int defaultPaneHeight = 170;

struct Layout {
    RECT Buttons[buttonCount];
    // The filter box, in the row of buttons to their right.
    RECT Filter;
    RECT List;
    // The gap between the table and the pane, which the splitter drags.
    RECT Splitter;
    RECT Detail;
    RECT Status;
};

// The places of every control in a client area of width x height at dpi.
// Below the minimum client size the controls keep their minimum places
// (the window cannot be made that small, but a minimised one reports 0 x 0).
// pane is the detail pane's height at 96 DPI; it is kept between a few
// lines and what leaves the table its minimum height.
Layout layoutFor(int width, int height, UINT dpi, int pane = defaultPaneHeight);
// The pane height at 96 DPI that layoutFor would use for the asked one.
int clampedPaneHeight(int height, UINT dpi, int pane);

// The smallest client area in which every control is visible and apart: the
// row of buttons, a table of a few rows, the pane and the status line.
SIZE minimumClientSize(UINT dpi);

// Column c's width at dpi.
int columnWidth(int c, UINT dpi);

// The widths the table starts with when it is `available` pixels wide inside:
// the figures at dpi, narrowed where they would push the last columns out of
// sight.
std::array<int, columnCount> columnWidthsFor(int available, UINT dpi);
