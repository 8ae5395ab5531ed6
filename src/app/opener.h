#pragma once
#include <string>

// Starts program with the given parameters through the shell. Replaceable, so
// that tests start nothing, as openPath is.
// The test seam for the shell's program start, process-wide.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
extern void (*startProgram)(const std::string& program, const std::string& parameters);
void shellStartProgram(const std::string& program, const std::string& parameters);

// Explorer showing the folder of path with path selected.
void showInFolder(const std::string& path);
