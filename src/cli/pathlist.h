#pragma once
#include <string>
#include <vector>

// The longest entry a list may hold: the longest path Windows accepts.
inline constexpr size_t maxListEntry = 32767;

// Reads the list from the file name, or from standard input for "-": one path
// per line (a CR before the LF is dropped), or, with nul, separated by NUL
// bytes. Empty entries are skipped; nothing is trimmed. The list is split as it
// is read, so an endless source (/dev/zero) stops at the first entry that
// passes maxListEntry. False with reason set when the list cannot be opened or
// read, or holds such an entry.
bool readPathList(const std::string& name, bool nul, std::vector<std::string>& paths, std::string& reason);
