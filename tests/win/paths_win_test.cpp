// Names Windows would otherwise reinterpret (trailing dots and spaces, device
// names), folder links that lead back up, and DLLs planted beside the programs.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/analyze.h"
#include "analysis/session.h"
#include "platform/path.h"
#include "platform/walk.h"
#include "platform/widepath_win.h"
#include "support/fixtures.h"

using fixtures::TempDir;
using platform::fromWide;
using platform::toWide;

namespace {

std::vector<std::string> walked(const std::string& root) {
    std::vector<std::string> out;
    platform::walkTree(root, [&](const std::string& p) { out.push_back(p); });
    return out;
}

// Written through the \\?\ form, the only one that keeps such names as they are.
bool writeExact(const std::string& path, const std::string& content) {
    const HANDLE h = CreateFileW((L"\\\\?\\" + toWide(path)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD wrote = 0;
    const bool ok = WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &wrote, nullptr);
    CloseHandle(h);
    return ok && wrote == content.size();
}

// std::filesystem cannot remove such names, so the tests remove them first.
struct ExactNames {
    std::vector<std::string> Paths;
    ~ExactNames() {
        for (const std::string& p : Paths) DeleteFileW((L"\\\\?\\" + toWide(p)).c_str());
    }
};

// Folders of such names, removed in the order given (declared before the
// files' ExactNames, so that they go after them).
struct ExactFolders {
    std::vector<std::string> Paths;
    ~ExactFolders() {
        for (const std::string& p : Paths) RemoveDirectoryW((L"\\\\?\\" + toWide(p)).c_str());
    }
};

std::string folderOf(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }

std::string thisProgram() {
    wchar_t buf[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH * 4);
    return fromWide(std::wstring_view(buf, n));
}

}  // namespace

TEST(WinNames, TrailingDotsSpacesAndDeviceNamesAreOrdinaryFiles) {
    TempDir d;
    // Each holds a different number of bytes, so that no two can be mistaken.
    const std::vector<std::string> names = {"CON", "COM1", "NUL.txt", "aux.jpg", "name", "name ", "name."};
    ExactNames cleanup;
    for (const std::string& n : names) cleanup.Paths.push_back(d.path(n));
    for (size_t i = 0; i < names.size(); ++i)
        ASSERT_TRUE(writeExact(d.path(names[i]), std::string(i + 1, 'x'))) << names[i];
    const auto paths = walked(d.path());
    ASSERT_EQ(paths.size(), names.size());
    for (const std::string& p : paths) {
        const std::string name = p.substr(p.find_last_of('\\') + 1);
        const auto at = std::find(names.begin(), names.end(), name);
        ASSERT_NE(at, names.end()) << "walked " << p;
        const Meta m = analyzeFile(p);
        EXPECT_EQ(m.Status, "OK") << name;
        EXPECT_EQ(m.Name, name);
        EXPECT_EQ(m.Size, std::to_string(at - names.begin() + 1) + " B") << name;
    }
}

TEST(WinNames, QueuedFilesAreOpenedThroughTheWalkedFoldersUnderTheirExactNames) {
    // The run opens each walked folder inside the one before it, and the file
    // inside its folder, by the names the listing gave.
    TempDir d;
    const std::vector<std::string> names = {"sub.\\CON", "sub.\\deeper\\name.", "sub.\\deeper\\x.txt", "top "};
    const ExactFolders folders{{d.path("sub.\\deeper"), d.path("sub.")}};
    ExactNames cleanup;
    for (const std::string& n : names) cleanup.Paths.push_back(d.path(n));
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + toWide(d.path("sub."))).c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + toWide(d.path("sub.\\deeper"))).c_str(), nullptr));
    for (size_t i = 0; i < names.size(); ++i)
        ASSERT_TRUE(writeExact(d.path(names[i]), std::string(i + 1, 'x'))) << names[i];
    AnalysisSession session;
    addPath(session.Queue, d.path());
    session.analyzeAll();
    ASSERT_EQ(session.Records.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        const Meta& m = session.Records[i];
        EXPECT_EQ(m.Path, d.path(names[i]));
        EXPECT_EQ(m.Status, "OK") << names[i];
        EXPECT_EQ(m.SizeBytes, i + 1) << names[i];
    }
}

TEST(WinNames, WalkedPathsAreJoinedNotRenormalised) {
    TempDir d;
    ExactNames cleanup{{d.path("dot.")}};
    ASSERT_TRUE(writeExact(d.path("dot."), "a"));
    std::string out;
    ASSERT_TRUE(platform::absolutePath(d.path("dot."), out));
    EXPECT_EQ(out, d.path("dot."));
    EXPECT_EQ(fromWide(platform::widePath(d.path("CON"))), "\\\\?\\" + d.path("CON"));
}

// Folder links that show as plain folders (as Wine shows Unix links, and as
// Samba can serve them): made from the Unix side by the test's set-up, which
// names the tree in QUORVATH_LOOP_TREE.
TEST(WinWalk, FoldersLinkedBackUpTheTreeAreEnteredOnce) {
    const char* unix = std::getenv("QUORVATH_LOOP_TREE");
    if (!unix || !*unix) GTEST_SKIP() << "no tree of looping links prepared";
    std::string root = "Z:";
    for (const char* c = unix; *c; ++c) root += *c == '/' ? '\\' : *c;
    const auto paths = walked(root);
    // a\up -> .. and b\side -> ..\a: each real folder is listed, no loop is followed.
    std::vector<std::string> names;
    for (const std::string& p : paths) names.push_back(p.substr(root.size()));
    EXPECT_LT(paths.size(), 20u);
    EXPECT_NE(std::find(names.begin(), names.end(), "\\a\\f.txt"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "\\b\\g.txt"), names.end());
}

TEST(WinDllSearch, NoDllBesideEitherProgramIsLoaded) {
    const std::string here = folderOf(thisProgram());
    const std::string build = folderOf(here);
    const std::string planted = here + "\\planted_dll.dll";
    TempDir d;
    const std::string app = d.path("app"), marker = d.path("marker.txt");
    ASSERT_TRUE(CreateDirectoryW(toWide(app).c_str(), nullptr));
    for (const char* exe : {"quorvath.exe", "quorvath-cli.exe"})
        ASSERT_TRUE(CopyFileW(toWide(build + "\\" + exe).c_str(), toWide(app + "\\" + exe).c_str(), FALSE)) << exe;
    ASSERT_TRUE(CopyFileW(toWide(here + "\\dll_probe.exe").c_str(), toWide(app + "\\dll_probe.exe").c_str(), FALSE));
    // The libraries the programs load, or that the system loads for them.
    // Not shcore: Wine, which has no KnownDLLs, loads it for shell32, a
    // static import, before main runs; on Windows both are KnownDLLs, always
    // taken from the system folder. (Only the load configuration's
    // dependent-load flag reaches static imports, and this linker cannot set it.)
    const char* names[] = {"version",  "uxtheme", "dwmapi",   "propsys",       "cryptbase",          "userenv",
                           "profapi",  "winmm",   "msimg32",  "windowscodecs", "comctl32",           "shlwapi",
                           "oleaut32", "imm32",   "bcrypt",   "sspicli",       "powrprof",           "wldp",
                           "edputil",  "ntmarta", "iertutil", "urlmon",        "textinputframework", "coremessaging",
                           "msctf",    "dbghelp", "wintrust"};
    for (const char* n : names)
        ASSERT_TRUE(CopyFileW(toWide(planted).c_str(), toWide(app + "\\" + n + ".dll").c_str(), FALSE)) << n;
    fixtures::writeFile(d.path("in\\a.txt"), std::string("x"));
    SetEnvironmentVariableW(L"PLANTED_MARKER", toWide(marker).c_str());

    const auto run = [&](const std::string& cmd, bool window) {
        std::wstring line = toWide(cmd);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(
            CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, toWide(app).c_str(), &si, &pi))
            << cmd;
        if (window) {
            // Long enough for the window, its controls and its theme to load; then closed.
            WaitForInputIdle(pi.hProcess, 15000);
            Sleep(1500);
            EnumWindows(
                [](HWND w, LPARAM pid) -> BOOL {
                    DWORD owner = 0;
                    GetWindowThreadProcessId(w, &owner);
                    if (owner == static_cast<DWORD>(pid)) PostMessageW(w, WM_CLOSE, 0, 0);
                    return TRUE;
                },
                static_cast<LPARAM>(pi.dwProcessId));
        }
        if (WaitForSingleObject(pi.hProcess, 20000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    };
    run("\"" + app + "\\quorvath-cli.exe\" --csv \"" + d.path("r.csv") + "\" \"" + d.path("in") + "\"", false);
    run("\"" + app + "\\quorvath.exe\" \"" + d.path("in") + "\"", true);
    run("\"" + app + "\\dll_probe.exe\"", false);
    SetEnvironmentVariableW(L"PLANTED_MARKER", nullptr);

    EXPECT_FALSE(fixtures::readFile(d.path("r.csv")).empty()) << "the CLI did not run";
    std::ifstream f(fixtures::fsPath(marker), std::ios::binary);
    const std::string loaded((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::wstring text(loaded.size() / 2, L'\0');
    std::copy_n(loaded.data(), text.size() * 2, reinterpret_cast<char*>(text.data()));
    EXPECT_TRUE(loaded.empty()) << "planted DLLs loaded:\n" << fromWide(text);
}
