/*
 * Saves a report under a fresh, time-stamped name. saveReport drives the rest: reportFolder and
 * reportFileName give the path, an exclusive create claims it with an empty placeholder, and
 * writeReportFile then puts the report there through a sink. The placeholder has to be created and
 * closed before writing starts, and a failed write removes it again. Raw reports go through the
 * replaceable reportWriter pointer, so changing it affects the whole process.
 */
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

// The test seam through which tests make a report fail, process-wide.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
ReportWriter reportWriter = writeReport;

bool writeReportFor(ReportKind kind, const std::vector<Meta>& records, Sink& out, Reading reading) {
    if (reading == Reading::Raw) return reportWriter(kind, records, out);
    return kind == ReportKind::Text ? writeTextReport(records, out, reading) : writeCsvReport(records, out, reading);
}

std::string reportFolder() {
    const auto profile = platform::getEnv("USERPROFILE");
    if (!profile || profile->empty()) return ".";
    std::string desktop = platform::cleanPath(platform::joinPath(*profile, "Desktop"));
    platform::FileAttr attr;
    if (platform::fileAttr(desktop, true, attr) && attr.IsFolder) return desktop;
    // A Desktop redirected elsewhere (cloud synchronisation does this): the
    // report goes where the user sees it.
    if (const auto shell = platform::shellDesktopFolder()) return *shell;
    // Reached when neither lookup found a folder: the profile path is returned although it is
    // missing, so the failure surfaces when the file is created.
    return desktop;
}

std::string reportFileName(ReportKind kind, platform::UnixTime t) {
    platform::LocalTime lt;
    platform::toLocalTime(t, lt);
    return "Quorvath_Metadata_Report_" + platform::formatStamp(lt) + (kind == ReportKind::Text ? ".txt" : ".csv");
}

namespace {

constexpr unsigned maxNameTries = 1000;

}  // namespace

WriteResult writeReportFile(const std::string& path, ReportKind kind, const std::vector<Meta>& records,
                            std::string& reason, Reading reading) {
    platform::ReportOutput file;
    if (!file.open(path)) {
        reason = file.linkRefused()
                     ? "a symbolic link of another user in a sticky, world-writable folder is not followed"
                     : platform::lastErrorText();
        return WriteResult::NotCreated;
    }
    ReportOutputSink sink(file);
    if (!writeReportFor(kind, records, sink, reading)) {
        reason = platform::lastErrorText();
        // The reason is taken before discard(), whose own calls might change the last error.
        file.discard();
        return WriteResult::NotWritten;
    }
    if (!file.commit()) {
        reason = platform::lastErrorText();
        return WriteResult::NotWritten;
    }
    return WriteResult::Written;
}

ReportOutcome saveReport(ReportKind kind, const std::vector<Meta>& records, Reading reading) {
    ReportOutcome r;
    const std::string folder = reportFolder();
    const std::string stamped = reportFileName(kind, platform::now());
    const std::string ext = platform::extensionOf(stamped);
    // Splits off the extension so that a counter can go before it: "..._070809.txt" becomes
    // "..._070809 (2).txt" on the second try.
    const std::string stem = stamped.substr(0, stamped.size() - ext.size());

    // The name is taken exclusively, so that a second report in the same
    // second, or any file that already has the name, is never replaced.
    std::string name;
    for (unsigned n = 1;; ++n) {
        name = n == 1 ? stamped : stem + " (" + std::to_string(n) + ")" + ext;
        r.Path = folder == "." ? name : platform::joinPath(folder, name);
        platform::OutputFile placeholder;
        const platform::CreateNew c = placeholder.createNew(r.Path);
        if (c == platform::CreateNew::Created && placeholder.close()) break;
        // Only a taken name moves on to the next number. Any other failure ends the search, as
        // does finding the name numbered 1000 taken, so the loop is bounded.
        if (c != platform::CreateNew::NameTaken || n == maxNameTries) {
            r.Status = "Could not create report " + r.Path + ": " + platform::lastErrorText();
            // Created can only get here when close() failed. The file is then this call's own, so
            // it is removed, after the error text has been read.
            if (c == platform::CreateNew::Created) platform::removeFile(r.Path);
            return r;
        }
    }

    std::string reason;
    const WriteResult written = writeReportFile(r.Path, kind, records, reason, reading);
    if (written != WriteResult::Written) {
        // Removing by path cannot hit an older report, because the exclusive create above made
        // this name ours.
        platform::removeFile(r.Path);
        r.Status = written == WriteResult::NotCreated ? "Could not create report " + r.Path + ": " + reason
                                                      : "Could not write report " + name + ": " + reason;
        return r;
    }
    r.Written = true;
    r.Status = std::string(kind == ReportKind::Text ? "TXT" : "CSV") + " report saved to Desktop: " + name;
    return r;
}
