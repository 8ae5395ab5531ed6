#pragma once
#include <optional>
#include <string>

namespace platform {

// An environment variable as UTF-8; nullopt when unset.
std::optional<std::string> getEnv(const std::string& name);

}  // namespace platform
