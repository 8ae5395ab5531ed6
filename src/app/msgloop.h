#pragma once
#include <windows.h>

// One message of the dialog-style loop before it is dispatched: the shortcut
// keys, then Tab and Shift+Tab between the buttons, the table and the pane,
// then the dialog keys (Enter on a focused button, arrows, Space). Yields true
// when the message was handled and must not be dispatched.
bool preTranslate(HWND main, HACCEL accelerators, MSG& msg);

// Moves the focus to the next (or previous) control that takes Tab in main.
void moveFocus(HWND main, bool backwards);

// The message loop until the quit message; yields its exit code.
int runMessageLoop(HWND main, HACCEL accelerators);
