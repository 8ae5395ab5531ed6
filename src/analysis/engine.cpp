#include "analysis/engine.h"

#include <algorithm>
#include <system_error>

#include "platform/path.h"

Meta analyzeContained(const FileAnalyzer& analyzer, const QueuedFile& f) {
    try {
        return analyzer(f);
    } catch (...) {
        return errorRecord(f, "analysis failed");
    }
}

Meta errorRecord(const QueuedFile& f, const char* reason) {
    Meta m;
    m.Path = f.Path;
    m.Name = platform::lastElement(f.Path);
    m.Status = "Error";
    m.Error = reason;
    return m;
}

unsigned defaultWorkers() {
    // Over 20,000 small cached files on two cores, 8 workers took 2.4-3.1 s
    // where 1 took 4.4-5.6 s and 16 no less than 8: the waits, not the
    // parsing, set the pace. Past 16 only memory grows.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp(2 * cores, 8u, 16u);
}

template class RecordEngine<Meta>;
