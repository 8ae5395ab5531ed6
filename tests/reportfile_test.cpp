/*
 * Checks that a metadata report reaches the disk complete, that a failed one leaves the old state
 * behind, and that saving never takes over a name in use. saveReport finds its folder through the
 * USERPROFILE variable, writeReportFile is given a target path, and platform::ReportOutput is
 * driven directly to set two writers against each other. The variable and the reportWriter hook
 * are shared by the whole process, so the fixture records both before a test and puts them back
 * afterwards. Tests replace reportWriter with one that fails midway to reach the error paths.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "platform/localtime.h"
#include "platform/path.h"
#include "platform/reportoutput.h"
#include "reports/reportfile.h"
#include "support/fixtures.h"

namespace {

// Null and "" differ on POSIX: null removes the variable, "" leaves it set but empty. On Windows
// _putenv_s with "" removes it, so both end the same way there.
void setProfile(const char* value) {
#ifdef _WIN32
    _putenv_s("USERPROFILE", value ? value : "");
#else
    if (value)
        setenv("USERPROFILE", value, 1);
    else
        unsetenv("USERPROFILE");
#endif
}

struct ReportFileTest : ::testing::Test {
    void SetUp() override {
        const char* p = std::getenv("USERPROFILE");
        had_ = p != nullptr;
        // Copied, because the pointer from getenv need not stay valid once the test changes the
        // environment.
        if (p) saved_ = p;
    }
    void TearDown() override {
        // had_ tells a variable that was unset from one that was set to "", which saved_ alone
        // could not.
        setProfile(had_ ? saved_.c_str() : nullptr);
        reportWriter = saved_writer_;
    }
    // Only three fields are filled; the others show up as empty values in a text report, as the
    // hard link test spells out.
    std::vector<Meta> records() const {
        Meta m;
        m.Name = "a.txt", m.Path = "/d/a.txt", m.Status = "OK";
        return {m};
    }
    bool had_ = false;
    std::string saved_;
    // Initialised when the fixture is built, which gtest does anew for each test, so it holds the
    // hook from before the test body replaces it.
    ReportWriter saved_writer_ = reportWriter;
};

}  // namespace

TEST_F(ReportFileTest, LandsOnTheProfileDesktopWithAStampedName) {
    fixtures::TempDir profile;
    std::filesystem::create_directories(fixtures::fsPath(profile.path("Desktop")));
    setProfile(profile.path().c_str());
    for (ReportKind kind : {ReportKind::Text, ReportKind::Csv}) {
        const ReportOutcome r = saveReport(kind, records());
        ASSERT_TRUE(r.Written) << r.Status;
        const std::string name = platform::lastElement(r.Path);
        const char* ext = kind == ReportKind::Text ? "txt" : "csv";
        // regex_match has to cover the whole name, so a stamp such as 20240131_235959 passes,
        // while a " (2)" before the extension would fail.
        EXPECT_TRUE(std::regex_match(name, std::regex(std::string("Quorvath_Metadata_Report_\\d{8}_\\d{6}\\.") + ext)))
            << name;
        EXPECT_EQ(r.Path, profile.path("Desktop/" + name));
        EXPECT_EQ(r.Status,
                  std::string(kind == ReportKind::Text ? "TXT" : "CSV") + " report saved to Desktop: " + name);
        EXPECT_FALSE(fixtures::readFile(r.Path).empty());
    }
}

TEST_F(ReportFileTest, EmptyProfileMeansTheCurrentFolderUnderTheNameAlone) {
    fixtures::TempDir cwd;
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(fixtures::fsPath(cwd.path()));
    setProfile("");
    const ReportOutcome r = saveReport(ReportKind::Text, records());
    // The current folder belongs to the process, so it is put back before the ASSERT below, which
    // returns from the test when it fails.
    std::filesystem::current_path(old);
    ASSERT_TRUE(r.Written);
    // A path equal to its own last element has no folder part, not even "./".
    EXPECT_EQ(r.Path, platform::lastElement(r.Path));
    EXPECT_TRUE(std::filesystem::exists(fixtures::fsPath(cwd.path(r.Path))));
    EXPECT_EQ(r.Status, "TXT report saved to Desktop: " + r.Path);
}

TEST_F(ReportFileTest, AFailedWriteLeavesNoFileAndSaysSo) {
    fixtures::TempDir profile;
    std::filesystem::create_directories(fixtures::fsPath(profile.path("Desktop")));
    setProfile(profile.path().c_str());
    // Seven bytes go out before the false, so there is partial output to clean up rather than just
    // an unopened report.
    reportWriter = [](ReportKind, const std::vector<Meta>&, Sink& out) {
        out.write("partial", 7);
        return false;
    };
    const ReportOutcome r = saveReport(ReportKind::Csv, records());
    EXPECT_FALSE(r.Written);
    EXPECT_TRUE(r.Status.starts_with("Could not write report Quorvath_Metadata_Report_")) << r.Status;
    // An empty folder rules out a leftover temporary as well as a partial report.
    EXPECT_TRUE(std::filesystem::is_empty(fixtures::fsPath(profile.path("Desktop"))));
}

namespace {

// Directory iteration has no defined order, hence the sort. Names starting with a dot are listed
// too and sort before letters, which lets callers compare the whole list and notice temporaries.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(fixtures::fsPath(folder)))
        names.push_back(fixtures::utf8Of(e.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

bool failAfterAPart(ReportKind, const std::vector<Meta>&, Sink& out) {
    out.write("partial", 7);
    return false;
}

}  // namespace

TEST_F(ReportFileTest, AReportReplacesAnOldFileWholeOrNotAtAll) {
    fixtures::TempDir dir;
    const std::string target = dir.path("r.txt");
    const std::string old(100000, 'o');
    fixtures::writeFile(target, old);
    std::string reason;
    reportWriter = failAfterAPart;
    EXPECT_EQ(writeReportFile(target, ReportKind::Text, records(), reason), WriteResult::NotWritten);
    // The old text is 100000 bytes long, so truncating the target or overwriting its first seven
    // bytes would both show here.
    EXPECT_EQ(fixtures::readFile(target), fixtures::bytesOf(old));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"r.txt"});  // no temporary left

    // Restored by hand because the same target must now go through a successful write; TearDown
    // runs only after the test ends.
    reportWriter = saved_writer_;
    EXPECT_EQ(writeReportFile(target, ReportKind::Text, records(), reason), WriteResult::Written);
    const auto text = fixtures::readFile(target);
    EXPECT_TRUE(std::string(text.begin(), text.end()).starts_with("FILE: a.txt\n"));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"r.txt"});
}

TEST_F(ReportFileTest, NamesInUseAreNeverReplaced) {
    fixtures::TempDir profile;
    std::filesystem::create_directories(fixtures::fsPath(profile.path("Desktop")));
    setProfile(profile.path().c_str());
    // Whatever second the saves fall in, its stamped name is already taken.
    const platform::UnixTime now = platform::now();
    std::vector<std::string> taken;
    for (platform::UnixTime t = now; t <= now + 2; ++t) {
        taken.push_back(reportFileName(ReportKind::Text, t));
        fixtures::writeFile(profile.path("Desktop/" + taken.back()), std::string("keep"));
    }
    const ReportOutcome first = saveReport(ReportKind::Text, records());
    const ReportOutcome second = saveReport(ReportKind::Text, records());
    ASSERT_TRUE(first.Written && second.Written) << first.Status << second.Status;
    // Only a difference is asked for: the second save may get the next number, or a fresh " (2)"
    // if the clock has moved on a second.
    EXPECT_NE(first.Path, second.Path);
    EXPECT_TRUE(std::regex_match(platform::lastElement(first.Path),
                                 std::regex(R"(Quorvath_Metadata_Report_\d{8}_\d{6} \(2\)\.txt)")))
        << first.Path;
    EXPECT_TRUE(first.Status.ends_with(platform::lastElement(first.Path))) << first.Status;
    for (const std::string& name : taken)
        EXPECT_EQ(fixtures::readFile(profile.path("Desktop/" + name)), fixtures::bytesOf("keep")) << name;
    // Three placeholder files, for now, now + 1 and now + 2, plus the two reports make five.
    EXPECT_EQ(namesIn(profile.path("Desktop")).size(), taken.size() + 2);
}

TEST_F(ReportFileTest, TwoSavesInOneSecondGiveTwoFiles) {
    fixtures::TempDir profile;
    std::filesystem::create_directories(fixtures::fsPath(profile.path("Desktop")));
    setProfile(profile.path().c_str());
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        const ReportOutcome r = saveReport(ReportKind::Csv, records());
        ASSERT_TRUE(r.Written) << r.Status;
        paths.push_back(r.Path);
    }
    // The count holds even if the clock ticks between saves, since the stamps then differ by
    // themselves.
    EXPECT_EQ(namesIn(profile.path("Desktop")).size(), 3u);
    for (const std::string& p : paths) EXPECT_FALSE(fixtures::readFile(p).empty()) << p;
}

TEST_F(ReportFileTest, TwoWritersOfOneTargetNeverShareATemporary) {
    fixtures::TempDir dir;
    const std::string target = dir.path("r.txt");
    fixtures::writeFile(target, std::string("old"));
    // Each output goes through open, then write, then either commit or discard, and can be opened
    // again afterwards.
    platform::ReportOutput first, second;
    ASSERT_TRUE(first.open(target));
    ASSERT_TRUE(second.open(target));  // the first one's temporary is locked, so not stale
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{".r.txt.1.tmp", ".r.txt.2.tmp", "r.txt"}));
    ASSERT_TRUE(first.write("first", 5));
    ASSERT_TRUE(second.write("second", 6));
    // Committing the first must not disturb the second's temporary, which is still open. The
    // target then holds whatever was committed last.
    ASSERT_TRUE(first.commit());
    EXPECT_EQ(fixtures::readFile(target), fixtures::bytesOf("first"));
    ASSERT_TRUE(second.commit());
    EXPECT_EQ(fixtures::readFile(target), fixtures::bytesOf("second"));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"r.txt"});

    // Given up, a temporary goes and the target stays.
    ASSERT_TRUE(first.open(target));
    ASSERT_TRUE(first.write("third", 5));
    first.discard();
    EXPECT_EQ(fixtures::readFile(target), fixtures::bytesOf("second"));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"r.txt"});
}

#ifndef _WIN32
TEST_F(ReportFileTest, ALinkStaysALinkAndTheFileItNamesIsReplaced) {
    fixtures::TempDir dir;
    fixtures::writeFile(dir.path("real/r.txt"), std::string("old"));
    // 0640 is an unusual mode for a new file, so finding it afterwards shows that the replacement
    // took over the old file's permissions.
    std::filesystem::permissions(fixtures::fsPath(dir.path("real/r.txt")), std::filesystem::perms(0640));
    // A relative link is resolved from the folder holding the link, not from the current folder.
    std::filesystem::create_symlink("real/r.txt", fixtures::fsPath(dir.path("link.txt")));
    std::string reason;
    ASSERT_EQ(writeReportFile(dir.path("link.txt"), ReportKind::Text, records(), reason), WriteResult::Written)
        << reason;
    EXPECT_TRUE(std::filesystem::is_symlink(fixtures::fsPath(dir.path("link.txt"))));
    const auto text = fixtures::readFile(dir.path("real/r.txt"));
    EXPECT_TRUE(std::string(text.begin(), text.end()).starts_with("FILE: a.txt\n"));
    EXPECT_EQ(std::filesystem::status(fixtures::fsPath(dir.path("real/r.txt"))).permissions(),
              std::filesystem::perms(0640));
    // Looks in the folder of the real file, so a temporary left beside it would be seen.
    EXPECT_EQ(namesIn(dir.path("real")), std::vector<std::string>{"r.txt"});

    // A failure through the link leaves its file and removes the temporary.
    reportWriter = failAfterAPart;
    EXPECT_EQ(writeReportFile(dir.path("link.txt"), ReportKind::Text, records(), reason), WriteResult::NotWritten);
    EXPECT_EQ(fixtures::readFile(dir.path("real/r.txt")), text);
    EXPECT_EQ(namesIn(dir.path("real")), std::vector<std::string>{"r.txt"});
}

// Renaming a temporary over a device would turn it into a regular file; the is_character_file
// checks would catch that. On Linux /dev/full fails writes as if the disk were full, which gives a
// failing case.
TEST_F(ReportFileTest, DevicesAreWrittenDirectlyNeverReplaced) {
    std::string reason;
    EXPECT_EQ(writeReportFile("/dev/null", ReportKind::Csv, records(), reason), WriteResult::Written) << reason;
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    if (!std::filesystem::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(writeReportFile("/dev/full", ReportKind::Csv, records(), reason), WriteResult::NotWritten);
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

// Renaming a new file over r.txt would separate the two names and leave the old bytes under
// "other". Reading the report through "other" and still counting two links shows that the same
// file was rewritten.
TEST_F(ReportFileTest, AHardLinkedReportIsWrittenInPlace) {
    fixtures::TempDir dir;
    fixtures::writeFile(dir.path("r.txt"), std::string(50000, 'o'));
    std::filesystem::create_hard_link(fixtures::fsPath(dir.path("r.txt")), fixtures::fsPath(dir.path("other")));
    std::string reason;
    ASSERT_EQ(writeReportFile(dir.path("r.txt"), ReportKind::Text, records(), reason), WriteResult::Written) << reason;
    EXPECT_EQ(std::filesystem::hard_link_count(fixtures::fsPath(dir.path("other"))), 2u);
    const auto text = fixtures::readFile(dir.path("other"));
    // The old content was 50000 bytes, so this exact match also shows that it was cut to the new
    // length.
    EXPECT_EQ(std::string(text.begin(), text.end()),
              "FILE: a.txt\nPATH: /d/a.txt\nTYPE: \nMIME: \nSIZE: \n"
              "MODIFIED: \nSTATUS: OK\n" +
                  std::string(40, '-') + "\n");
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"other", "r.txt"}));
}

// The Desktop folder is not created on demand. This status says "create" and gives the full path,
// whereas a writer that fails later gives "write" and the name alone.
TEST_F(ReportFileTest, MissingDesktopIsReportedNotSilent) {
    fixtures::TempDir profile;
    setProfile(profile.path().c_str());
    const ReportOutcome r = saveReport(ReportKind::Text, records());
    EXPECT_FALSE(r.Written);
    EXPECT_TRUE(r.Status.starts_with("Could not create report " + profile.path("Desktop/"))) << r.Status;
}
#endif
