#pragma once
#include <windows.h>

#include <string>

class SystemServices;

// The About box: the program's name and version, and the third-party code in
// the program with the licence of each.
std::string aboutText();
void showAbout(HWND owner, SystemServices& system);

// The user's guide, README.txt beside the program (the release archive puts
// it there), opened in the program Windows uses for text, or in Notepad where
// nothing is associated with text files; where it is missing, a message says
// where it was looked for.
std::string guidePath();
std::string notepadPath();
void showGuide(HWND owner, SystemServices& system);
