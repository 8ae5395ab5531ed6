#pragma once
#include <windows.h>

// The sort arrow in the list view's header: on column c only (up when
// ascending), or on none for c < 0. The sort itself is the model's
// (resulttable.h).
void showSortArrow(HWND list, int column, bool descending);
