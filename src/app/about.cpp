/*
 * Builds the text of the About box and opens the guide that lies in the program's own folder. Both
 * show their messages through messageBox, owned by the window passed in.
 */
#include "app/about.h"

#include "analysis/version.h"
#include "app/msgbox.h"
#include "app/reports.h"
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
    // The buffer has room for the longest path Windows allows; the call returns the length
    // written, and the resize cuts the string to it.
    std::wstring self(32768, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    const std::string exe = platform::fromWide(self);
    // Cutting only the last element keeps the separator before it, so the file name can be
    // appended directly.
    return exe.substr(0, exe.size() - platform::lastElement(exe).size()) + "README.txt";
}

void showGuide(HWND owner) {
    const std::string path = guidePath();
    // Checked before opening, so that a missing guide gives a message with the full path.
    if (GetFileAttributesW(platform::toWide(path).c_str()) == INVALID_FILE_ATTRIBUTES) {
        messageBox(owner, "The user's guide is not where it should be:\n" + path, "User's Guide",
                   MB_OK | MB_ICONINFORMATION);
        return;
    }
    openPath(path);
}

void showAbout(HWND owner) {
    messageBox(owner, aboutText(), "About Quorvath Metadata Analyzer", MB_OK | MB_ICONINFORMATION);
}
