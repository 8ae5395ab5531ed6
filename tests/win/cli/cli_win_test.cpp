// Runs the real quorvath-cli.exe as a console user or a script would: a wide
// command line through CreateProcessW, output through pipes or a console.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/widepath_win.h"
#include "support/fixtures.h"
#include "support/png_fixtures.h"

using fixtures::TempDir;
using fixtures::writeFile;
using platform::toWide;

namespace {

// The tests put small files in temporary folders, start the program and check its exit status, its
// exact output and the files it leaves behind. runCli joins the arguments into one command line,
// reads both pipes to their end and only then asks for the exit code. The console test goes
// without pipes: it allocates a console, lets the child write there and reads the screen back with
// screenText. Both ways start the program named by cliPath, so main has to set it before the tests
// run.
std::wstring cliPath;

// If the process does not start, these defaults stay as they are, and only the failed expectation
// in runCli tells that apart from a quiet success.
struct CliRun {
    DWORD Status = 0;
    std::string Out, Err;
};

// Reads until the last write handle of the pipe is closed, when ReadFile fails. The bytes are kept
// as they come, with no line-end or encoding conversion.
std::string drain(HANDLE h) {
    std::string s;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) s.append(buf, n);
    return s;
}

std::wstring quoteArg(const std::wstring& arg) {
    // Arguments here hold no quotes and end in no backslash: plain quoting suffices.
    return L"\"" + arg + L"\"";
}

// Runs quorvath-cli with args, standard output and error to pipes.
CliRun runCli(const std::vector<std::wstring>& args) {
    // TRUE makes the handles created with this structure inheritable; the child could not use them
    // otherwise.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE outRead, outWrite, errRead, errWrite;
    EXPECT_TRUE(CreatePipe(&outRead, &outWrite, &sa, 0));
    EXPECT_TRUE(CreatePipe(&errRead, &errWrite, &sa, 0));
    // The read ends stay in this process. A child holding them would keep its own pipes alive
    // after this side has closed them.
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    // Standard input is at its end from the start, so the child cannot wait for a keyboard.
    const HANDLE nul =
        CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
    // The command line repeats the program path as argument zero, so args start at argument one:
    // {L"/?"} becomes "...\quorvath-cli.exe" "/?".
    std::wstring cmd = quoteArg(cliPath);
    for (const std::wstring& a : args) cmd += L" " + quoteArg(a);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nul;
    si.hStdOutput = outWrite;
    si.hStdError = errWrite;
    PROCESS_INFORMATION pi{};
    CliRun r;
    // CreateProcessW may write into the command line, so it gets the string's own buffer.
    // Inheritance must be on for the three standard handles to reach the child.
    const BOOL started = CreateProcessW(cliPath.c_str(), cmd.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                        nullptr, &si, &pi);
    // This has to come before drain: while this process holds a write end, the pipe never ends and
    // the read would block forever.
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    CloseHandle(nul);
    EXPECT_TRUE(started) << GetLastError();
    if (started) {
        // Both pipes are read at once. Read one after the other, a child that fills the second
        // pipe would stall while this side waits on the first.
        std::thread errThread([&] { r.Err = drain(errRead); });
        r.Out = drain(outRead);
        errThread.join();
        // The pipes can end a little before the process does, and the exit code is final only once
        // the process has ended.
        WaitForSingleObject(pi.hProcess, INFINITE);
        GetExitCodeProcess(pi.hProcess, &r.Status);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(outRead);
    CloseHandle(errRead);
    return r;
}

std::string u8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// The names of the records in a JSON Lines output, in order.
std::vector<std::string> namesOf(const std::string& json) {
    std::vector<std::string> names;
    const std::string key = "\"name\":\"";
    // A plain text search, not a JSON parser: a name ends at the next quote, so one with an
    // escaped quote would be cut short. From "name":"a.txt" it takes a.txt.
    for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
        const size_t start = at + key.size();
        names.push_back(json.substr(start, json.find('"', start) - start));
    }
    return names;
}

TEST(CliWin, NonAsciiArgumentsNameTheirFiles) {
    TempDir d;
    // The last name starts with a character outside the 16-bit range: two UTF-16 units, four UTF-8
    // bytes.
    const std::string names[] = {u8(u8"отчёт.pdf"), u8(u8"café.txt"), u8(u8"日本語.txt"), u8(u8"\U0001F600astral.txt")};
    for (const std::string& n : names) writeFile(d.path(n), "%PDF-1.4\n");
    for (const std::string& n : names) {
        const CliRun r = runCli({L"--json", L"-", toWide(d.path(n))});
        EXPECT_EQ(r.Status, 0u) << n << r.Err;
        EXPECT_EQ(r.Err, "");
        EXPECT_EQ(namesOf(r.Out), std::vector<std::string>{n});
        EXPECT_NE(r.Out.find("\"status\":\"OK\""), std::string::npos) << r.Out;
        // "%PDF-1.4\n" is 9 bytes; the comma keeps 90 or 95 from matching.
        EXPECT_NE(r.Out.find("\"size\":9,"), std::string::npos) << r.Out;
    }
}

std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(fixtures::fsPath(folder)))
        names.push_back(fixtures::utf8Of(e.path().filename()));
    // Directory order is unspecified, so the names are sorted by bytes to compare with fixed
    // lists.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(CliWin, DeviceNamesAsTargetsReachTheDevice) {
    TempDir in, out;
    writeFile(in.path("a.txt"), "abc");
    // Windows takes these as devices wherever they stand, an extension or
    // trailing spaces aside; none may become a file.
    const std::vector<std::vector<std::wstring>> cases = {
        {L"--txt", L"NUL"},
        {L"--json", toWide(out.path("NUL"))},
        {L"--csv", toWide(out.path("nul.txt")), L"--txt", toWide(out.path("Nul "))},
        {L"--json", toWide(out.path("CON"))},
        {L"--txt", toWide(out.path("con.log"))},
    };
    // Each case is copied because the input file is appended to it; args[1] is still its first
    // target.
    for (std::vector<std::wstring> args : cases) {
        args.push_back(toWide(in.path("a.txt")));
        const CliRun r = runCli(args);
        EXPECT_EQ(r.Status, 0u) << platform::fromWide(args[1]) << r.Err;
        EXPECT_EQ(entriesOf(out.path()), std::vector<std::string>{}) << platform::fromWide(args[1]);
    }
    // A name that only begins like a device is a file.
    const CliRun r = runCli({L"--txt", toWide(out.path("nullify.txt")), toWide(in.path("a.txt"))});
    EXPECT_EQ(r.Status, 0u) << r.Err;
    EXPECT_EQ(entriesOf(out.path()), std::vector<std::string>{"nullify.txt"});
}

TEST(CliWin, ReportFilesAreReplacedWholeAndLeaveNoTemporary) {
    TempDir in, out;
    writeFile(in.path("a.txt"), "abc");
    writeFile(out.path("r.txt"), "old");
    writeFile(out.path(".r.txt.1.tmp"), "left by a run that was killed");
    // The first round replaces "old" and has to clear the leftover temporary; the second replaces
    // the reports of the first.
    for (int round = 0; round < 2; ++round) {
        const CliRun r =
            runCli({L"--txt", toWide(out.path("r.txt")), L"--json", toWide(out.path("r.jsonl")), toWide(in.path())});
        EXPECT_EQ(r.Status, 0u) << r.Err;
        EXPECT_EQ(entriesOf(out.path()), (std::vector<std::string>{"r.jsonl", "r.txt"}));
        const auto text = fixtures::readFile(out.path("r.txt"));
        EXPECT_TRUE(std::string(text.begin(), text.end()).starts_with("FILE: a.txt\n"));
    }
    // The same file by another name is the same target.
    const CliRun r =
        runCli({L"--txt", toWide(out.path("r.txt")), L"--csv", toWide(out.path("R.TXT")), toWide(in.path())});
    EXPECT_EQ(r.Status, 2u) << r.Err;
}

TEST(CliWin, WildcardsExpandAgainstTheFolder) {
    TempDir d;
    for (const char* n : {"b.txt", "a.txt", "C.TXT", "x.bin", "ab.txt"}) writeFile(d.path(n), "x");
    writeFile(d.path(u8(u8"é.txt")), "x");
    writeFile(d.path(u8(u8"\U0001F600.txt")), "x");
    CliRun r = runCli({L"--json", L"-", toWide(d.path("*.txt"))});
    EXPECT_EQ(r.Status, 0u) << r.Err;
    // The order is by bytes: C (43 hex) before a (61), then é (C3) and the emoji (F0). C.TXT also
    // shows that matching ignores case.
    EXPECT_EQ(namesOf(r.Out),
              (std::vector<std::string>{"C.TXT", "a.txt", "ab.txt", "b.txt", u8(u8"é.txt"), u8(u8"\U0001F600.txt")}));
    // ? is one character, however many bytes and UTF-16 units it takes.
    r = runCli({L"--json", L"-", toWide(d.path("?.txt"))});
    EXPECT_EQ(r.Status, 0u) << r.Err;
    // ab.txt drops out with its two characters before the dot, while the emoji still counts as
    // one.
    EXPECT_EQ(namesOf(r.Out),
              (std::vector<std::string>{"C.TXT", "a.txt", "b.txt", u8(u8"é.txt"), u8(u8"\U0001F600.txt")}));
    // Relative to the current folder of the run: the pattern's own folder part.
    r = runCli({L"--json", L"-", toWide(d.path("a*")), toWide(d.path("x.bin"))});
    EXPECT_EQ(r.Status, 0u) << r.Err;
    EXPECT_EQ(namesOf(r.Out), (std::vector<std::string>{"a.txt", "ab.txt", "x.bin"}));
}

TEST(CliWin, UnmatchedPatternAndMissingPathAreReported) {
    TempDir d;
    writeFile(d.path("a.txt"), "x");
    const std::string pattern = d.path("*.zzz"), missing = d.path(u8(u8"отсутствует.txt"));
    const CliRun r = runCli({L"--json", L"-", toWide(pattern), toWide(d.path("a.txt")), toWide(missing)});
    EXPECT_EQ(r.Status, 3u);
    EXPECT_EQ(r.Err,
              "quorvath-cli: " + pattern + ": no match\nquorvath-cli: " + missing + ": no such file or folder\n");
    // The unmatched pattern yields a message but no record; the missing path yields both, and the
    // good file between them is still reported.
    EXPECT_EQ(namesOf(r.Out), (std::vector<std::string>{"a.txt", u8(u8"отсутствует.txt")}));
    EXPECT_NE(r.Out.find("\"status\":\"Error\""), std::string::npos);
}

TEST(CliWin, SlashQuestionMarkIsHelp) {
    const CliRun r = runCli({L"/?"});
    EXPECT_EQ(r.Status, 0u);
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(r.Out.rfind("usage: quorvath-cli ", 0), 0u) << r.Out;
    EXPECT_EQ(r.Out, runCli({L"--help"}).Out);
    EXPECT_EQ(r.Out.find('\r'), std::string::npos);
}

TEST(CliWin, RedirectedOutputIsTheExactBytes) {
    TempDir d;
    // The title holds an escape sequence, a lone LF and a CR LF, each of which must come through a
    // pipe unchanged.
    writeFile(d.path(u8(u8"日本.png")), fixtures::pngOf(1, 1, {fixtures::tEXtChunk("Title", "a\x1b[2J\nb\r\n")}));
    const CliRun r = runCli({L"--txt", L"-", toWide(d.path(u8(u8"日本.png")))});
    EXPECT_EQ(r.Status, 0u) << r.Err;
    EXPECT_NE(r.Out.find(u8(u8"FILE: 日本.png\nPATH: ")), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("PNG Title: a\x1b[2J\nb\r\n\n"), std::string::npos) << r.Out;
    const CliRun c = runCli({L"--csv", L"-", toWide(d.path(u8(u8"日本.png")))});
    EXPECT_EQ(c.Out.find("\r\n"), c.Out.find("b\r\n"));  // the value's own CR LF only
}

// The console's screen, row by row without trailing blanks.
std::wstring screenText(HANDLE out) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(out, &info);
    std::wstring text;
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        std::wstring row(info.dwSize.X, L' ');
        DWORD n = 0;
        ReadConsoleOutputCharacterW(out, row.data(), info.dwSize.X, COORD{0, y}, &n);
        // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the row becomes
        // empty.
        row.resize(row.find_last_not_of(L' ') + 1);
        text += row + L"\n";
    }
    return text;
}

TEST(CliWin, ConsoleShowsEveryCharacterAndEscapesControls) {
    TempDir d;
    const std::string name = u8(u8"отчёт_日本.png");
    writeFile(d.path(name), fixtures::pngOf(1, 1, {fixtures::tEXtChunk("Title", "a\x1b[2Jb")}));
    // A process can have only one console, and AllocConsole fails while another is attached.
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    const HANDLE con = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(con, INVALID_HANDLE_VALUE);
    // The console wide enough that no line of the report wraps.
    SetConsoleScreenBufferSize(con, COORD{400, 300});
    std::wstring cmd = quoteArg(cliPath) + L" " + quoteArg(toWide(d.path(name)));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // No handles are passed and no new console is asked for, so the child shares the one allocated
    // above.
    ASSERT_TRUE(CreateProcessW(cliPath.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    WaitForSingleObject(pi.hProcess, INFINITE);
    // A value the program should not return, so a failed query cannot pass for success.
    DWORD status = 99;
    GetExitCodeProcess(pi.hProcess, &status);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    const std::wstring screen = screenText(con);
    CloseHandle(con);
    FreeConsole();
    EXPECT_EQ(status, 0u);
    EXPECT_NE(screen.find(L"FILE: " + toWide(name) + L"\n"), std::wstring::npos) << platform::fromWide(screen);
    // The escape byte must appear as the four characters \x1b, where the redirected report keeps
    // the raw byte.
    EXPECT_NE(screen.find(L"PNG Title: a\\x1b[2Jb\n"), std::wstring::npos) << platform::fromWide(screen);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // quorvath-cli.exe lies one folder above this test program unless named.
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring dir = self;
    // Two cuts: C:\b\tests\t.exe gives C:\b\tests, then C:\b, to which the program's name is
    // added.
    dir.resize(dir.find_last_of(L'\\'));
    cliPath = dir.substr(0, dir.find_last_of(L'\\')) + L"\\quorvath-cli.exe";
    // InitGoogleTest has already taken its own flags out of argv, so what is left first is the
    // path.
    if (argc > 1) cliPath = toWide(argv[1]);
    return RUN_ALL_TESTS();
}
