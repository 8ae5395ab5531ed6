#include "reports/reportfile.h"

#include "platform/env.h"
#include "platform/file.h"
#include "platform/knownfolder.h"
#include "platform/localtime.h"
#include "platform/path.h"
#include "reports/writers.h"

namespace {

bool writeReport(ReportKind kind, const std::vector<Meta>& records, Sink& out) {
    return kind == ReportKind::Text ? writeTextReport(records, out) : writeCsvReport(records, out);
}

}  // namespace

ReportWriter reportWriter = writeReport;

bool writeReportFor(ReportKind kind, const std::vector<Meta>& records, Sink& out, Reading reading) {
    if (reading == Reading::Raw) return reportWriter(kind, records, out);
    return kind == ReportKind::Text ? writeTextReport(records, out, reading) : writeCsvReport(records, out, reading);
}

std::string reportFolder() {
    const auto profile = platform::getEnv("USERPROFILE");
    if (!profile || profile->empty()) return ".";
    const std::string desktop = platform::cleanPath(platform::joinPath(*profile, "Desktop"));
    platform::FileAttr attr;
    if (platform::fileAttr(desktop, true, attr) && attr.IsFolder) return desktop;
    // A Desktop redirected elsewhere (cloud synchronisation does this): the
    // report goes where the user sees it.
    if (const auto shell = platform::shellDesktopFolder()) return *shell;
    return desktop;
}

std::string reportFileName(ReportKind kind, platform::UnixTime t) {
    platform::LocalTime lt;
    platform::toLocalTime(t, lt);
    return "Quorvath_Metadata_Report_" + platform::formatStamp(lt) + (kind == ReportKind::Text ? ".txt" : ".csv");
}

WriteResult writeReportFile(const std::string& path, ReportKind kind, const std::vector<Meta>& records,
                            std::string& reason, Reading reading) {
    platform::OutputFile file;
    if (!file.create(path)) {
        reason = platform::lastErrorText();
        return WriteResult::NotCreated;
    }
    FileSink sink(file);
    bool ok = writeReportFor(kind, records, sink, reading);
    if (!ok) reason = platform::lastErrorText();
    if (!file.close() && ok) {
        ok = false;
        reason = platform::lastErrorText();
    }
    if (ok) return WriteResult::Written;
    platform::FileAttr attr;
    if (platform::fileAttr(path, false, attr) && attr.IsRegular) platform::removeFile(path);
    return WriteResult::NotWritten;
}

ReportOutcome saveReport(ReportKind kind, const std::vector<Meta>& records, Reading reading) {
    ReportOutcome r;
    const std::string folder = reportFolder();
    const std::string name = reportFileName(kind, platform::now());
    r.Path = folder == "." ? name : platform::joinPath(folder, name);

    std::string reason;
    switch (writeReportFile(r.Path, kind, records, reason, reading)) {
    case WriteResult::NotCreated:
        r.Status = "Could not create report " + r.Path + ": " + reason;
        return r;
    case WriteResult::NotWritten:
        r.Status = "Could not write report " + name + ": " + reason;
        return r;
    case WriteResult::Written:
        break;
    }
    r.Written = true;
    r.Status = std::string(kind == ReportKind::Text ? "TXT" : "CSV") + " report saved to Desktop: " + name;
    return r;
}
