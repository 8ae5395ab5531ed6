#include "platform/workerthread.h"

// ThreadSanitizer follows descriptors by number across the whole process,
// and would take one number in two tables for a race.
#if defined(__linux__) && !defined(__SANITIZE_THREAD__)
#define QUORVATH_OWN_TABLE 1
#include <sched.h>
#endif

namespace platform {

void prepareWorkerThread() {
#ifdef QUORVATH_OWN_TABLE
    // Failing leaves the shared table, which works as well, only slower.
    (void)unshare(CLONE_FILES);
#endif
}

}  // namespace platform
