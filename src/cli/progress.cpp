#include "cli/progress.h"

#include <chrono>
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
                           groupThousands(static_cast<size_t>(rate + 0.5)) + " files/s";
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
    }

private:
    size_t width_ = 0;
};

}  // namespace

void analyzeWithProgress(AnalysisSession& session) {
    if (!isatty(fileno(stderr))) {
        session.analyzeAll();
        return;
    }
    const Clock::time_point started = Clock::now();
    ProgressLine line;
    session.start();
    while (!session.collect()) {
        if (!session.wait(redrawEvery)) line.draw(session, started);
    }
    line.erase();
}
