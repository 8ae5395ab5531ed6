#pragma once
#include <string>

// Asks the shell to open file (with parameters, for a program), showing no
// message of its own; yields why the shell refused, or nothing when it
// started something.
std::string shellExecute(const std::string& file, const std::string& parameters);

// Starts program with the given parameters through the shell. Replaceable, so
// that tests start nothing, as openPath is.
// The test seam for the shell's program start, process-wide.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
extern void (*startProgram)(const std::string& program, const std::string& parameters);
void shellStartProgram(const std::string& program, const std::string& parameters);

// Explorer showing the folder of path with path selected.
void showInFolder(const std::string& path);
