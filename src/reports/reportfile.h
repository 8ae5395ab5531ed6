#pragma once
#include <string>
#include <vector>

#include "analysis/meta.h"
#include "platform/fileattr.h"
#include "reports/sink.h"

enum class ReportKind { Text, Csv };

// The folder reports go to: USERPROFILE joined with "Desktop"; where that
// folder does not exist, the Desktop the shell reports; "." when USERPROFILE
// is unset or empty.
std::string reportFolder();

// "Quorvath_Metadata_Report_YYYYMMDD_hhmmss.txt" (or .csv) at local time t.
std::string reportFileName(ReportKind kind, platform::UnixTime t);

struct ReportOutcome {
    bool Written = false;
    std::string Path;    // as used to create the file (relative in ".")
    std::string Status;  // the status line text
};

enum class WriteResult { Written, NotCreated, NotWritten };

// Writes the report to path through platform::ReportOutput: an ordinary file
// (new or old) is replaced only once every byte is written and flushed, a
// failure leaving the old file as it was; a link is kept and the file it names
// replaced; a file with several links, or in a folder that refuses new files,
// is written in place; a device or pipe directly. reason says why a write
// failed.
WriteResult writeReportFile(const std::string& path, ReportKind kind, const std::vector<Meta>& records,
                            std::string& reason, Reading reading = Reading::Raw);

// Writes records to a new report in reportFolder(), under a name taken
// exclusively: when the stamped name is in use, "name (2).txt", "name (3).txt"
// ... A failed write never reads as success: no file is left and the status
// says why.
ReportOutcome saveReport(ReportKind kind, const std::vector<Meta>& records, Reading reading = Reading::Raw);

// The writer saveReport uses between creating and closing the file; tests
// replace it to make a write fail as a full disk would. It writes the raw
// reading: writeReportFor goes through it for that reading, and straight to
// the writers for the decoded one.
using ReportWriter = bool (*)(ReportKind kind, const std::vector<Meta>& records, Sink& out);
// The test seam through which tests make a report fail, process-wide.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
extern ReportWriter reportWriter;
bool writeReportFor(ReportKind kind, const std::vector<Meta>& records, Sink& out, Reading reading);
