#pragma once
#include <windows.h>

// The program's pixel figures are given at 96 DPI and scaled to the DPI of
// the monitor the window is on. The per-monitor calls exist from Windows 10
// 1607 on; they are looked up at run time so that older systems (and older
// Wine) still start, with the system DPI in their place.
inline constexpr UINT baseDpi = 96;

// px96 at dpi, rounded to nearest.
int scaled(int px96, UINT dpi);

// The DPI the window is shown at; the system DPI where the per-window call is missing.
UINT dpiOf(HWND hwnd);

// AdjustWindowRectExForDpi where present, else AdjustWindowRectEx.
bool adjustWindowRect(RECT& rc, DWORD style, bool menu, DWORD exStyle, UINT dpi);

// The outer size of a window whose client area is clientW x clientH.
SIZE outerSize(int clientW, int clientH, DWORD style, bool menu, DWORD exStyle, UINT dpi);

// GetSystemMetricsForDpi where present, else GetSystemMetrics scaled from the system DPI.
int systemMetric(int index, UINT dpi);
