#pragma once
#include <string>

#include "analysis/runsummary.h"
#include "reports/writers.h"

// The run summary as one JSON object:
// {"files": N, "groups": {"People": [{"value": V, "keys": [K...], "files": C}, ...],
//  "Software": [...], "Devices": [...], "Places": [...]},
//  "dates": {"earliest": {"value": V, "key": K, "path": P}, "latest": {...}}}
// "dates" is {} when no date parses; a path that is not UTF-8 is written as
// {"base64": "..."}, as in the JSON Lines records. Ends with a line feed.
std::string summaryJson(const RunSummaryResult& s);

// A report that gathers the summary record by record and writes summaryJson
// once, at the end: a run of any length holds only the aggregates.
std::unique_ptr<ReportStream> summaryReportStream(Sink& out);

// The same summary as lines of text, for the clipboard.
std::string summaryText(const RunSummaryResult& s);
