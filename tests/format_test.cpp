/*
 * Pins down the exact text of the formatting helpers: byte sizes, type names made from extensions,
 * and the one-line metadata summaries. The size and type tests run tables of cases and print the
 * failing input. The summary tests pass small key maps and check which keys appear, in what order,
 * and what stands in when none do.
 */
#include <gtest/gtest.h>

#include "analysis/format.h"

TEST(FmtBytes, RoundsTiesToEvenWithBinaryUnits) {
    const struct {
        // 1152 / 1024 is 1.125, a tie that goes to the even digit and gives 1.12. The unit is
        // chosen before rounding, so 1048575 stays at 1024.00 KB instead of becoming 1.00 MB.
        int64_t N;
        const char* Text;
    } cases[] = {
        {0, "0 B"},           {1023, "1023 B"},        {1024, "1.00 KB"},
        {1152, "1.12 KB"},    {1536, "1.50 KB"},       {1048575, "1024.00 KB"},
        {1048576, "1.00 MB"}, {1073741824, "1.00 GB"}, {INT64_MAX, "8.00 EB"},
        {-5, "-5 B"},
    };
    for (const auto& c : cases) EXPECT_EQ(fmtBytes(c.N), c.Text) << c.N;
}

TEST(TypeName, TableThenUpperCasedExtension) {
    const struct {
        // Only the leading dot is dropped, so ".tar.gz" keeps its inner one. Upper-casing must
        // handle UTF-8 letters as well as ASCII.
        const char* Ext;
        const char* Name;
    } cases[] = {
        {".JPG", "JPEG image"}, {".Tiff", "TIFF image"},    {".pptx", "PowerPoint presentation"},
        {".x", "X file"},       {".TXT", "TXT file"},       {"", " file"},
        {".", " file"},         {".tar.gz", "TAR.GZ file"}, {".\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89 file"},
    };
    for (const auto& c : cases) EXPECT_EQ(typeName(c.Ext), c.Name) << c.Ext;
}

TEST(SummaryMeta, FixedKeyOrderAndSkipsEmptyValues) {
    EXPECT_EQ(summaryMeta({}), "Basic file metadata only");
    EXPECT_EQ(summaryMeta({{"Pages", "3"}, {"File Signature", "00"}}), "Basic file metadata only");
    EXPECT_EQ(summaryMeta({{"Title", ""}}), "Basic file metadata only");
    // Title comes before Artist against alphabetical order, and Pages is not a summary key.
    EXPECT_EQ(summaryMeta({{"Artist", "B"}, {"Title", "A"}, {"Pages", "C"}}), "Title=A; Artist=B");
    // Separators inside a value are not escaped, so the summary cannot be split back into its keys
    // reliably.
    EXPECT_EQ(summaryMeta({{"Comment", "x=y; z"}, {"Camera Make", "Canon"}, {"GPS Longitude", "1.5"}}),
              "Camera Make=Canon; GPS Longitude=1.5; Comment=x=y; z");
}

// The readable summary keeps the position's signs (a New York photo is west).
TEST(SummaryMeta, ReadableSummaryTakesTheSignedPosition) {
    // The longitude alone has no sign; only the position tells west from east.
    const Info ny = {{"GPS Latitude", "40.7128"},
                     {"GPS Longitude", "74.0060"},
                     {"GPS Position", "40.7128, -74.0060"},
                     {"Camera Make", "Canon"}};
    std::string out;
    appendReadableSummaryMeta(out, ny);
    EXPECT_EQ(out, "Camera Make=Canon; GPS Position=40.7128, -74.0060");
    // Without a position (references missing) the degrees stay as read.
    out.clear();
    appendReadableSummaryMeta(out, {{"GPS Latitude", "40.7128"}, {"GPS Longitude", "74.0060"}});
    EXPECT_EQ(out, "GPS Latitude=40.7128; GPS Longitude=74.0060");
    // The plain summary of the same map keeps both degrees and leaves the position out.
    EXPECT_EQ(summaryMeta(ny), "Camera Make=Canon; GPS Latitude=40.7128; GPS Longitude=74.0060");
}
