#include "app/dialogs.h"

#include <shobjidl.h>

#include "platform/widepath_win.h"
#include "platform/winhandle_win.h"

namespace {

using platform::ComPtr;
using platform::ComScope;
using platform::CoTaskString;

// The dialogs need COM on this thread; the program sets it up in main, a test
// thread may not have: each picker holds a ComScope.

bool filePathOf(IShellItem* item, std::string& path) {
    CoTaskString name;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, name.out())) || !name) return false;
    path = platform::fromWide(name.get());
    return true;
}

// The system's open dialog with this title and these options added to its
// defaults; false when it cannot be created.
bool createDialog(ComPtr<IFileOpenDialog>& dialog, FILEOPENDIALOGOPTIONS extra, const wchar_t* title) {
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                dialog.outVoid())))
        return false;
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | extra);
    dialog->SetTitle(title);
    return true;
}

// Shows the dialog; false when it could not be shown, cancelled set when the
// user dismissed it.
bool show(IFileOpenDialog* dialog, HWND owner, bool& cancelled) {
    const HRESULT hr = dialog->Show(owner);
    cancelled = hr == HRESULT_FROM_WIN32(ERROR_CANCELLED);
    return SUCCEEDED(hr) || cancelled;
}

}  // namespace

bool systemPickFiles(HWND owner, std::vector<std::string>& paths) {
    paths.clear();
    const ComScope com;
    ComPtr<IFileOpenDialog> dialog;
    if (!createDialog(dialog, FOS_ALLOWMULTISELECT | FOS_FILEMUSTEXIST | FOS_FORCEFILESYSTEM, L"Select files"))
        return false;
    const COMDLG_FILTERSPEC all{L"All files (*.*)", L"*.*"};
    dialog->SetFileTypes(1, &all);
    bool cancelled = false;
    if (!show(dialog.get(), owner, cancelled)) return false;
    if (cancelled) return true;

    ComPtr<IShellItemArray> items;
    if (FAILED(dialog->GetResults(items.out()))) return false;
    DWORD count = 0;
    items->GetCount(&count);
    for (DWORD i = 0; i < count; ++i) {
        ComPtr<IShellItem> item;
        std::string path;
        if (SUCCEEDED(items->GetItemAt(i, item.out())) && filePathOf(item.get(), path)) paths.push_back(path);
    }
    return true;
}

bool systemPickFolder(HWND owner, std::string& path) {
    path.clear();
    const ComScope com;
    ComPtr<IFileOpenDialog> dialog;
    if (!createDialog(dialog, FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST,
                      L"Select a folder to scan recursively"))
        return false;
    bool cancelled = false;
    if (!show(dialog.get(), owner, cancelled)) return false;
    if (cancelled) return true;

    ComPtr<IShellItem> item;
    return SUCCEEDED(dialog->GetResult(item.out())) && filePathOf(item.get(), path);
}
