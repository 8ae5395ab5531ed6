/*
 * Shows the About text and opens the user's guide through SystemServices. showGuide() checks that
 * the file is beside the program, lets Windows open it, then turns to Notepad, and shows a message
 * naming the path when the file is missing or neither way is open.
 */
#include "app/about.h"

#include "analysis/version.h"
#include "app/system.h"
#include "platform/path.h"
#include "platform/widepath_win.h"

std::string aboutText() {
    return std::string("Quorvath Metadata Analyzer ") + quorvathVersion +
           "\n\nReads the metadata of images, documents and audio files."
           "\n\nThird-party software in this program:"
           "\n\u2022 libzip \u2014 BSD 3-Clause License"
           "\n\u2022 Expat \u2014 MIT License"
           "\n\u2022 zlib \u2014 zlib License"
           "\n\u2022 MinGW-w64 runtime and winpthreads \u2014 ZPL 2.1 and MIT-style licences"
           "\n\u2022 GCC runtime libraries \u2014 GPL 3 with the GCC Runtime Library Exception";
}

std::string guidePath() {
    // 32768 characters hold the longest path Windows gives; the call returns the length without
    // the terminator, and resize() cuts the buffer to it.
    std::wstring self(32768, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    const std::string exe = platform::fromWide(self);
    // Only the last element is cut off, so the separator before it stays and README.txt can follow
    // directly.
    return exe.substr(0, exe.size() - platform::lastElement(exe).size()) + "README.txt";
}

std::string notepadPath() {
    std::wstring dir(MAX_PATH, L'\0');
    const UINT n = GetSystemDirectoryW(dir.data(), static_cast<UINT>(dir.size()));
    // 0 means failure, and a count of at least the buffer's size means it was too small. Either
    // gives an empty path, which showGuide() tests for.
    if (n == 0 || n >= dir.size()) return {};
    dir.resize(n);
    return platform::fromWide(dir) + "\\notepad.exe";
}

void showGuide(HWND owner, SystemServices& system) {
    const std::string path = guidePath();
    if (GetFileAttributesW(platform::toWide(path).c_str()) == INVALID_FILE_ATTRIBUTES) {
        system.messageBox(owner, "The user's guide is not where it should be:\n" + path, "User's Guide",
                          MB_OK | MB_ICONINFORMATION);
        return;
    }
    const std::string refused = system.openPath(path);
    if (refused.empty()) return;
    // Nothing is associated with .txt (the association was removed): Notepad
    // by its full path, so that no program of that name elsewhere is started.
    const std::string notepad = notepadPath();
    if (!notepad.empty() && GetFileAttributesW(platform::toWide(notepad).c_str()) != INVALID_FILE_ATTRIBUTES) {
        // The quotes keep a path with blanks as one argument.
        system.startProgram(notepad, "\"" + path + "\"");
        return;
    }
    system.messageBox(owner, "The user's guide could not be opened: " + refused + "\nIt is the text file " + path,
                      "User's Guide", MB_OK | MB_ICONINFORMATION);
}

void showAbout(HWND owner, SystemServices& system) {
    system.messageBox(owner, aboutText(), "About Quorvath Metadata Analyzer", MB_OK | MB_ICONINFORMATION);
}
