#pragma once
#include <windows.h>

#include <string>

namespace fixtures {

// The main window as the program creates it, over an empty queue and no results.
HWND openMainWindow();
// Destroys the window (if any) and drains the quit message its destruction
// posts, so that no test sees another's; then empties the queue and the results.
void closeMainWindow(HWND hwnd);

// The table as a user reads it: how many rows, and the text of one cell.
int rowCount();
std::string cell(int row, int column);

}  // namespace fixtures
