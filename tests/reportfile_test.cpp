#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "platform/path.h"
#include "reports/reportfile.h"
#include "support/fixtures.h"

namespace {

void setProfile(const char* value) {
#ifdef _WIN32
    _putenv_s("USERPROFILE", value ? value : "");
#else
    if (value) setenv("USERPROFILE", value, 1); else unsetenv("USERPROFILE");
#endif
}

struct ReportFileTest : ::testing::Test {
    void SetUp() override {
        const char* p = std::getenv("USERPROFILE");
        had_ = p != nullptr;
        if (p) saved_ = p;
    }
    void TearDown() override {
        setProfile(had_ ? saved_.c_str() : nullptr);
        reportWriter = saved_writer_;
    }
    std::vector<Meta> records() const {
        Meta m;
        m.Name = "a.txt", m.Path = "/d/a.txt", m.Status = "OK";
        return {m};
    }
    bool had_ = false;
    std::string saved_;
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
        EXPECT_TRUE(std::regex_match(name, std::regex(std::string("Quorvath_Metadata_Report_\\d{8}_\\d{6}\\.") + ext)))
            << name;
        EXPECT_EQ(r.Path, profile.path("Desktop/" + name));
        EXPECT_EQ(r.Status, std::string(kind == ReportKind::Text ? "TXT" : "CSV") + " report saved to Desktop: " + name);
        EXPECT_FALSE(fixtures::readFile(r.Path).empty());
    }
}

TEST_F(ReportFileTest, EmptyProfileMeansTheCurrentFolderUnderTheNameAlone) {
    fixtures::TempDir cwd;
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(fixtures::fsPath(cwd.path()));
    setProfile("");
    const ReportOutcome r = saveReport(ReportKind::Text, records());
    std::filesystem::current_path(old);
    ASSERT_TRUE(r.Written);
    EXPECT_EQ(r.Path, platform::lastElement(r.Path));
    EXPECT_TRUE(std::filesystem::exists(fixtures::fsPath(cwd.path(r.Path))));
    EXPECT_EQ(r.Status, "TXT report saved to Desktop: " + r.Path);
}

TEST_F(ReportFileTest, AFailedWriteLeavesNoFileAndSaysSo) {
    fixtures::TempDir profile;
    std::filesystem::create_directories(fixtures::fsPath(profile.path("Desktop")));
    setProfile(profile.path().c_str());
    reportWriter = [](ReportKind, const std::vector<Meta>&, Sink& out) {
        out.write("partial", 7);
        return false;
    };
    const ReportOutcome r = saveReport(ReportKind::Csv, records());
    EXPECT_FALSE(r.Written);
    EXPECT_TRUE(r.Status.starts_with("Could not write report Quorvath_Metadata_Report_")) << r.Status;
    EXPECT_TRUE(std::filesystem::is_empty(fixtures::fsPath(profile.path("Desktop"))));
}

#ifndef _WIN32
TEST_F(ReportFileTest, MissingDesktopIsReportedNotSilent) {
    fixtures::TempDir profile;
    setProfile(profile.path().c_str());
    const ReportOutcome r = saveReport(ReportKind::Text, records());
    EXPECT_FALSE(r.Written);
    EXPECT_TRUE(r.Status.starts_with("Could not create report " + profile.path("Desktop/"))) << r.Status;
}
#endif
