#pragma once
#include <windows.h>
#include <shellapi.h>

// Who shows the two selection dialogs. Automatic tries the PowerShell host
// and falls back to the system's dialogs where it cannot be started, and
// always under Wine, whose powershell.exe is a stub that shows nothing. Tests
// pin one of the two.
enum class DialogHost { Automatic, PowerShell, System };
extern DialogHost dialogHost;

void addFiles(HWND hwnd);
void addFolder(HWND hwnd);
// Queues every dropped name, releases the drop handle and rebuilds the table.
void handleDrop(HDROP hdrop);
