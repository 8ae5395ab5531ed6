#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "app/saveas.h"

// Who shows the two selection dialogs. Automatic shows the system's own
// dialogs, as every Windows program does, and starts the PowerShell host with
// its fixed scripts only where they cannot be created. PowerShellThenSystem
// is the other order: the host first, the system's dialogs where it cannot
// be started or ends with a failure. Tests pin the others: the host alone,
// the system alone.
enum class DialogHost { Automatic, PowerShellThenSystem, PowerShell, System };

// What the window asks of the system and the user outside its own controls:
// the questions, the file dialogs and the shell's opening of files and
// programs. The main window holds one; the tests hand it one of theirs, so
// that nothing waits for a user or starts another program.
class SystemServices {
public:
    SystemServices() = default;
    SystemServices(const SystemServices&) = delete;
    SystemServices& operator=(const SystemServices&) = delete;
    virtual ~SystemServices() = default;

    // MessageBoxW with UTF-8 texts.
    virtual int messageBox(HWND owner, const std::string& text, const std::string& caption, UINT type);
    // Asks the shell to open path with its default application; yields why
    // the shell refused (no application for the extension, say), or nothing.
    virtual std::string openPath(const std::string& path);
    // Starts program with the given parameters through the shell.
    virtual void startProgram(const std::string& program, const std::string& parameters);
    // Save Report As's dialog; nothing when cancelled.
    virtual std::optional<SaveChoice> chooseReportPath(HWND owner);
    // Export View's dialog; nothing when cancelled.
    virtual std::optional<std::string> chooseExportPath(HWND owner);
    // The system's selection dialogs (dialogs.h).
    virtual bool pickFiles(HWND owner, std::vector<std::string>& paths);
    virtual bool pickFolder(HWND owner, std::string& path);
    virtual DialogHost dialogHost() { return DialogHost::Automatic; }
};
