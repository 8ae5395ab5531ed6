/*
 * Reports no Desktop folder, so callers need a fallback of their own.
 */
#include "platform/knownfolder.h"

namespace platform {

std::optional<std::string> shellDesktopFolder() { return std::nullopt; }

}  // namespace platform
