#pragma once
#include <windows.h>

#include <string>
#include <vector>

// The menu bar in the Windows manner: each entry with its access key and its
// shortcut shown, and the accelerator table that makes the shortcuts work.
HMENU createMenuBar();
// The caller destroys the table (DestroyAcceleratorTable).
HACCEL createAccelerators();
// The table's context menu (a popup the caller destroys).
HMENU createRowMenu();

// The column chooser (the header's context menu, View > Columns...): an
// entry per offered column, checked when shown (the first `facts` are the
// file facts, set apart), then moving the column and the reset.
HMENU createColumnMenu(const std::vector<std::string>& titles, const std::vector<bool>& shown, size_t facts);

// Enables or greys out the entries that make sense only in some states.
void updateMenu(HMENU menu, bool running, bool hasSelection);
// Sets or clears the check mark of a checkable entry (View > Readable Values).
void checkMenuEntry(HMENU menu, int id, bool on);
