#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "analysis/session.h"
#include "app/intake.h"
#include "app/mainwindow.h"
#include "app/menu.h"
#include "app/msgloop.h"
#include "app/settings.h"
#include "app/table.h"
#include "app/window.h"
#include "platform/dllsearch.h"
#include "platform/text.h"
#include "platform/widepath_win.h"

namespace {

// Paths on the command line (the shell's Send To passes them) are queued as
// dropped names are.
void queueCommandLine(HWND main) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv) return;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) paths.push_back(platform::fromWide(argv[i]));
    LocalFree(argv);
    MainWindow* mw = windowOf(main);
    if (mw && !paths.empty()) startIntake(*mw, IntakeKind::CommandLine, std::move(paths));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    platform::restrictDllSearch();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    HWND main = createMainWindow(instance, settingsKey);
    if (!main) return 1;
    DragAcceptFiles(main, TRUE);
    ShowWindow(main, SW_SHOW);
    UpdateWindow(main);
    queueCommandLine(main);

    HACCEL accelerators = createAccelerators();
    runMessageLoop(main, accelerators);
    if (accelerators) DestroyAcceleratorTable(accelerators);
    CoUninitialize();
    return 0;
}
