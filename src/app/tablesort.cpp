/*
 * Computes the row order of a sorted table and marks the sorted column in the header. Both order
 * functions stable-sort the positions 0 to n-1 by looking up their keys, so the keys themselves
 * never move. Element r of the result is the source position to show in row r.
 */
#include "app/tablesort.h"

#include <commctrl.h>

#include <algorithm>
#include <numeric>

#include "winapi/winapi.h"

namespace {

std::vector<size_t> identity(size_t n) {
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t{0});
    return order;
}

}  // namespace

std::vector<size_t> orderByNumbers(const std::vector<std::optional<int64_t>>& keys, bool descending) {
    std::vector<size_t> order = identity(keys.size());
    // Descending swaps the operands instead of reversing the result, so ties stay in source order:
    // keys 5, empty, 5 give 1, 0, 2 ascending and 0, 2, 1 descending.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const auto& x = descending ? keys[b] : keys[a];
        const auto& y = descending ? keys[a] : keys[b];
        return x < y;  // an empty optional is less than every value
    });
    return order;
}

std::vector<size_t> orderByText(const std::vector<std::string>& keys, bool descending) {
    // Converted once: the comparison runs n log n times.
    std::vector<std::wstring> wide;
    wide.reserve(keys.size());
    for (const std::string& k : keys) wide.push_back(w(k));
    std::vector<size_t> order = identity(keys.size());
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const std::wstring& x = wide[descending ? b : a];
        const std::wstring& y = wide[descending ? a : b];
        return CompareStringOrdinal(x.c_str(), static_cast<int>(x.size()), y.c_str(), static_cast<int>(y.size()),
                                    TRUE) == CSTR_LESS_THAN;
    });
    return order;
}

void showSortArrow(HWND list, const SortState& s) {
    HWND header = reinterpret_cast<HWND>(send(list, LVM_GETHEADER, 0, 0));
    if (!header) return;
    const int n = static_cast<int>(send(header, HDM_GETITEMCOUNT, 0, 0));
    for (int c = 0; c < n; ++c) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        send(header, HDM_GETITEMW, c, reinterpret_cast<LPARAM>(&item));
        // The format is read first so that its other bits, such as alignment, survive the write.
        // Column -1 equals no c, which leaves every arrow cleared.
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (c == s.Column) item.fmt |= s.Descending ? HDF_SORTDOWN : HDF_SORTUP;
        send(header, HDM_SETITEMW, c, reinterpret_cast<LPARAM>(&item));
    }
}
