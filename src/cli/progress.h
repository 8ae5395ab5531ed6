#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "analysis/session.h"

// A record as the command line hands it on: the reports' bytes, made on the
// worker that analysed the file, and the record itself where an output still
// reads it (the summary, the previews); otherwise it is let go there.
struct PreparedRecord {
    Meta Record;
    // The reports' bytes one after another, in one allocation: report i's
    // end at Ends[i]. A run writes at most one report of each of the four kinds.
    std::string Bytes;
    std::array<size_t, 4> Ends{};
    std::string_view part(size_t i) const {
        const size_t from = i == 0 ? 0 : Ends[i - 1];
        return std::string_view(Bytes).substr(from, Ends[i] - from);
    }
};
// Fills p for the file f; p.Bytes comes empty, with room from an earlier record.
using RecordPreparer = std::function<void(const QueuedFile& f, PreparedRecord& p)>;

// Runs the session's analysis to its end. While standard error is a terminal
// it shows a progress line there (files done of total, files per second),
// redrawn in place a few times a second and erased at the end; otherwise it
// writes nothing.
// prepare makes each file's record on a worker thread (it must not throw);
// each goes to onRecord, in queue order, soon after it completes, and is not
// kept: session.Records stays empty, and the queue is handed to the run (it
// is empty afterwards).
void analyzeWithProgress(AnalysisSession& session, const RecordPreparer& prepare,
                         const std::function<void(const PreparedRecord&)>& onRecord);
