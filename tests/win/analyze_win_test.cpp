/*
 * Checks on Windows how file analysis and the input and output file wrappers treat locked, shared,
 * hidden and non-ordinary files, and how a modification time becomes local text. Each test builds
 * its files in its own TempDir, brings them into the wanted state through direct Win32 calls, and
 * compares what analyzeFile or the wrapper then reports. The scopes of the Handle objects matter:
 * a lock or an attribute handle must be closed before the following call needs the file. Expected
 * local times come from civil and daylightIn, so that they do not depend on the conversion under
 * test.
 */
#include <windows.h>
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>

#include "analysis/analyze.h"
#include "analysis/mime.h"
#include "platform/file.h"
#include "platform/fileattr.h"
#include "platform/widepath_win.h"
#include "support/fixtures.h"

using fixtures::TempDir;
using fixtures::writeFile;
using platform::toWide;

namespace {

// Closes a handle on every way out of a test.
struct Handle {
    HANDLE H;
    explicit Handle(HANDLE h) : H(h) {}
    ~Handle() {
        if (H != INVALID_HANDLE_VALUE) CloseHandle(H);
    }
    bool valid() const { return H != INVALID_HANDLE_VALUE; }
};

// A share of 0 shuts out every other open for reading, writing or deleting until the handle
// closes. A failed open yields INVALID_HANDLE_VALUE, which Handle accepts and does not close.
HANDLE openShared(const std::string& path, DWORD access, DWORD share) {
    return CreateFileW(toWide(path).c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
}

// "YYYY-MM-DD hh:mm:ss" of seconds since 1970 on the proleptic Gregorian
// calendar (days-to-civil after Howard Hinnant), independent of the system.
std::string civil(int64_t t) {
    int64_t days = t / 86400, secs = t % 86400;
    // Division truncates toward zero, so a time before 1970 leaves a negative remainder: -1 gives
    // day 0 and second -1, which becomes day -1 and second 86399, or 23:59:59.
    if (secs < 0) secs += 86400, --days;
    // Days are counted from 0000-03-01, so that the leap day falls at the end of a year. For
    // 1705320000, days is 19737 and z is 739205.
    const int64_t z = days + 719468;
    // An era is 400 years or 146097 days. The subtraction makes the division round down for a
    // negative z as well.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0. For z 739205, doe is 8720, yoe 23 and doy 320, so mp is 10, d
    // is 15, m is 1, and the year steps on to 2024.
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = yoe + era * 400 + (m <= 2);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04" PRId64 "-%02" PRId64 "-%02" PRId64 " %02" PRId64 ":%02" PRId64 ":%02" PRId64,
                  y, m, d, secs / 3600, secs / 60 % 60, secs % 60);
    return buf;
}

// Whether the zone's daylight-saving period covers the whole of a month;
// only months far from any switch (January, July, December) are asked.
bool daylightIn(const TIME_ZONE_INFORMATION& tz, int month) {
    const int start = tz.DaylightDate.wMonth, end = tz.StandardDate.wMonth;
    if (start == 0) return false;
    // In the north the period lies within one year, as from 3 to 10. In the south it wraps around
    // the new year: from 10 to 4, January and December are in and July is out.
    return start < end ? month > start && month < end : month > start || month < end;
}

}  // namespace

TEST(WinAnalyzeFile, FileLockedAgainstReadingIsAnErrorWithItsFactsFilled) {
    TempDir d;
    const std::string p = d.path("locked.jpg");
    writeFile(p, "\xFF\xD8\xFF\xE0");
    {
        Handle lock(openShared(p, GENERIC_READ, 0));
        ASSERT_TRUE(lock.valid());
        const Meta m = analyzeFile(p);
        EXPECT_EQ(m.Status, "Error");
        EXPECT_EQ(m.Name, "locked.jpg");
        EXPECT_EQ(m.Size, "4 B");
        EXPECT_EQ(m.Modified.size(), 19u);
        EXPECT_EQ(m.Type, "JPEG image");
        EXPECT_FALSE(m.MIME.empty());
        EXPECT_EQ(m.MIME, mimeLookup(".jpg"));
        // No byte could be read, so nothing drawn from the contents may appear.
        EXPECT_TRUE(m.Info.empty());
    }
    EXPECT_EQ(analyzeFile(p).Status, "OK");  // the lock, nothing else, made the error
}

TEST(WinAnalyzeFile, ModifiedIsLocalTimeWithTheDaylightRuleOfThatDate) {
    TIME_ZONE_INFORMATION tz{};
    ASSERT_NE(GetTimeZoneInformation(&tz), TIME_ZONE_ID_INVALID);
    if (tz.DaylightDate.wMonth == 0)
        std::printf("note: the zone has no daylight saving; run with TZ=Europe/Berlin under Wine to cover it\n");

    TempDir d;
    const std::string p = d.path("t.bin");
    writeFile(p, "x");
    const struct {
        int64_t Utc;        // seconds since 1970
        int64_t LessTicks;  // 100 ns ticks before that second
        int Month;
        const char* What;
    } cases[] = {
        {-172238400, 0, 7, "1964-07-17 12:00:00 UTC, before 1970, summer"},
        {-156513600, 0, 1, "1965-01-15 12:00:00 UTC, before 1970, winter"},
        {1705320000, 0, 1, "2024-01-15 12:00:00 UTC, winter"},
        {1721044800, 0, 7, "2024-07-15 12:00:00 UTC, summer"},
        {0, 5'000'000, 12, "1969-12-31 23:59:59.5 UTC stays in its second"},
    };
    for (const auto& c : cases) {
        // FILETIME counts 100 ns ticks from 1601, and the constant is the distance from there to
        // 1970. The sum stays positive for every case, so the cast loses nothing.
        const uint64_t ticks = static_cast<uint64_t>(c.Utc * 10'000'000 + 116'444'736'000'000'000 - c.LessTicks);
        const FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
        {
            Handle h(openShared(p, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE));
            ASSERT_TRUE(h.valid());
            ASSERT_TRUE(SetFileTime(h.H, nullptr, nullptr, &ft));
        }
        // Half a second before 1970 belongs to second -1. Rounding toward zero would give 0 and
        // show the wrong day.
        const int64_t second = c.Utc - (c.LessTicks > 0 ? 1 : 0);
        platform::FileAttr attr;
        ASSERT_TRUE(platform::fileAttr(p, true, attr));
        EXPECT_EQ(attr.Modified, second) << c.What;

        // The bias is what is added to local time to get UTC, hence the subtraction below. With
        // -60 and a daylight bias of -60 it is -120, and 12:00 UTC reads 14:00.
        const long biasMinutes = tz.Bias + (daylightIn(tz, c.Month) ? tz.DaylightBias : tz.StandardBias);
        EXPECT_EQ(analyzeFile(p).Modified, civil(second - 60 * int64_t{biasMinutes})) << c.What;
    }
}

TEST(WinInputFile, OthersMayReadWriteAndDeleteWhileItIsOpen) {
    TempDir d;
    const std::string p = d.path("shared.docx");
    writeFile(p, "PK\x03\x04");
    platform::InputFile f;
    ASSERT_TRUE(f.open(p));
    EXPECT_EQ(f.size(), 4u);
    {
        // The Office extractor opens the file again as an archive meanwhile.
        Handle other(
            openShared(p, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
        EXPECT_TRUE(other.valid());
    }
    EXPECT_TRUE(DeleteFileW(toWide(p).c_str()));
}

TEST(WinInputFile, OnlyOrdinaryFilesOpen) {
    TempDir d;
    writeFile(d.path("dir/x"), "x");
    // The process id keeps test programs running at the same time from sharing a pipe name.
    const std::wstring pipeName = L"\\\\.\\pipe\\quorvath-test-" + std::to_wstring(GetCurrentProcessId());
    Handle server(
        CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 512, 512, 0, nullptr));
    ASSERT_TRUE(server.valid());
    // A pipe would block the reader until its writer speaks; a device never ends.
    for (const std::string& p : {d.path("dir"), std::string("NUL"), platform::fromWide(pipeName)}) {
        platform::InputFile f;
        EXPECT_FALSE(f.open(p)) << p;
        EXPECT_FALSE(f.isOpen()) << p;
    }
}

TEST(WinOutputFile, EmptiesAndRewritesAHiddenFile) {
    // CREATE_ALWAYS refuses a hidden file unless asked to keep it hidden.
    TempDir d;
    const std::string hidden = d.path("hidden.txt");
    writeFile(hidden, "old content");
    ASSERT_TRUE(SetFileAttributesW(toWide(hidden).c_str(), FILE_ATTRIBUTE_HIDDEN));
    platform::OutputFile out;
    ASSERT_TRUE(out.create(hidden));
    EXPECT_TRUE(out.write("new", 3));
    EXPECT_TRUE(out.close());
    // The new text is shorter than the 11 bytes before it, so a file not emptied first would show
    // a leftover tail.
    EXPECT_EQ(fixtures::readFile(hidden), fixtures::bytesOf("new"));
}
