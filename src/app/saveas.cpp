/*
 * Asks for a place and a format, writes the session's records there and puts the outcome on the
 * status line. saveReportAs() gets the choice through the window's System services, settles the
 * format, then hands text and CSV to writeReportFile() and JSON Lines to writeFileReplacing(). The
 * formats table serves both ends: the dialog's type list and added extension, and the label in the
 * status.
 */
#include "app/saveas.h"

#include <shobjidl.h>

#include <functional>
#include <vector>

#include "analysis/session.h"
#include "app/mainwindow.h"
#include "app/reports.h"
#include "app/system.h"
#include "platform/file.h"
#include "platform/localtime.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/widepath_win.h"
#include "platform/winhandle_win.h"
#include "reports/jsonreport.h"
#include "reports/reportfile.h"
#include "reports/sink.h"
#include "winapi/winapi.h"

namespace {

struct FormatDef {
    SaveFormat Format;
    const wchar_t* Name;
    const wchar_t* Pattern;
    const wchar_t* Extension;
    const char* Label;
};

// The order matters: the dialog numbers its types from 1 in this order, and the choice is read
// back as formats[index - 1].
constexpr FormatDef formats[] = {
    {SaveFormat::Text, L"Text report (*.txt)", L"*.txt", L"txt", "TXT"},
    {SaveFormat::Csv, L"CSV report (*.csv)", L"*.csv", L"csv", "CSV"},
    {SaveFormat::JsonLines, L"JSON Lines (*.jsonl)", L"*.jsonl", L"jsonl", "JSON Lines"},
};

const FormatDef& defOf(SaveFormat f) {
    for (const FormatDef& d : formats)
        if (d.Format == f) return d;
    return formats[0];
}

// "dir\.name.N.tmp", beside the target as the other reports' temporaries are.
std::string temporaryFor(const std::string& target, unsigned n) {
    // For C:\out\report.csv and n = 1 the leaf is 10 of 17 characters, so the first 7 are kept and
    // the result is C:\out\.report.csv.1.tmp.
    const std::string leaf = platform::lastElement(target);
    return target.substr(0, target.size() - leaf.size()) + "." + leaf + "." + std::to_string(n) + ".tmp";
}

}  // namespace

bool writeFileReplacing(const std::string& path, const std::function<bool(Sink&)>& fill, std::string& reason) {
    platform::OutputFile file;
    std::string temporary;
    for (unsigned n = 1;; ++n) {
        temporary = temporaryFor(path, n);
        const platform::CreateNew c = file.createNew(temporary);
        if (c == platform::CreateNew::Created) break;
        // Any other result tries the next number, so a leftover temporary does not block the save;
        // the 1000th name is the last tried.
        if (c == platform::CreateNew::Failed || n == 1000) {
            reason = platform::lastErrorText();
            return false;
        }
    }
    FileSink sink(file);
    bool ok = fill(sink);
    ok = ok && file.flush();
    // Read before close(), which could change the system's last error.
    if (!ok) reason = platform::lastErrorText();
    // close() stands first in the test so that it also runs after a failed fill; its error is
    // reported if nothing failed earlier. The file must be closed before it is moved over the
    // target.
    if (!file.close() && ok) {
        ok = false;
        reason = platform::lastErrorText();
    }
    if (ok && !platform::replaceFile(temporary, path)) {
        ok = false;
        reason = platform::lastErrorText();
    }
    if (!ok) platform::removeFile(temporary);
    return ok;
}

namespace {

bool writeJsonLinesFile(const std::string& path, const std::vector<Meta>& records, std::string& reason) {
    return writeFileReplacing(
        path,
        [&records](Sink& sink) {
            for (const Meta& m : records)
                if (!writeJsonRecord(m, sink)) return false;
            return true;
        },
        reason);
}

// The format a typed name's extension names, whichever type the dialog's
// list showed: "photos.jsonl" is JSON Lines.
std::optional<SaveFormat> formatOfName(const std::string& path) {
    const std::string ext = platform::toLower(platform::extensionOf(platform::lastElement(path)));
    if (ext == ".txt") return SaveFormat::Text;
    if (ext == ".csv") return SaveFormat::Csv;
    if (ext == ".jsonl" || ext == ".json" || ext == ".ndjson") return SaveFormat::JsonLines;
    return std::nullopt;
}

}  // namespace

std::optional<SaveChoice> systemSaveDialog(HWND owner) {
    // Declared first and so destroyed last, after the interface pointers below have released their
    // objects.
    const platform::ComScope com;
    platform::ComPtr<IFileSaveDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                                dialog.outVoid())))
        return std::nullopt;
    std::vector<COMDLG_FILTERSPEC> specs;
    for (const FormatDef& d : formats) specs.push_back({d.Name, d.Pattern});
    dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
    dialog->SetFileTypeIndex(1);
    // No default extension: the dialog would append it to a name typed with
    // another known one ("photos.jsonl.txt"). The chosen type's is added
    // below to a name typed without any.
    dialog->SetTitle(L"Save Report As");
    // SetOptions replaces the whole set, so the dialog's defaults are read first and added to.
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_OVERWRITEPROMPT | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    const std::string stamped = reportFileName(ReportKind::Text, platform::now());
    // The suggested name goes in without its extension, leaving the chosen type to supply one.
    const std::string stem = stamped.substr(0, stamped.size() - platform::extensionOf(stamped).size());
    dialog->SetFileName(platform::toWide(stem).c_str());
    platform::ComPtr<IShellItem> folder;
    // A failure here is not fatal: the dialog is still shown, without this starting folder.
    if (SUCCEEDED(SHCreateItemFromParsingName(platform::toWide(reportFolder()).c_str(), nullptr, IID_IShellItem,
                                              folder.outVoid())))
        dialog->SetFolder(folder.get());
    if (FAILED(dialog->Show(owner))) return std::nullopt;  // cancelled, or no dialog
    platform::ComPtr<IShellItem> item;
    platform::CoTaskString name;
    if (FAILED(dialog->GetResult(item.out())) || FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, name.out())) || !name)
        return std::nullopt;
    UINT index = 1;
    dialog->GetFileTypeIndex(&index);
    SaveChoice choice;
    choice.Path = platform::fromWide(name.get());
    // Index 2 gives formats[1], CSV; an index outside the table falls back to text.
    choice.Format = index >= 1 && index <= std::size(formats) ? formats[index - 1].Format : SaveFormat::Text;
    // "photos" under the CSV type becomes "photos.csv"; "photos.old" has an extension and stays as
    // typed.
    if (platform::extensionOf(platform::lastElement(choice.Path)).empty())
        choice.Path += "." + platform::fromWide(defOf(choice.Format).Extension);
    return choice;
}

void saveReportAs(const MainWindow& mw) {
    const std::vector<Meta>& records = mw.Session.Records;
    if (records.empty()) {
        setText(mw.Status, nothingToSave);
        return;
    }
    const std::optional<SaveChoice> choice = mw.System->chooseReportPath(mw.Main);
    if (!choice || choice->Path.empty()) return;
    // "photos.csv" typed under the text type is saved as CSV, while "photos.dat" names no known
    // format and takes the dialog's.
    const SaveFormat format = formatOfName(choice->Path).value_or(choice->Format);
    const Reading reading = mw.Table.View.reading();
    std::string reason;
    bool ok = false;
    switch (format) {
    case SaveFormat::Text:
    case SaveFormat::Csv: {
        const ReportKind kind = format == SaveFormat::Text ? ReportKind::Text : ReportKind::Csv;
        ok = writeReportFile(choice->Path, kind, records, reason, reading) == WriteResult::Written;
        break;
    }
    case SaveFormat::JsonLines: ok = writeJsonLinesFile(choice->Path, records, reason); break;
    }
    const FormatDef& d = defOf(format);
    if (!ok) {
        setText(mw.Status, "Could not save report " + choice->Path + ": " + reason);
        return;
    }
    std::string status = std::string(d.Label) + " report saved to " + choice->Path;
    // JSON Lines carries both readings whatever the window shows.
    if (reading == Reading::Decoded && format != SaveFormat::JsonLines) status += " (readable values)";
    setText(mw.Status, status);
}
