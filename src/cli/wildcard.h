#pragma once
#include <string>
#include <vector>

// Whether the last element of arg holds * or ?.
bool hasWildcard(const std::string& arg);

// Whether name matches pattern: * any run of characters, ? one character,
// letters without regard to case, as Windows matches names.
bool wildcardMatch(const std::string& pattern, const std::string& name);

// The paths of arg's folder whose names match arg's last element, in byte
// order of their names. Windows only: elsewhere the shell expands patterns,
// and this returns nothing.
std::vector<std::string> expandWildcard(const std::string& arg);
