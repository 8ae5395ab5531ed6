#pragma once
#include <windows.h>

#include <string>
#include <vector>

// What the table's rows offer, read from the list view as the user sees it:
// the selected rows' cells, the path of the Path column.
inline constexpr int pathColumn = 1;

std::vector<int> selectedRows(HWND list);
std::string cellText(HWND list, int row, int column);
// The column titles, in column order.
std::vector<std::string> columnTitles(HWND list);

// The selected rows as tab-separated text under a header line of the column titles.
std::string selectionAsText(HWND list);
// The selected rows' paths, one a line.
std::string selectedPathsAsText(HWND list);

void selectAllRows(HWND list);
// The focused row if it is selected, else the first selected one; -1 for none.
int activeRow(HWND list);
