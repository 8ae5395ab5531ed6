#pragma once

namespace platform {

// Called first on each analysis worker thread. On Linux the thread takes a
// descriptor table of its own: every open and close takes that table's
// lock, which sixteen workers opening small files one after another spent
// a sixth of their time waiting for. A worker then sees only the
// descriptors it opens itself (and copies of those open when it started);
// it uses no others.
void prepareWorkerThread();

}  // namespace platform
