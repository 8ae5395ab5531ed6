#include "app/exportview.h"

#include <shobjidl.h>

#include <iterator>

#include "analysis/session.h"
#include "app/mainwindow.h"
#include "app/resulttable.h"
#include "app/saveas.h"
#include "app/system.h"
#include "app/window.h"
#include "platform/path.h"
#include "platform/widepath_win.h"
#include "platform/winhandle_win.h"
#include "reports/reportfile.h"
#include "winapi/winapi.h"

namespace {

struct ExportType {
    const wchar_t* Name;
    const wchar_t* Pattern;
    const char* Extension;
};

constexpr ExportType types[] = {
    {L"CSV, for spreadsheets (*.csv)", L"*.csv", "csv"},
    {L"Tab-separated values (*.tsv)", L"*.tsv", "tsv"},
    {L"JSON Lines (*.jsonl)", L"*.jsonl", "jsonl"},
};

const char* labelOf(ResultTable::Export e) {
    switch (e) {
    case ResultTable::Export::Csv: return "CSV";
    case ResultTable::Export::Tsv: return "TSV";
    case ResultTable::Export::JsonLines: return "JSON Lines";
    }
    return "CSV";
}

}  // namespace

std::optional<std::string> systemExportDialog(HWND owner) {
    const platform::ComScope com;
    platform::ComPtr<IFileSaveDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                                dialog.outVoid())))
        return std::nullopt;
    std::vector<COMDLG_FILTERSPEC> specs;
    for (const ExportType& t : types) specs.push_back({t.Name, t.Pattern});
    dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
    dialog->SetFileTypeIndex(1);
    dialog->SetTitle(L"Export View");
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_OVERWRITEPROMPT | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    dialog->SetFileName(L"view");
    platform::ComPtr<IShellItem> folder;
    if (SUCCEEDED(SHCreateItemFromParsingName(platform::toWide(reportFolder()).c_str(), nullptr, IID_IShellItem,
                                              folder.outVoid())))
        dialog->SetFolder(folder.get());
    if (FAILED(dialog->Show(owner))) return std::nullopt;
    platform::ComPtr<IShellItem> item;
    platform::CoTaskString name;
    if (FAILED(dialog->GetResult(item.out())) || FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, name.out())) || !name)
        return std::nullopt;
    std::string path = platform::fromWide(name.get());
    // A name typed without an extension takes the chosen type's.
    UINT index = 1;
    dialog->GetFileTypeIndex(&index);
    if (platform::extensionOf(platform::lastElement(path)).empty() && index >= 1 && index <= std::size(types))
        path += std::string(".") + types[index - 1].Extension;
    return path;
}

void exportView(const MainWindow& mw) {
    const ResultTable& table = mw.Table.View;
    if (table.shownCount() == 0) {
        setText(mw.Status, "Nothing to export: the table shows no rows.");
        return;
    }
    const std::optional<std::string> path = mw.System->chooseExportPath(mw.Main);
    if (!path || path->empty()) return;
    const ResultTable::Export format = ResultTable::exportFormatOf(*path).value_or(ResultTable::Export::Csv);
    std::string reason;
    if (!writeFileReplacing(
            *path, [&](Sink& sink) { return table.exportView(sink, format); }, reason)) {
        setText(mw.Status, "Could not export the view to " + *path + ": " + reason);
        return;
    }
    setText(mw.Status,
            "Exported " + groupThousands(table.shownCount()) + " row(s) as " + labelOf(format) + " to " + *path);
}
