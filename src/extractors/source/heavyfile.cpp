#include "extractors/source/heavyfile.h"

#include <mutex>

namespace {

// One heavy file at a time across all of the process's workers.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::mutex permit;

}  // namespace

HeavyFilePermit::~HeavyFilePermit() {
    if (taken_) permit.unlock();
}

void HeavyFilePermit::holding(uint64_t bytes) {
    if (taken_ || bytes <= heavyFileBytes) return;
    permit.lock();
    taken_ = true;
}
