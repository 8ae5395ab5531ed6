#pragma once
#include <optional>
#include <string>

namespace platform {

// The Desktop folder as the shell reports it (it may be redirected away from
// the profile); nullopt where there is no such shell.
std::optional<std::string> shellDesktopFolder();

}  // namespace platform
