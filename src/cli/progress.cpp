#include "cli/progress.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds redrawEvery(250);

class ProgressLine {
public:
    void draw(const AnalysisSession& s, Clock::time_point started) {
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        const size_t done = s.done();
        const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
        std::string line = "\r" + groupThousands(done) + " of " + groupThousands(s.total()) + " file(s), " +
                           groupThousands(static_cast<size_t>(std::llround(rate))) + " files/s";
        // Blanks over whatever a longer line left behind.
        const size_t length = line.size();
        if (length < width_) line.append(width_ - length, ' ');
        width_ = length;
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    }
    void erase() {
        if (width_ == 0) return;
        std::fputs(("\r" + std::string(width_, ' ') + "\r").c_str(), stderr);
        std::fflush(stderr);
        width_ = 0;
    }

private:
    size_t width_ = 0;
};

}  // namespace

void analyzeWithProgress(AnalysisSession& session, const std::function<void(const Meta&)>& onRecord) {
    const bool showProgress = isatty(fileno(stderr)) != 0;
    const Clock::time_point started = Clock::now();
    ProgressLine line;
    size_t delivered = 0;
    session.start();
    for (;;) {
        const bool ended = session.collect();
        if (delivered < session.Records.size()) {
            // The records may go to the same terminal: the line steps aside.
            line.erase();
            for (; delivered < session.Records.size(); ++delivered)
                if (onRecord) onRecord(session.Records[delivered]);
        }
        if (ended) break;
        if (!session.wait(redrawEvery) && showProgress) line.draw(session, started);
    }
    line.erase();
}
