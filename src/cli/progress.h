#pragma once
#include "analysis/session.h"

// Runs the session's analysis to its end. While standard error is a terminal
// it shows a progress line there (files done of total, files per second),
// redrawn in place a few times a second and erased at the end; otherwise it
// writes nothing.
void analyzeWithProgress(AnalysisSession& session);
