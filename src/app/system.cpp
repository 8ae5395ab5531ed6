/*
 * Default bodies of the service interface: each method passes its arguments unchanged to the free
 * function that does the work and hands back its result, if it has one. No state is kept here, so
 * an override can replace one method without affecting the others.
 */
#include "app/system.h"

#include "app/dialogs.h"
#include "app/exportview.h"
#include "app/msgbox.h"
#include "app/opener.h"
#include "app/reports.h"

int SystemServices::messageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    return systemMessageBox(owner, text, caption, type);
}

std::string SystemServices::openPath(const std::string& path) { return shellOpenPath(path); }

void SystemServices::startProgram(const std::string& program, const std::string& parameters) {
    shellStartProgram(program, parameters);
}

std::optional<SaveChoice> SystemServices::chooseReportPath(HWND owner) { return systemSaveDialog(owner); }

std::optional<std::string> SystemServices::chooseExportPath(HWND owner) { return systemExportDialog(owner); }

bool SystemServices::pickFiles(HWND owner, std::vector<std::string>& paths) { return systemPickFiles(owner, paths); }

bool SystemServices::pickFolder(HWND owner, std::string& path) { return systemPickFolder(owner, path); }
