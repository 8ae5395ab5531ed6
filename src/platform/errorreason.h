#pragma once
#include <string>

namespace platform {

// The last system error as a short reason for a record: "no such file",
// "access denied", "not a regular file", "in use by another program", ...;
// the system's own text for anything else. Never empty.
std::string lastErrorReason();

}  // namespace platform
