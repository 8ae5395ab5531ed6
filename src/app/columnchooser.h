#pragma once
#include <windows.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "analysis/meta.h"
#include "reports/columns.h"

struct TableModel;

// The column chooser: the header's context menu and View > Columns...,
// listing every file fact, then the keys the records hold (the common ones
// first), each entry showing or hiding its column.
struct ColumnChooser {
    // The entries as last offered: a command's entry number names one.
    std::vector<Column> Offered;
    // The column the menu was opened on, for moving it; -1: the sort column.
    int MenuColumn = -1;
};

// The chooser's entries for the table over these records.
std::vector<Column> offeredColumns(const TableModel& table, const std::vector<Meta>& records);
// Shows the chooser at a screen point, its commands sent to owner.
void showColumnChooser(HWND owner, ColumnChooser& chooser, const TableModel& table, const std::vector<Meta>& records,
                       POINT at);
// The header's context menu (WM_CONTEXTMENU from it, lp as given): the
// chooser for the column under the pointer, or under the header's left end
// from the keyboard.
void showHeaderChooser(HWND owner, HWND header, LPARAM lp, ColumnChooser& chooser, const TableModel& table,
                       const std::vector<Meta>& records);
// An entry chosen: the table's columns with its column shown (at the end)
// or hidden; nothing when nothing changes (the last column stays).
std::optional<std::vector<Column>> toggledColumns(const ColumnChooser& chooser, size_t offered,
                                                  const TableModel& table);
// Move Column Left (-1) or Right (1): the table's columns with the one the
// menu was opened on moved, which the chooser then names; nothing at an end.
std::optional<std::vector<Column>> movedColumns(ColumnChooser& chooser, int by, const TableModel& table);
