#include "app/reports.h"

#include <windows.h>
#include <shellapi.h>

#include "analysis/session.h"
#include "app/table.h"
#include "app/window.h"
#include "platform/path.h"
#include "reports/reportfile.h"
#include "winapi/winapi.h"

void shellOpenPath(const std::string& p) {
    // The outcome is not examined: with no application for the extension
    // the report is still saved, and the status line already says where.
    ShellExecuteW(nullptr, L"open", w(p).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// The test seam for the shell's opener, process-wide.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
void (*openPath)(const std::string& p) = shellOpenPath;

namespace {

void saveAndOpen(ReportKind kind) {
    const std::vector<Meta>& metas = mainSession().Records;
    if (metas.empty()) {
        setText(mainStatus(), nothingToSave);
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
    setText(mainStatus(), status);
    // The file is complete and closed before its application is asked to open it.
    if (r.Written) openPath(r.Path);
}

}  // namespace

void reportTXT() { saveAndOpen(ReportKind::Text); }

void reportCSV() { saveAndOpen(ReportKind::Csv); }
