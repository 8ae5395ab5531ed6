#include "platform/workerthread.h"

namespace platform {

// Windows keeps one handle table per process; there is nothing to set.
void prepareWorkerThread() {}

}  // namespace platform
