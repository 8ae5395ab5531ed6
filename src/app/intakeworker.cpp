#include "app/intakeworker.h"

#include <exception>

#include "analysis/session.h"
#include "app/sessionrows.h"

namespace {

// Thrown from inside the walk to leave it at once.
struct Cancelled {};

}  // namespace

IntakeWorker::~IntakeWorker() {
    cancel();
    if (thread_.joinable()) thread_.join();
}

void IntakeWorker::start(const FileQueue& base, std::vector<std::string> paths, std::function<void()> onEnded) {
    // The thread stays joinable after work returns, so another start is ignored until finish has
    // joined it.
    if (running()) return;
    cancelled_ = false;
    found_ = 0;
    result_.reset();
    thread_ = std::thread([this, &base, paths = std::move(paths), onEnded = std::move(onEnded)] {
        work(base, paths);
        if (onEnded) onEnded();
    });
}

void IntakeWorker::work(const FileQueue& base, const std::vector<std::string>& paths) {
    try {
        const auto each = [this] {
            if (cancelled_) throw Cancelled{};
            if (BeforeFile) BeforeFile();
        };
        Result r;
        r.Queue = base;
        for (const std::string& p : paths)
            addPath(r.Queue, p, {}, [&] {
                ++found_;
                each();
            });
        r.Rows = queuedRowsOf(r.Queue, each);
        if (!cancelled_) result_ = std::move(r);
    } catch (...) {
        // Cancelled, or out of memory: the queue stays as it was.
    }
}

std::optional<IntakeWorker::Result> IntakeWorker::finish() {
    if (thread_.joinable()) thread_.join();
    std::optional<Result> r = std::move(result_);
    // A moved-from optional still holds a value, so it is emptied explicitly.
    result_.reset();
    return r;
}

std::string intakeProgressText(size_t found) { return "Adding files: " + groupThousands(found) + " found..."; }
