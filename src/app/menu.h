#pragma once
#include <windows.h>

// The menu bar in the Windows manner: each entry with its access key and its
// shortcut shown, and the accelerator table that makes the shortcuts work.
HMENU createMenuBar();
// The caller destroys the table (DestroyAcceleratorTable).
HACCEL createAccelerators();
// The table's context menu (a popup the caller destroys).
HMENU createRowMenu();

// Enables or greys out the entries that make sense only in some states.
void updateMenu(HMENU menu, bool running, bool hasSelection);
// Sets or clears the check mark of a checkable entry (View > Readable Values).
void checkMenuEntry(HMENU menu, int id, bool on);
