#pragma once
#include <string>
#include <string_view>
#include <vector>

// The paths of a list: one per line (a CR before the LF is dropped), or, with
// nul, separated by NUL bytes. Empty entries are skipped; nothing is trimmed.
std::vector<std::string> splitPathList(std::string_view text, bool nul);

// Reads the whole list from the file name, or from standard input for "-".
// False with reason set when it cannot be opened or read.
bool readPathList(const std::string& name, std::string& text, std::string& reason);
