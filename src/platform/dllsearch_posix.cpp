#include "platform/dllsearch.h"

namespace platform {

void restrictDllSearch() {}

}  // namespace platform
