#pragma once
#include "analysis/engine.h"

// What the command line analyses each file with: analyzeQueued. A test build
// links another definition (a file that never returns, for the file timeout).
FileAnalyzer commandLineAnalyzer();
