#pragma once
#include <windows.h>

// Waits for a process as a modal dialog waits for its user: owner is
// disabled, so it takes no input, while this thread goes on dispatching
// messages, so it stays painted and answering. A quit message met meanwhile
// is posted again afterwards, for the loop that owns it.
void waitPumping(HWND owner, HANDLE process);
