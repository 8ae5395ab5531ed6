#pragma once
#include <functional>

#include "analysis/session.h"

// Runs the session's analysis to its end. While standard error is a terminal
// it shows a progress line there (files done of total, files per second),
// redrawn in place a few times a second and erased at the end; otherwise it
// writes nothing.
// Each record goes to onRecord, in queue order, soon after it completes, and
// is not kept: session.Records stays empty, and the queue is handed to the
// run (it is empty afterwards).
void analyzeWithProgress(AnalysisSession& session, const std::function<void(const Meta&)>& onRecord = {});
