#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The table's sort: which column, which way. Sorting changes only the order
// in which rows are shown, never the queue or the records.
struct SortState {
    int Column = -1;  // -1: the source's own order
    bool Descending = false;
    // A click on column c: sort by it ascending, or reverse it if it is the sort column.
    SortState clicked(int c) const { return c == Column ? SortState{c, !Descending} : SortState{c, false}; }
};

// Positions 0..n-1 ordered by their keys; equal keys keep their source order.
// Numbers: unknown values come before every known one.
std::vector<size_t> orderByNumbers(const std::vector<std::optional<int64_t>>& keys, bool descending);
// Text without regard to letter case (Unicode simple case folding).
std::vector<size_t> orderByText(const std::vector<std::string>& keys, bool descending);

// The sort arrow in the list view's header: on column c only, or on none.
void showSortArrow(HWND list, const SortState& s);
