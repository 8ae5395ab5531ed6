/*
 * Walks every header item, clearing both arrow bits and setting one on the sorted column, so an
 * arrow left by an earlier sort goes too.
 */
#include "app/tablesort.h"

#include <commctrl.h>

#include "winapi/winapi.h"

void showSortArrow(HWND list, int column, bool descending) {
    HWND header = reinterpret_cast<HWND>(send(list, LVM_GETHEADER, 0, 0));
    if (!header) return;
    const int n = static_cast<int>(send(header, HDM_GETITEMCOUNT, 0, 0));
    for (int c = 0; c < n; ++c) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        // The format is read first so that its other bits, such as the alignment, are written back
        // unchanged.
        send(header, HDM_GETITEMW, c, reinterpret_cast<LPARAM>(&item));
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (c == column) item.fmt |= descending ? HDF_SORTDOWN : HDF_SORTUP;
        send(header, HDM_SETITEMW, c, reinterpret_cast<LPARAM>(&item));
    }
}
