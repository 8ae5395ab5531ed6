// The command line's analyzer in quorvath-cli-stalling: a file whose name
// holds ".stall." is read as on a stalled mount, never returning, which no
// local file does (a named pipe is refused before any read).
#include <chrono>
#include <string>
#include <thread>

#include "analysis/analyze.h"
#include "cli/analyzer.h"
#include "platform/path.h"

FileAnalyzer commandLineAnalyzer() {
    return [](const QueuedFile& f) {
        if (platform::lastElement(f.Path).find(".stall.") != std::string::npos)
            for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
        return analyzeQueued(f);
    };
}
