// Intake through the real window: the PowerShell runner against a stand-in
// host put on PATH, the two commands that use it, and dropped names.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "analysis/analyze.h"
#include "analysis/queue.h"
#include "app/dialogs.h"
#include "app/intake.h"
#include "app/powershell.h"
#include "app/window.h"
#include "platform/text.h"
#include "platform/widepath_win.h"
#include "support/fixtures.h"
#include "win/support/drop.h"
#include "win/support/window.h"
#include "winapi/winapi.h"

using fixtures::cell;
using fixtures::dropOf;
using fixtures::rowCount;
using fixtures::TempDir;
using fixtures::writeFile;
using platform::fromWide;
using platform::toWide;

namespace {

// The scripts as they must reach the host, byte for byte.
const std::string fileScript =
    R"($ErrorActionPreference='Stop'; Add-Type -AssemblyName System.Windows.Forms; [Console]::OutputEncoding=[Text.UTF8Encoding]::new($false); $d=New-Object Windows.Forms.OpenFileDialog; $d.Title='Select files'; $d.Filter='All files (*.*)|*.*'; $d.Multiselect=$true; $d.CheckFileExists=$true; if($d.ShowDialog() -eq 'OK'){ $d.FileNames })";
const std::string folderScript =
    R"(Add-Type -AssemblyName System.Windows.Forms; [Console]::OutputEncoding=[Text.UTF8Encoding]::new($false); $d=New-Object Windows.Forms.FolderBrowserDialog; $d.Description='Select a folder to scan recursively'; if($d.ShowDialog() -eq 'OK'){ $d.SelectedPath })";

// The literal is broken after \xAF and \xB8 because a hex escape takes in each hex digit that
// follows it: "\xAFc" would be read as one oversized escape, as c and d are hex digits too.
const std::string unicodeName =
    "\xC3\x9Cn\xC3\xAF"
    "c\xC3\xB8"
    "d\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC.txt";  // Ünïcødé 日本.txt

// An environment value holds at most 32767 characters, so 32768 leaves room for the terminator.
// The call returns the length without the terminator, 0 for an unset name, or the size needed if
// the buffer is too small; the last two both come back as an empty string, so callers cannot tell
// unset from empty.
std::wstring env(const wchar_t* name) {
    std::wstring buf(32768, L'\0');
    const DWORD n = GetEnvironmentVariableW(name, buf.data(), static_cast<DWORD>(buf.size()));
    buf.resize(n < buf.size() ? n : 0);
    return buf;
}

// On success the call returns the length without the terminator, which trims the buffer to the
// path; on failure it returns 0 and the result is empty.
std::wstring currentFolder() {
    std::wstring buf(32768, L'\0');
    buf.resize(GetCurrentDirectoryW(static_cast<DWORD>(buf.size()), buf.data()));
    return buf;
}

// True for folders as well as files, since only the presence of attributes is checked.
bool exists(const std::string& path) { return GetFileAttributesW(toWide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string standInBuilt() {
    wchar_t self[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::string me = fromWide(std::wstring_view(self, n));
    return me.substr(0, me.find_last_of('\\')) + "\\fake_powershell.exe";
}

// The Path column of every row, top to bottom.
std::vector<std::string> rowPaths() {
    std::vector<std::string> paths;
    for (int r = 0; r < rowCount(); ++r) paths.push_back(cell(r, 1));
    return paths;
}

// A temporary folder with the stand-in host copied into bin\powershell.exe and
// PATH holding that folder alone; PATH, the current folder and the stand-in's
// settings are restored afterwards.
class StandIn : public ::testing::Test {
protected:
    // PATH and the current folder are saved before anything is changed, because TearDown writes
    // both back unconditionally. googletest runs TearDown even after a fatal failure here, but
    // skips the test body.
    void SetUp() override {
        savedPath = env(L"PATH");
        savedFolder = currentFolder();
        host = dir.path("bin\\powershell.exe");
        CreateDirectoryW(toWide(dir.path("bin")).c_str(), nullptr);
        ASSERT_TRUE(CopyFileW(toWide(standInBuilt()).c_str(), toWide(host).c_str(), FALSE)) << standInBuilt();
        setPath(dir.path("bin"));
        SetEnvironmentVariableW(L"STANDIN_LOG", toWide(log()).c_str());
    }
    void TearDown() override {
        // The current folder is left first: Windows does not remove a folder that is some
        // process's current one, and dir is destroyed only after TearDown returns.
        SetCurrentDirectoryW(savedFolder.c_str());
        SetEnvironmentVariableW(L"PATH", savedPath.c_str());
        // A null value deletes the variable, so one test's output, exit status or delay cannot
        // leak into the next.
        for (const wchar_t* name :
             {L"STANDIN_LOG", L"STANDIN_STDOUT", L"STANDIN_STDERR", L"STANDIN_EXIT", L"STANDIN_SLEEP"})
            SetEnvironmentVariableW(name, nullptr);
    }

    // Changes this process's own PATH. Child processes inherit the STANDIN_ variables in the same
    // way, so settings have to be made before the host is started.
    static void setPath(const std::string& value) { SetEnvironmentVariableW(L"PATH", toWide(value).c_str()); }
    std::string log() const { return dir.path("standin.log"); }
    void prints(const std::string& bytes, int exitStatus = 0, size_t errorBytes = 0) {
        writeFile(dir.path("standin.out"), bytes);
        SetEnvironmentVariableW(L"STANDIN_STDOUT", toWide(dir.path("standin.out")).c_str());
        SetEnvironmentVariableW(L"STANDIN_EXIT", std::to_wstring(exitStatus).c_str());
        SetEnvironmentVariableW(L"STANDIN_STDERR", std::to_wstring(errorBytes).c_str());
    }
    // What the last run recorded: its own path, its arguments, then its stdin.
    std::vector<std::string> recorded() const {
        const fixtures::Bytes b = fixtures::readFile(log());
        // Starting with one field keeps front() and back() valid even for an empty log. Each zero
        // byte closes a field and opens the next, so seven terminated strings followed by nothing
        // give eight fields, the last being an empty stdin.
        std::vector<std::string> fields(1);
        for (uint8_t c : b) {
            if (c == 0)
                fields.emplace_back();
            else
                fields.back() += static_cast<char>(c);
        }
        return fields;
    }
    // Eight fields: the host's path, six arguments and an empty stdin. Comparing whole vectors
    // also catches an argument that was split in two or lost.
    std::vector<std::string> expectedRecord(const std::string& script) const {
        return {host, "-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command", script, ""};
    }

    TempDir dir;
    std::string host;
    std::wstring savedPath, savedFolder;
};

using ExecPowerShell = StandIn;

class IntakeWindow : public StandIn {
protected:
    // A fatal failure inside StandIn::SetUp returns only from that function, so the lines after it
    // still run. The host and PATH have to be in place before a command is sent to the window.
    void SetUp() override {
        StandIn::SetUp();
        dialogHost = DialogHost::PowerShell;
        hwnd = fixtures::openMainWindow();
        ASSERT_NE(hwnd, nullptr);
    }
    // Undoes SetUp in reverse. dialogHost is not part of the fixture and would otherwise keep its
    // value for later tests.
    void TearDown() override {
        dialogHost = DialogHost::Automatic;
        fixtures::closeMainWindow(hwnd);
        StandIn::TearDown();
    }
    // Acts as a click on the button with this id, then waits until the intake has finished; the
    // queue, rows and status are to be read only after that. The ASSERT leaves just this helper,
    // so a calling test continues after a failed wait.
    void command(int id) {
        send(hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        ASSERT_TRUE(fixtures::waitForIntake());
    }
    std::string status() const { return getText(mainStatus()); }
    std::vector<std::string> queued() const { return fixtures::queue().paths(); }

    HWND hwnd = nullptr;
};

}  // namespace

TEST_F(ExecPowerShell, ChildSeesExactlySixArgumentsAndAnEmptyStandardInput) {
    // Each script must survive the command line's quoting rules unchanged.
    const std::string scripts[] = {
        fileScript,
        R"(say "hi" and \"escaped\" and \\"doubled\\")",
        "ends in backslashes\\\\",
        "",
        "tab\there, two  spaces, new\nline",
        "\\\\server\\share\\",
        "$x='" + unicodeName + "'",
    };
    // The log is deleted before each run so that a host that never started cannot pass on the
    // previous record. For the empty script the record ends in two empty fields, the script and
    // stdin.
    for (const std::string& script : scripts) {
        DeleteFileW(toWide(log()).c_str());
        // A non-empty start value shows that the runner replaces the caller's string instead of
        // appending to it or leaving it alone when nothing is printed.
        std::string out = "stale";
        EXPECT_EQ(execPowerShell(script, out), ExecResult::Ok) << script;
        EXPECT_EQ(out, "");
        EXPECT_EQ(recorded(), expectedRecord(script)) << script;
    }
}

// Only the ends are trimmed: the blank line between the two names in the first case must survive.
// Any non-zero status means Failed, even when a usable path was printed, and -1 checks a status
// that is negative as an int.
TEST_F(ExecPowerShell, OutputIsTrimmedAtBothEndsAndTheExitStatusDecides) {
    const struct {
        std::string Printed;
        int Exit;
        ExecResult Result;
        std::string Out;
    } cases[] = {
        {" \t\r\nC:\\a b\\x.txt\r\n\r\n" + unicodeName + "  \r\n\r\n", 0, ExecResult::Ok,
         "C:\\a b\\x.txt\r\n\r\n" + unicodeName},
        {"\xE2\x80\x83wide space\xE2\x80\x83", 0, ExecResult::Ok, "wide space"},  // U+2003 counts as white space
        {"C:\\printed\\anyway.txt\r\n", 1, ExecResult::Failed, ""},
        {"", -1, ExecResult::Failed, ""},
    };
    for (const auto& c : cases) {
        prints(c.Printed, c.Exit);
        std::string out;
        EXPECT_EQ(execPowerShell("x", out), c.Result) << c.Printed;
        // The text left in out after a failure is not pinned down here; only the result is.
        if (c.Result == ExecResult::Ok) {
            EXPECT_EQ(out, c.Out);
        }
    }
}

// The host writes a little over 1 MiB to standard output and 4 MiB to standard error, far more
// than a pipe buffers. A runner that read one pipe to its end before touching the other, or waited
// for the exit before reading, would leave the host blocked on a full pipe and hang.
TEST_F(ExecPowerShell, FloodOnBothPipesIsDrainedWithoutDeadlock) {
    std::string paths;
    for (int i = 0; paths.size() < (1u << 20); ++i)
        paths += "C:\\Users\\someone\\Pictures\\IMG_" + std::to_string(i) + ".JPG\r\n";
    prints(paths, 0, 4u << 20);
    std::string out;
    ASSERT_EQ(execPowerShell("x", out), ExecResult::Ok);
    // Only the final \r\n is trimmed, hence two bytes fewer than were printed.
    ASSERT_EQ(out.size(), paths.size() - 2);
    // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of a megabyte
    // each.
    EXPECT_TRUE(out == platform::trimSpace(paths));
}

TEST_F(ExecPowerShell, HostComesFromAbsolutePathEntriesAndNeverFromTheCurrentFolder) {
    // A different file of the host's name, planted where the current folder is.
    const std::string planted = dir.path("cwd\\powershell.exe");
    CreateDirectoryW(toWide(dir.path("cwd")).c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(toWide(standInBuilt()).c_str(), toWide(planted).c_str(), FALSE));

    const struct {
        const char* Name;
        std::string Path;
        std::string Folder;
        ExecResult Result;
    } cases[] = {
        {"planted copy beside PATH's", dir.path("bin"), dir.path("cwd"), ExecResult::NotStarted},
        {"relative entries only", ".;cwd;.\\bin", dir.path(), ExecResult::NotStarted},
        {"dot first, planted copy", ".;" + dir.path("bin"), dir.path("cwd"), ExecResult::NotStarted},
        {"not on PATH", dir.path("nowhere") + ";" + dir.path(), dir.path(), ExecResult::NotStarted},
        {"current folder is PATH's own", dir.path("bin"), dir.path("bin"), ExecResult::Ok},
        {"quoted and empty entries", ";;\"" + dir.path("bin") + "\";", dir.path(), ExecResult::Ok},
    };
    for (const auto& c : cases) {
        DeleteFileW(toWide(log()).c_str());
        setPath(c.Path);
        ASSERT_TRUE(SetCurrentDirectoryW(toWide(c.Folder).c_str()));
        std::string out;
        EXPECT_EQ(execPowerShell("x", out), c.Result) << c.Name;
        if (c.Result == ExecResult::Ok) {
            // The first field is the path the host ran under, which tells the copy in bin from the
            // planted one.
            EXPECT_EQ(recorded().front(), host) << c.Name;
        } else {
            EXPECT_FALSE(exists(log())) << c.Name << ": a host ran";
        }
    }
}

TEST_F(IntakeWindow, WhileTheHostRunsTheWindowIsDisabledYetAnswersAndPaints) {
    prints("C:\\x.txt\r\n");
    SetEnvironmentVariableW(L"STANDIN_SLEEP", L"1500");
    // A probe from another thread, as the system's own checks for a hung window come.
    std::atomic<bool> answered{false}, disabled{false};
    // Probes at 500 ms and waits at most 700 ms, so it is over by about 1200 ms, while the host
    // sleeps for 1500 ms. The reply has to come from the window's own thread, which is inside
    // execPowerShell at that time and must go on handling messages.
    std::thread probe([&] {
        Sleep(500);
        disabled = IsWindowEnabled(hwnd) == FALSE;
        DWORD_PTR result = 0;
        answered = SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, 700, &result) != 0;
    });
    // A message posted meanwhile is dispatched during the wait, not after it.
    static bool dispatched = false;
    // The callback has to convert to a plain function pointer and so cannot capture, which is why
    // the flag is static; it is cleared here because a repeated run in the same process would find
    // it still set.
    dispatched = false;
    // With no window given, the timer belongs to this thread, and its callback runs only when some
    // loop on the thread dispatches the timer message.
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) { dispatched = true; });
    std::string out;
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(execPowerShell("x", out, hwnd), ExecResult::Ok);
    const bool dispatchedDuring = dispatched;
    KillTimer(nullptr, timer);
    // Joined before the first check on its results, since the thread writes to locals of this
    // function. No ASSERT may come between its start and this line: an early return would destroy
    // a joinable thread and end the process.
    probe.join();
    // The 100 ms below the host's sleep allow for the coarse tick count. The probe alone can
    // account for no more than about 1200 ms, so reaching 1400 still shows that the call waited
    // for the host.
    EXPECT_GE(GetTickCount64() - start, 1400u);
    EXPECT_EQ(out, "C:\\x.txt");
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(dispatchedDuring);
    EXPECT_TRUE(IsWindowEnabled(hwnd));
}

TEST_F(IntakeWindow, AddFilesPassesItsScriptAndQueuesEveryPrintedLineTrimmed) {
    for (const char* name : {"a.txt", "b.txt"}) writeFile(dir.path(name), "x");
    writeFile(dir.path(unicodeName), "x");
    // Seven lines are printed: two are blank and skipped, and B.TXT is b.txt in another case and
    // dropped as a duplicate, which leaves four entries in the order printed.
    prints("  " + dir.path("b.txt") + " \r\n\r\n   \r\n\t" + dir.path(unicodeName) + "\r\n" + dir.path("gone.txt") +
           "\r\n" + dir.path("a.txt") + "\r\n" + dir.path("B.TXT") + "\r\n");
    command(cmdAddFiles);

    EXPECT_EQ(recorded(), expectedRecord(fileScript));
    EXPECT_EQ(queued(), (std::vector<std::string>{dir.path("b.txt"), dir.path(unicodeName), dir.path("gone.txt"),
                                                  dir.path("a.txt")}));
    // A path that cannot be examined is queued but gets no row.
    EXPECT_EQ(rowPaths(), (std::vector<std::string>{dir.path("b.txt"), dir.path(unicodeName), dir.path("a.txt")}));
    EXPECT_EQ(cell(1, 0), unicodeName);
    // The count is that of the queue, 4, not of the 3 rows: gone.txt is included.
    EXPECT_EQ(status(), "Added 4 file(s). Click Analyze Metadata.");
}

TEST_F(IntakeWindow, StatusCountsTheWholeQueueAlsoWhenTheFileDialogIsCancelled) {
    for (const char* name : {"1.txt", "2.txt", "3.txt", "4.txt", "5.txt"}) writeFile(dir.path(name), "x");
    prints(dir.path("1.txt") + "\r\n" + dir.path("2.txt") + "\r\n");
    command(cmdAddFiles);
    EXPECT_EQ(status(), "Added 2 file(s). Click Analyze Metadata.");
    prints(dir.path("3.txt") + "\r\n" + dir.path("4.txt") + "\r\n" + dir.path("5.txt") + "\r\n");
    command(cmdAddFiles);
    // Five, not three: the second dialog's files are added to the two already queued.
    EXPECT_EQ(status(), "Added 5 file(s). Click Analyze Metadata.");
    EXPECT_EQ(rowCount(), 5);

    // Cancelled: nothing printed, exit 0. The table is rebuilt all the same.
    send(mainList(), LVM_DELETEALLITEMS, 0, 0);
    // With the rows deleted and the status overwritten, the five rows and the message checked
    // below can only come from the cancelled command itself.
    setText(mainStatus(), "before");
    prints("");
    command(cmdAddFiles);
    EXPECT_EQ(fixtures::queue().size(), 5u);
    EXPECT_EQ(rowCount(), 5);
    EXPECT_EQ(status(), "Added 5 file(s). Click Analyze Metadata.");
}

TEST_F(IntakeWindow, AddFolderPassesItsScriptAndWalksTheTrimmedPath) {
    const std::string tree = dir.path("My Data");
    for (const char* name : {"b.txt", "C.txt", "a\\x.txt"}) writeFile(tree + "\\" + name, "x");
    CreateDirectoryW(toWide(tree + "\\empty").c_str(), nullptr);
    // The blank line and the spaces around the path go, while the space inside "My Data" has to
    // stay.
    prints("\r\n  " + tree + " \r\n");
    command(cmdAddFolder);

    EXPECT_EQ(recorded(), expectedRecord(folderScript));
    // Entries are visited in byte order, where capitals precede small letters: C (0x43), a (0x61),
    // b (0x62). The empty folder adds nothing.
    const std::vector<std::string> walked{tree + "\\C.txt", tree + "\\a\\x.txt", tree + "\\b.txt"};
    EXPECT_EQ(queued(), walked);
    EXPECT_EQ(rowPaths(), walked);
    EXPECT_EQ(status(), "Added folder recursively: " + tree);
}

// The window's own choice shows the system's dialogs; only where they cannot
// be created does the PowerShell host stand in, with its fixed scripts.
TEST_F(IntakeWindow, WhereTheSystemDialogCannotBeCreatedTheHostStandsIn) {
    dialogHost = DialogHost::Automatic;
    pickFiles = [](HWND, std::vector<std::string>&) { return false; };
    pickFolder = [](HWND, std::string&) { return false; };
    writeFile(dir.path("one.txt"), "x");
    writeFile(dir.path("tree/a.txt"), "x");
    prints(dir.path("one.txt") + "\r\n");
    command(cmdAddFiles);
    EXPECT_EQ(recorded(), expectedRecord(fileScript));
    prints(dir.path("tree") + "\r\n");
    command(cmdAddFolder);
    EXPECT_EQ(recorded(), expectedRecord(folderScript));
    pickFiles = systemPickFiles;
    pickFolder = systemPickFolder;
    EXPECT_EQ(queued(), (std::vector<std::string>{dir.path("one.txt"), dir.path("tree") + "\\a.txt"}));

    // Where they can, the host is not started at all.
    static int shown = 0;
    shown = 0;
    pickFiles = [](HWND, std::vector<std::string>&) { return ++shown, true; };
    DeleteFileW(toWide(log()).c_str());
    command(cmdAddFiles);
    pickFiles = systemPickFiles;
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(GetFileAttributesW(toWide(log()).c_str()), INVALID_FILE_ATTRIBUTES) << "the host was started";
}

// In each failing case the printed path exists and would add new.txt if the output were used. A
// folder dialog whose output trims to nothing counts as cancelled and, unlike the cancelled file
// dialog above, does not even rebuild the table.
TEST_F(IntakeWindow, FailuresAndACancelledFolderDialogChangeNothing) {
    writeFile(dir.path("kept.txt"), "x");
    writeFile(dir.path("more/new.txt"), "x");
    const struct {
        const char* Name;
        int Command;
        std::string Printed;
        int Exit;
        bool HostOnPath;
    } cases[] = {
        {"files, exit 1", cmdAddFiles, dir.path("more/new.txt"), 1, true},
        {"folder, exit 2", cmdAddFolder, dir.path("more"), 2, true},
        {"folder cancelled", cmdAddFolder, " \r\n\r\n ", 0, true},
        {"files, no host", cmdAddFiles, dir.path("more/new.txt"), 0, false},
        {"folder, no host", cmdAddFolder, dir.path("more"), 0, false},
    };
    for (const auto& c : cases) {
        // Every case starts from the same queue of one file, so a change made by one case cannot
        // hide in the next.
        fixtures::queue().clear();
        addOne(fixtures::queue(), dir.path("kept.txt"));
        // No row and a status of our own: any rebuild or status text would show.
        send(mainList(), LVM_DELETEALLITEMS, 0, 0);
        setText(mainStatus(), "before");
        // The output is set up even when PATH leads nowhere, so a host found in some other way
        // would show in the queue.
        setPath(c.HostOnPath ? dir.path("bin") : dir.path("nowhere"));
        prints(c.Printed, c.Exit);
        command(c.Command);
        EXPECT_EQ(queued(), std::vector<std::string>{dir.path("kept.txt")}) << c.Name;
        EXPECT_EQ(rowCount(), 0) << c.Name;
        EXPECT_EQ(status(), "before") << c.Name;
    }
}

TEST_F(IntakeWindow, AddFolderQueuesTheRestAroundADanglingLink) {
    const std::string tree = dir.path("tree");
    writeFile(tree + "\\a.txt", "x");
    writeFile(tree + "\\z\\y.txt", "x");
    const std::string link = tree + "\\m-link";
    if (!CreateSymbolicLinkW(toWide(link).c_str(), toWide(dir.path("missing")).c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        GTEST_SKIP() << "symbolic links cannot be made here";
    }
    WIN32_FIND_DATAW fd;
    // FindFirstFileW reports the link itself and does not follow it, so it succeeds although the
    // target is missing. It fails only if no link was created.
    const HANDLE find = FindFirstFileW(toWide(link).c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) GTEST_SKIP() << "the system reported a link it did not make";
    FindClose(find);

    prints(tree);
    command(cmdAddFolder);
    // The link is an entry of its own (queued, never followed); the walk goes on past it.
    EXPECT_EQ(queued(), (std::vector<std::string>{tree + "\\a.txt", link, tree + "\\z\\y.txt"}));
    // The link has no row because its target cannot be examined, just like a missing file.
    EXPECT_EQ(rowPaths(), (std::vector<std::string>{tree + "\\a.txt", tree + "\\z\\y.txt"}));
}

TEST_F(IntakeWindow, DropQueuesNamesInShellOrderAndWalksEachFolderInByteOrder) {
    writeFile(dir.path("one.txt"), "x");
    writeFile(dir.path(unicodeName), "x");
    const std::string tree = dir.path("tree");
    for (const char* name : {"b.txt", "C.txt", "a\\x.txt"}) writeFile(tree + "\\" + name, "x");
    CreateDirectoryW(toWide(tree + "\\empty").c_str(), nullptr);
    addOne(fixtures::queue(), dir.path("queued.txt"));  // already queued before the drop, and missing

    // Three of the seven names are duplicates by case: ONE.TXT of one.txt, B.TXT of the b.txt that
    // the walk of tree has already queued, and QUEUED.txt of the entry made before the drop.
    const std::vector<std::string> dropped{
        dir.path(unicodeName),  tree, dir.path("gone.txt"), dir.path("one.txt"), dir.path("ONE.TXT"), tree + "\\B.TXT",
        dir.path("QUEUED.txt"),
    };
    send(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(dropOf(dropped)), 0);
    ASSERT_TRUE(fixtures::waitForIntake());

    EXPECT_EQ(queued(), (std::vector<std::string>{dir.path("queued.txt"), dir.path(unicodeName), tree + "\\C.txt",
                                                  tree + "\\a\\x.txt", tree + "\\b.txt", dir.path("gone.txt"),
                                                  dir.path("one.txt")}));
    EXPECT_EQ(rowPaths(), (std::vector<std::string>{dir.path(unicodeName), tree + "\\C.txt", tree + "\\a\\x.txt",
                                                    tree + "\\b.txt", dir.path("one.txt")}));
    // Seven entries: queued.txt, the Unicode name, three files from tree, gone.txt and one.txt.
    // The two missing files have no row, which leaves five rows.
    EXPECT_EQ(status(), "7 file(s) queued.");
}
