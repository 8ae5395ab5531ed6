#pragma once
#include <map>
#include <string>

// Metadata of one file, key to value. std::string compares as unsigned bytes,
// so iterating the map lists keys in byte order, as every listing needs.
using Info = std::map<std::string, std::string>;
