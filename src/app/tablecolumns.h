#pragma once
#include <windows.h>

#include <vector>

#include "reports/columns.h"

struct MainWindow;

// The list view's columns: made from the model's, their widths, their order.

// The list view's columns from the model's, with widths at dpi: the saved
// ones where given (96 DPI figures, by column), else each column's default.
void showColumns(MainWindow& mw, const std::vector<int>& widths, UINT dpi);
// The widths of the list view's columns at 96 DPI, by model column.
std::vector<int> columnWidthsAt96(const MainWindow& mw, UINT dpi);
// Replaces the model's columns and the list view's; the sort stays on its column.
void setTableColumns(MainWindow& mw, std::vector<Column> columns, UINT dpi);
// The header was dragged: the model takes the list view's new column order.
void takeColumnOrder(MainWindow& mw, UINT dpi);
// The default width at 96 DPI of a column.
int defaultColumnWidth(const Column& c);
