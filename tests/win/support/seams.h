/*
 * Routes the window's requests to the system through replaceable function pointers: TestSystem
 * forwards each SystemServices call to the global of the same name. The global is read at the
 * moment of the call, so a test can change it after the window was created. The globals are inline
 * and so shared by the whole process; a replacement stays in force for later tests until something
 * puts the system's function back.
 */
#pragma once
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dialogs.h"
#include "app/exportview.h"
#include "app/msgbox.h"
#include "app/opener.h"
#include "app/reports.h"
#include "app/saveas.h"
#include "app/system.h"

// For tests and benchmarks: what the window asks of the system, answered by
// these, which a test sets for the process (the system's own by default).
inline int (*messageBox)(HWND owner, const std::string& text, const std::string& caption, UINT type) = systemMessageBox;
inline std::string (*openPath)(const std::string& p) = shellOpenPath;
inline void (*startProgram)(const std::string& program, const std::string& parameters) = shellStartProgram;
inline std::optional<SaveChoice> (*chooseReportPath)(HWND owner) = systemSaveDialog;
inline std::optional<std::string> (*chooseExportPath)(HWND owner) = systemExportDialog;
inline bool (*pickFiles)(HWND owner, std::vector<std::string>& paths) = systemPickFiles;
inline bool (*pickFolder)(HWND owner, std::string& path) = systemPickFolder;
inline DialogHost dialogHost = DialogHost::Automatic;

// The window's SystemServices in a test: each call goes to the setting above.
class TestSystem final : public SystemServices {
public:
    int messageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) override {
        // The leading :: is needed here and in the methods below: the plain name would find this
        // method first, which would then call itself without end.
        return ::messageBox(owner, text, caption, type);
    }
    std::string openPath(const std::string& path) override { return ::openPath(path); }
    void startProgram(const std::string& program, const std::string& parameters) override {
        ::startProgram(program, parameters);
    }
    std::optional<SaveChoice> chooseReportPath(HWND owner) override { return ::chooseReportPath(owner); }
    std::optional<std::string> chooseExportPath(HWND owner) override { return ::chooseExportPath(owner); }
    bool pickFiles(HWND owner, std::vector<std::string>& paths) override { return ::pickFiles(owner, paths); }
    bool pickFolder(HWND owner, std::string& path) override { return ::pickFolder(owner, path); }
    // A plain value rather than a function, yet also read at each call, so a later change is seen.
    DialogHost dialogHost() override { return ::dialogHost; }
};

// The caller owns the object. It holds no state, so all instances answer from the same globals.
inline std::unique_ptr<SystemServices> testSystem() { return std::make_unique<TestSystem>(); }
