#pragma once
#include <string>

class SystemServices;

// Asks the shell to open file (with parameters, for a program), showing no
// message of its own; yields why the shell refused, or nothing when it
// started something.
std::string shellExecute(const std::string& file, const std::string& parameters);

// Starts program with the given parameters through the shell (the window's
// SystemServices::startProgram, which tests replace).
void shellStartProgram(const std::string& program, const std::string& parameters);

// Explorer showing the folder of path with path selected.
void showInFolder(SystemServices& system, const std::string& path);
