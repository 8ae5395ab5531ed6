/*
 * Supplies an empty list, so callers get no content types from here.
 */
#include "platform/mimeregistry.h"

namespace platform {

std::vector<std::pair<std::string, std::string>> systemContentTypes() { return {}; }

}  // namespace platform
