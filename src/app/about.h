#pragma once
#include <windows.h>

#include <string>

// The About box: the program's name and version, and the third-party code in
// the program with the licence of each.
std::string aboutText();
void showAbout(HWND owner);
