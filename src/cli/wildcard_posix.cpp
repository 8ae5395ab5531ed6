#include "cli/wildcard.h"

// The shell has already expanded every pattern.
std::vector<std::string> expandWildcard(const std::string&) { return {}; }
