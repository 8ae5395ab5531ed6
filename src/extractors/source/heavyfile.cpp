#include "extractors/source/heavyfile.h"

#include <mutex>

namespace {

// One heavy file at a time across all of the process's workers.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::mutex permit;
// Whether this thread holds it: a second permit of the same file (the exact
// and the readable reading, an extractor and the one it calls) shares it
// instead of waiting for itself.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
thread_local bool thisThreadHolds = false;
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
thread_local unsigned openScopes = 0;

void release() {
    thisThreadHolds = false;
    permit.unlock();
}

}  // namespace

HeavyFilePermit::~HeavyFilePermit() {
    if (taken_ && openScopes == 0) release();
}

void HeavyFilePermit::holding(uint64_t bytes) {
    if (taken_ || thisThreadHolds || bytes <= heavyFileBytes) return;
    permit.lock();
    taken_ = true;
    thisThreadHolds = true;
}

HeavyFileScope::HeavyFileScope() { ++openScopes; }

HeavyFileScope::~HeavyFileScope() {
    if (--openScopes == 0 && thisThreadHolds) release();
}
