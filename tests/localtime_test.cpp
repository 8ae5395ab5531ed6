/*
 * Checks that toLocalTime refuses times whose year does not fit four digits, yet converts times
 * past the 32-bit range. Outside Windows, two such far times are also set on a real file, to see
 * that its analysis succeeds with an empty date.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/localtime.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "analysis/analyze.h"
#include "support/fixtures.h"
#endif

TEST(LocalTime, TimesBeyondTheFourDigitYearHaveNoLocalTime) {
    // 253402300800 is the first second of the year 10000 in UTC. Zones west of it are then still
    // in 9999, so a day is added to be outside in any zone.
    const platform::UnixTime outside[] = {
        std::numeric_limits<int64_t>::max(),
        std::numeric_limits<int64_t>::min(),
        67768036191676799,     // the last second whose year still fits an int (2147485547)
        -67768040609740800,    // the first one (-2147481748)
        253402300800 + 86400,  // 10000-01-02 UTC: one day past the display
    };
    for (platform::UnixTime t : outside) {
        platform::LocalTime lt;
        EXPECT_FALSE(platform::toLocalTime(t, lt)) << t << " gave year " << lt.Year;
    }
    platform::LocalTime lt;
    // 2^31 is one past the largest signed 32-bit value and falls in January 19, 2038, far enough
    // from New Year for any zone to give the same year.
    ASSERT_TRUE(platform::toLocalTime(int64_t{1} << 31, lt));  // 2038: 64-bit time goes on
    EXPECT_EQ(lt.Year, 2038);
}

#ifndef _WIN32
TEST(LocalTime, AFileDatedFarOutHasAnEmptyModified) {
    // tmpfs keeps 64-bit seconds; other file systems clamp them.
    const bool shm = access("/dev/shm", W_OK) == 0;
    fixtures::TempDir fallback;
    // The process id keeps parallel runs apart in the shared directory.
    const std::string path = shm ? "/dev/shm/quorvath-far-" + std::to_string(getpid()) : fallback.path("far.txt");
    for (const int64_t t : {int64_t{67768036191676799}, int64_t{-67768040609740800}}) {
        fixtures::writeFile(path, std::string("x"));
        const struct timespec times[2] = {{static_cast<time_t>(t), 0}, {static_cast<time_t>(t), 0}};
        struct stat st {};
        // The time is read back because a file system may clamp it without an error. GTEST_SKIP
        // leaves the function, so the file is removed first.
        if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0 || stat(path.c_str(), &st) != 0 || st.st_mtime != t) {
            unlink(path.c_str());
            GTEST_SKIP() << "this file system does not keep such a time";
        }
        const Meta m = analyzeFile(path);
        EXPECT_EQ(m.Status, "OK") << t;
        EXPECT_EQ(m.Modified, "") << t;
        EXPECT_EQ(m.Size, "1 B");
    }
    // A file in /dev/shm lies outside the TempDir and has to be removed by hand.
    unlink(path.c_str());
}
#endif
