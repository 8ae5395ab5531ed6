#include "app/reports.h"

#include <windows.h>
#include <shellapi.h>

#include "analysis/session.h"
#include "app/mainwindow.h"
#include "app/opener.h"
#include "app/system.h"
#include "platform/path.h"
#include "reports/reportfile.h"
#include "winapi/winapi.h"

std::string shellOpenPath(const std::string& p) { return shellExecute(p, ""); }

namespace {

void saveAndOpen(const MainWindow& mw, ReportKind kind) {
    const std::vector<Meta>& metas = mw.Session.Records;
    if (metas.empty()) {
        setText(mw.Status, nothingToSave);
        return;
    }
    // The exact reading, whatever the view: these are the specified reports
    // (Save Report As and Export View follow the view).
    const Reading reading = Reading::Raw;
    const ReportOutcome r = saveReport(kind, metas, reading);
    std::string status = r.Status;
    if (r.Written) {
        // The whole path: the file may be in the profile's Desktop, the shell's, or the current folder.
        std::string full;
        if (!platform::absolutePath(r.Path, full)) full = r.Path;
        status = std::string(kind == ReportKind::Text ? "TXT" : "CSV") + " report saved to " + full;
    }
    // The file is complete and closed before its application is asked to open it.
    if (r.Written) {
        // With no application for the extension the report is still saved.
        const std::string refused = mw.System->openPath(r.Path);
        if (!refused.empty()) status += "; it could not be opened: " + refused;
    }
    setText(mw.Status, status);
}

}  // namespace

void reportTXT(const MainWindow& mw) { saveAndOpen(mw, ReportKind::Text); }

void reportCSV(const MainWindow& mw) { saveAndOpen(mw, ReportKind::Csv); }
