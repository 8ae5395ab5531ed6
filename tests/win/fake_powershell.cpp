// Stands in for powershell.exe in the intake tests. Driven by its environment:
//   STANDIN_LOG     file that receives, NUL-separated, this program's own path,
//                   every argument after the program name, and all of stdin
//   STANDIN_STDOUT  file whose bytes are copied to standard output
//   STANDIN_STDERR  number of bytes to write on standard error, interleaved
//                   with the output so that both pipes fill at once
//   STANDIN_EXIT    exit status
//   STANDIN_SLEEP   milliseconds to wait before ending, as a user would with a dialog
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string utf8(const wchar_t* s) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring env(const wchar_t* name) {
    wchar_t buf[32768];
    const DWORD n = GetEnvironmentVariableW(name, buf, 32768);
    return n > 0 && n < 32768 ? std::wstring(buf, n) : std::wstring();
}

std::string readAll(HANDLE h) {
    std::string data;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) data.append(buf, n);
    return data;
}

void writeAll(HANDLE h, const char* p, size_t n) {
    while (n > 0) {
        DWORD wrote = 0;
        if (!WriteFile(h, p, static_cast<DWORD>(n), &wrote, nullptr) || wrote == 0) return;
        p += wrote;
        n -= wrote;
    }
}

}  // namespace

int main() {
    const std::wstring logPath = env(L"STANDIN_LOG");
    if (!logPath.empty()) {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::string record = utf8(self) + '\0';
        int argc = 0;
        LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
        for (int i = 1; i < argc; ++i) record += utf8(argv[i]) + '\0';
        LocalFree(argv);
        record += readAll(GetStdHandle(STD_INPUT_HANDLE));
        const HANDLE log = CreateFileW(logPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        writeAll(log, record.data(), record.size());
        CloseHandle(log);
    }

    std::string out;
    const std::wstring outPath = env(L"STANDIN_STDOUT");
    if (!outPath.empty()) {
        const HANDLE f =
            CreateFileW(outPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        out = readAll(f);
        CloseHandle(f);
    }
    size_t errLeft = std::wcstoul(env(L"STANDIN_STDERR").c_str(), nullptr, 10);
    const std::string noise(4096, 'E');
    const HANDLE so = GetStdHandle(STD_OUTPUT_HANDLE), se = GetStdHandle(STD_ERROR_HANDLE);
    for (size_t at = 0; at < out.size() || errLeft > 0;) {
        const size_t n = std::min<size_t>(4096, out.size() - at);
        writeAll(so, out.data() + at, n);
        at += n;
        const size_t e = std::min(errLeft, noise.size());
        writeAll(se, noise.data(), e);
        errLeft -= e;
    }
    Sleep(static_cast<DWORD>(std::wcstoul(env(L"STANDIN_SLEEP").c_str(), nullptr, 10)));
    return std::wcstol(env(L"STANDIN_EXIT").c_str(), nullptr, 10);
}
