/*
 * Implements the stream helpers for Windows, with binary mode for plain bytes, console calls for
 * terminal text and UTF-16 names for opening files. prepareStdio belongs before the first input or
 * output, as it does not undo earlier translation.
 */
#include "cli/stdio.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include "platform/text.h"

namespace {

HANDLE handleOf(StdStream s) { return GetStdHandle(s == StdStream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE); }

}  // namespace

void prepareStdio() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

bool isTerminal(StdStream s) {
    DWORD mode = 0;
    // The call succeeds only on a console handle, so a stream redirected to a file or pipe gives
    // false.
    return GetConsoleMode(handleOf(s), &mode) != 0;
}

bool writeTerminal(StdStream s, std::string_view text) {
    // Whatever stdio holds goes first, so that the order of output is kept.
    std::fflush(s == StdStream::Out ? stdout : stderr);
    const std::u16string wide = platform::utf8ToUtf16(text);
    const HANDLE h = handleOf(s);
    size_t done = 0;
    while (done < wide.size()) {
        // Consoles take limited pieces; 8 K characters is safe on every version.
        const DWORD n = static_cast<DWORD>(wide.size() - done < 8192 ? wide.size() - done : 8192);
        DWORD written = 0;
        // A call may take fewer than n units, so done advances by what was written. Zero counts as
        // failure, or the loop would never end.
        if (!WriteConsoleW(h, reinterpret_cast<const wchar_t*>(wide.data()) + done, n, &written, nullptr) ||
            written == 0)
            return false;
        done += written;
    }
    return true;
}

std::FILE* openForReading(const std::string& path) {
    const std::u16string wide = platform::utf8ToUtf16(path);
    return _wfopen(reinterpret_cast<const wchar_t*>(wide.c_str()), L"rb");
}
