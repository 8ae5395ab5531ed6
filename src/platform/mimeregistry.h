#pragma once
#include <string>
#include <utility>
#include <vector>

namespace platform {

// (extension, "Content Type") pairs of the system's registry of file types:
// every key under the class root that begins with "." and is at least two
// characters long. Empty where there is no such registry.
std::vector<std::pair<std::string, std::string>> systemContentTypes();

}  // namespace platform
