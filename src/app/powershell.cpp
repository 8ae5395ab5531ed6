#include "app/powershell.h"

#include <windows.h>

#include <thread>
#include <vector>

#include "app/modalwait.h"
#include "platform/env.h"
#include "platform/text.h"
#include "platform/widepath_win.h"
#include "platform/winhandle_win.h"

namespace {

using platform::Handle;

constexpr wchar_t hostName[] = L"powershell.exe";

bool isAbsoluteFolder(const std::wstring& dir) {
    const auto slash = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    if (dir.size() >= 3 && ((dir[0] | 0x20) >= L'a' && (dir[0] | 0x20) <= L'z') && dir[1] == L':' && slash(dir[2]))
        return true;
    return dir.size() >= 2 && slash(dir[0]) && slash(dir[1]);
}

bool isFile(const std::wstring& path) {
    const DWORD attr = GetFileAttributesW(path.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring inFolder(std::wstring dir) {
    if (!dir.empty() && dir.back() != L'\\' && dir.back() != L'/') dir += L'\\';
    return dir + hostName;
}

// The host as the search path yields it. Relative entries (".", "bin") are
// skipped: they name whatever folder is current, which is the very hole the
// search must not have.
std::wstring findOnPath() {
    const std::wstring path = platform::toWide(platform::getEnv("PATH").value_or(""));
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(L';', start);
        if (end == std::wstring::npos) end = path.size();
        std::wstring dir;
        for (size_t i = start; i < end; ++i)
            if (path[i] != L'"') dir += path[i];
        start = end + 1;
        if (!isAbsoluteFolder(dir)) continue;
        std::wstring candidate = platform::fullPathName(inFolder(dir));
        if (!candidate.empty() && isFile(candidate)) return candidate;
    }
    return {};
}

bool fileIdentity(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
    const Handle h(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return h && GetFileInformationByHandle(h.get(), &info);
}

// Same file by identity, so another spelling of the one path (short name,
// other letter case, a link) is not mistaken for a planted copy.
bool sameFile(const std::wstring& a, const std::wstring& b) {
    BY_HANDLE_FILE_INFORMATION ia{}, ib{};
    if (!fileIdentity(a, ia) || !fileIdentity(b, ib)) return false;
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
           ia.nFileIndexLow == ib.nFileIndexLow;
}

bool shadowedByCurrentFolder(const std::wstring& host) {
    const DWORD n = GetCurrentDirectoryW(0, nullptr);
    if (n == 0) return false;
    std::wstring cwd(n, L'\0');
    cwd.resize(GetCurrentDirectoryW(n, cwd.data()));
    const std::wstring local = inFolder(cwd);
    return GetFileAttributesW(local.c_str()) != INVALID_FILE_ATTRIBUTES && !sameFile(local, host);
}

void readAll(HANDLE h, std::string* into) {
    char buf[16384];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0)
        if (into) into->append(buf, n);
}

}  // namespace

std::wstring quoteArgument(std::wstring_view arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) return std::wstring(arg);
    std::wstring out = L"\"";
    size_t i = 0;
    for (;;) {
        size_t backslashes = 0;
        while (i < arg.size() && arg[i] == L'\\') {
            ++backslashes;
            ++i;
        }
        if (i == arg.size()) {
            // Doubled, so the closing quote stays a quote.
            out.append(backslashes * 2, L'\\');
            break;
        }
        if (arg[i] == L'"')
            out.append(backslashes * 2 + 1, L'\\');
        else
            out.append(backslashes, L'\\');
        out += arg[i++];
    }
    out += L'"';
    return out;
}

ExecResult execPowerShell(const std::string& script, std::string& output, HWND owner) {
    output.clear();
    const std::wstring host = findOnPath();
    if (host.empty() || shadowedByCurrentFolder(host)) return ExecResult::NotStarted;

    std::wstring commandLine = L"\"" + host + L"\"";
    for (const wchar_t* arg : {L"-NoProfile", L"-NonInteractive", L"-ExecutionPolicy", L"Bypass", L"-Command"})
        commandLine += L' ' + quoteArgument(arg);
    commandLine += L' ' + quoteArgument(platform::toWide(script));

    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle nul(
        CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr));
    Handle outRead, outWrite, errRead, errWrite;
    if (!nul || !CreatePipe(outRead.out(), outWrite.out(), &inheritable, 0) ||
        !CreatePipe(errRead.out(), errWrite.out(), &inheritable, 0) ||
        !SetHandleInformation(outRead.get(), HANDLE_FLAG_INHERIT, 0) ||
        !SetHandleInformation(errRead.get(), HANDLE_FLAG_INHERIT, 0))
        return ExecResult::NotStarted;

    // Only these three reach the child, whatever else this process holds
    // inheritable at the moment.
    HANDLE inherited[3] = {nul.get(), outWrite.get(), errWrite.get()};
    SIZE_T listSize = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
    std::vector<char> listBuffer(listSize);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listBuffer.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &listSize)) return ExecResult::NotStarted;
    PROCESS_INFORMATION pi{};
    BOOL started = FALSE;
    if (UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited, nullptr,
                                  nullptr)) {
        STARTUPINFOEXW si{};
        si.StartupInfo.cb = sizeof si;
        si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        si.StartupInfo.hStdInput = nul.get();
        si.StartupInfo.hStdOutput = outWrite.get();
        si.StartupInfo.hStdError = errWrite.get();
        si.lpAttributeList = list;
        // A console program started from a window program would get a console window of its own.
        started =
            CreateProcessW(host.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                           EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW, nullptr, nullptr, &si.StartupInfo, &pi);
    }
    DeleteProcThreadAttributeList(list);
    if (!started) return ExecResult::NotStarted;
    const Handle process(pi.hProcess), thread(pi.hThread);
    // The dialog may take the foreground from this program, which has it.
    AllowSetForegroundWindow(pi.dwProcessId);

    // Our copies of the write ends would keep the pipes open past the child's end.
    nul.close();
    outWrite.close();
    errWrite.close();

    // Both pipes are drained while the child runs: a child blocked on a full
    // pipe never ends, and waiting first would wait forever.
    {
        std::jthread drainErrors(readAll, errRead.get(), nullptr);
        std::jthread drainOutput(readAll, outRead.get(), &output);
        if (owner)
            waitPumping(owner, process.get());
        else
            WaitForSingleObject(process.get(), INFINITE);
    }
    DWORD code = 1;
    if (!GetExitCodeProcess(process.get(), &code)) code = 1;
    output = platform::trimSpace(output);
    return code == 0 ? ExecResult::Ok : ExecResult::Failed;
}
