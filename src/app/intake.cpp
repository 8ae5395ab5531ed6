#include "app/intake.h"

#include <shellapi.h>

#include <optional>
#include <string>
#include <vector>

#include "analysis/session.h"
#include "app/commands.h"
#include "app/dialogs.h"
#include "app/mainwindow.h"
#include "app/powershell.h"
#include "app/sessionrows.h"
#include "app/system.h"
#include "app/table.h"
#include "app/window.h"
#include "platform/text.h"
#include "winapi/winapi.h"

namespace {

constexpr UINT intakeProgressEvery = 200;  // ms

// Stop turns script errors into failures of the host. The output is set to UTF-8 without a byte
// order mark, which would otherwise end up in front of the first path.
constexpr char fileScript[] =
    "$ErrorActionPreference='Stop'; Add-Type -AssemblyName System.Windows.Forms; "
    "[Console]::OutputEncoding=[Text.UTF8Encoding]::new($false); $d=New-Object Windows.Forms.OpenFileDialog; "
    "$d.Title='Select files'; $d.Filter='All files (*.*)|*.*'; $d.Multiselect=$true; $d.CheckFileExists=$true; "
    "if($d.ShowDialog() -eq 'OK'){ $d.FileNames }";

constexpr char folderScript[] =
    "Add-Type -AssemblyName System.Windows.Forms; [Console]::OutputEncoding=[Text.UTF8Encoding]::new($false); "
    "$d=New-Object Windows.Forms.FolderBrowserDialog; $d.Description='Select a folder to scan recursively'; "
    "if($d.ShowDialog() -eq 'OK'){ $d.SelectedPath }";

enum class Pick { Files, Folder };

// The system's dialog: the chosen paths, one per line; nothing when it could
// not be shown.
std::optional<std::string> systemDialog(SystemServices& system, HWND owner, Pick pick) {
    if (pick == Pick::Folder) {
        std::string path;
        if (!system.pickFolder(owner, path)) return std::nullopt;
        return path;
    }
    std::vector<std::string> paths;
    if (!system.pickFiles(owner, paths)) return std::nullopt;
    std::string text;
    for (const std::string& p : paths) text += p + "\n";
    return text;
}

// The PowerShell host: the chosen paths, one per line, as the script prints
// them; nothing when it could not be started or failed.
std::optional<std::string> hostDialog(HWND owner, const char* script) {
    std::string out;
    if (execPowerShell(script, out, owner) == ExecResult::Ok) return out;
    return std::nullopt;
}

// The chosen paths, one per line; nothing when no dialog could be run.
std::optional<std::string> runDialog(SystemServices& system, HWND owner, const char* script, Pick pick) {
    switch (system.dialogHost()) {
    case DialogHost::System: return systemDialog(system, owner, pick);
    case DialogHost::PowerShell: return hostDialog(owner, script);
    case DialogHost::PowerShellThenSystem: {
        std::optional<std::string> chosen = hostDialog(owner, script);
        return chosen ? chosen : systemDialog(system, owner, pick);
    }
    case DialogHost::Automatic: break;
    }
    std::optional<std::string> chosen = systemDialog(system, owner, pick);
    return chosen ? chosen : hostDialog(owner, script);
}

std::string withoutCarriageReturns(std::string s) {
    std::erase(s, '\r');
    return s;
}

}  // namespace

void addFiles(MainWindow& mw) {
    const std::optional<std::string> chosen = runDialog(*mw.System, mw.Main, fileScript, Pick::Files);
    if (!chosen) return;
    const std::string text = withoutCarriageReturns(*chosen);
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string piece = platform::trimSpace(std::string_view(text).substr(start, end - start));
        if (!piece.empty()) pieces.push_back(std::move(piece));
        start = end + 1;
    }
    // A cancelled dialog still rebuilds the table and counts the queue.
    startIntake(mw, IntakeKind::Files, std::move(pieces));
}

void addFolder(MainWindow& mw) {
    const std::optional<std::string> chosen = runDialog(*mw.System, mw.Main, folderScript, Pick::Folder);
    if (!chosen) return;
    std::string path = platform::trimSpace(withoutCarriageReturns(*chosen));
    if (path.empty()) return;
    startIntake(mw, IntakeKind::Folder, {path}, path);
}

void handleDrop(MainWindow& mw, HDROP hdrop) {
    std::vector<std::string> names;
    const UINT count = DragQueryFileW(hdrop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT len = DragQueryFileW(hdrop, i, nullptr, 0);
        std::u16string name(static_cast<size_t>(len) + 1, u'\0');
        DragQueryFileW(hdrop, i, reinterpret_cast<wchar_t*>(name.data()), len + 1);
        name.resize(name.find(u'\0'));
        names.push_back(platform::utf16ToUtf8(name));
    }
    DragFinish(hdrop);
    startIntake(mw, IntakeKind::Drop, std::move(names));
}

void startIntake(MainWindow& mw, IntakeKind kind, std::vector<std::string> paths, std::string label) {
    IntakeWorker& intake = mw.Intake;
    if (intake.running() || mw.Session.running()) return;
    HWND hwnd = mw.Main;
    intake.Kind = kind;
    intake.Label = std::move(label);
    intake.start(mw.Session.Queue, std::move(paths), [hwnd] { PostMessageW(hwnd, msgIntakeDone, 0, 0); });
    showBusy(hwnd, true);
    showIntakeProgress(mw);
    SetTimer(hwnd, intakeTimer, intakeProgressEvery, nullptr);
}

void showIntakeProgress(const MainWindow& mw) {
    const IntakeWorker& intake = mw.Intake;
    if (intake.running()) setText(mw.Status, intakeProgressText(intake.found()));
}

void finishIntake(MainWindow& mw) {
    IntakeWorker& intake = mw.Intake;
    HWND hwnd = mw.Main;
    if (!intake.running()) return;
    std::optional<IntakeWorker::Result> result = intake.finish();
    KillTimer(hwnd, intakeTimer);
    showBusy(hwnd, false);
    if (!result) {
        setText(mw.Status, "Adding files cancelled; the list is as it was.");
        return;
    }
    AnalysisSession& session = mw.Session;
    session.Queue = std::move(result->Queue);
    showQueueRows(mw, result->Rows);
    switch (intake.Kind) {
    case IntakeKind::Files:
        setText(mw.Status, "Added " + groupThousands(session.Queue.size()) + " file(s). Click Analyze Metadata.");
        break;
    case IntakeKind::Folder: setText(mw.Status, "Added folder recursively: " + intake.Label); break;
    case IntakeKind::Drop:
    case IntakeKind::CommandLine:
        // The table's own "N file(s) queued."; the window analyses them at
        // once when its setting says so.
        PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(cmdAnalyzeArrived, 0), 0);
        break;
    }
}
