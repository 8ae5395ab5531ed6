#include "app/about.h"

#include "analysis/version.h"
#include "app/msgbox.h"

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

void showAbout(HWND owner) {
    messageBox(owner, aboutText(), "About Quorvath Metadata Analyzer", MB_OK | MB_ICONINFORMATION);
}
