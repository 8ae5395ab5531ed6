#include "app/opener.h"

#include <windows.h>
#include <shellapi.h>

#include "winapi/winapi.h"

void shellStartProgram(const std::string& program, const std::string& parameters) {
    ShellExecuteW(nullptr, L"open", w(program).c_str(), w(parameters).c_str(), nullptr, SW_SHOWNORMAL);
}

// The test seam for the shell's program start, process-wide.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
void (*startProgram)(const std::string& program, const std::string& parameters) = shellStartProgram;

// A path holds no double quote on Windows, so quoting it whole is enough.
void showInFolder(const std::string& path) { startProgram("explorer.exe", "/select,\"" + path + "\""); }
