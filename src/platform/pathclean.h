#pragma once
#include <string>
#include <string_view>

namespace platform {

// The lexical cleaning rules of both systems, as pure functions so that either
// can be tested on any system. cleanPath uses the one of the running system.
std::string cleanPosixPath(std::string_view path);
std::string cleanWindowsPath(std::string_view path);

}  // namespace platform
