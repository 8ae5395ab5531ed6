#include "app/opener.h"

#include <windows.h>
#include <shellapi.h>

#include "app/system.h"
#include "platform/file.h"
#include "winapi/winapi.h"

std::string shellExecute(const std::string& file, const std::string& parameters) {
    const std::wstring wfile = w(file);
    const std::wstring wparameters = w(parameters);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // The caller says what failed, on the status line; the shell's own box
    // would stop the window until dismissed.
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = wfile.c_str();
    info.lpParameters = wparameters.empty() ? nullptr : wparameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&info)) return {};
    return platform::lastErrorText();
}

void shellStartProgram(const std::string& program, const std::string& parameters) { shellExecute(program, parameters); }

// A path holds no double quote on Windows, so quoting it whole is enough.
void showInFolder(SystemServices& system, const std::string& path) {
    system.startProgram("explorer.exe", "/select,\"" + path + "\"");
}
