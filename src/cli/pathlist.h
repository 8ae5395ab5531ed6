#pragma once
#include <cstdio>
#include <functional>
#include <string>

// The longest entry a list may hold: the longest path Windows accepts.
inline constexpr size_t maxListEntry = 32767;

// Opens the list: the file name, or standard input for "-". Null with
// reason set when it cannot be opened.
std::FILE* openPathList(const std::string& name, std::string& reason);
// Reads the opened list and closes it: one path per line (a CR before the LF
// is dropped), or, with nul, separated by NUL bytes. Each entry goes to
// onEntry as soon as it is complete, so that no list is held whole. Empty
// entries are skipped; nothing is trimmed. An endless source (/dev/zero)
// stops at the first entry that passes maxListEntry. False with reason set
// when the list cannot be read or holds such an entry; the entries before
// it have been handed on.
bool readPathList(std::FILE* list, bool nul, const std::function<void(const std::string&)>& onEntry,
                  std::string& reason);
