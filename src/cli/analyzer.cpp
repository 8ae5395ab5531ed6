#include "cli/analyzer.h"

#include "analysis/analyze.h"

FileAnalyzer commandLineAnalyzer() { return analyzeQueued; }
