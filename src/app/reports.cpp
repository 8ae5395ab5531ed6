#include "app/reports.h"

#include <windows.h>
#include <shellapi.h>

#include "analysis/session.h"
#include "app/window.h"
#include "reports/reportfile.h"
#include "winapi/winapi.h"

void shellOpenPath(const std::string& p) {
    // The outcome is not examined: with no application for the extension
    // the report is still saved, and the status line already says where.
    ShellExecuteW(nullptr, L"open", w(p).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void (*openPath)(const std::string& p) = shellOpenPath;

namespace {

void saveAndOpen(ReportKind kind) {
    const std::vector<Meta>& metas = mainSession().Records;
    if (metas.empty()) return;
    const ReportOutcome r = saveReport(kind, metas);
    setText(hwndStatus, r.Status);
    // The file is complete and closed before its application is asked to open it.
    if (r.Written) openPath(r.Path);
}

}  // namespace

void reportTXT() { saveAndOpen(ReportKind::Text); }

void reportCSV() { saveAndOpen(ReportKind::Csv); }
