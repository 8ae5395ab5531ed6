#include <gtest/gtest.h>

#include "extractors/zipreader.h"
#include "support/office_fixtures.h"

using namespace fixtures;

TEST(ZipReader, RawNamesInCentralDirectoryOrder) {
    TempDir dir;
    // Not UTF-8 and without the UTF-8 flag: a guessing reader would turn the
    // names into code page 437 characters re-encoded as UTF-8.
    const std::string latin1 = "caf\xE9.xml";
    writeFile(dir.path("a.zip"), rawZipOf({rawStored("one", "1"), rawStored(latin1, "2"), rawStored("three", "3")},
                                          {2, 0, 1, 0}));
    ZipReader zip;
    ASSERT_TRUE(zip.open(dir.path("a.zip")));
    ASSERT_EQ(zip.entryCount(), 4u);
    EXPECT_EQ(zip.entryName(0), "three");
    EXPECT_EQ(zip.entryName(1), "one");
    EXPECT_EQ(zip.entryName(2), latin1);
    EXPECT_EQ(zip.entryName(3), "one");
    EXPECT_EQ(zip.entryName(4), "");
}

TEST(ZipReader, OpensUnicodePathsThroughThePlatformLayer) {
    TempDir dir;
    const std::string path = dir.path("\xC3\xA9t\xC3\xA9 \xE6\x96\x87/\xD0\xB4\xD0\xBE\xD0\xBA.docx");
    writeFile(path, zipOf({{"a.txt", "alpha"}}));
    ZipReader zip;
    ASSERT_TRUE(zip.open(path));
    std::string text;
    ASSERT_TRUE(zip.readEntry(0, 100, text));
    EXPECT_EQ(text, "alpha");
    ZipReader missing;
    EXPECT_FALSE(missing.open(dir.path("absent.zip")));
    EXPECT_EQ(missing.entryCount(), 0u);
}

TEST(ZipReader, ReadsUpToTheLimitAndKeepsBytesBeforeAFault) {
    const std::string text = "0123456789abcdef";
    RawZipEntry badCrc = rawStored("x", text);
    badCrc.Crc ^= 0x80000000u;
    RawZipEntry unknownMethod = rawStored("x", text);
    unknownMethod.Method = 97;
    RawZipEntry cut = rawDeflated("x", std::string(4000, 'a') + "END");
    cut.Data.resize(cut.Data.size() - 4);
    const struct {
        const char* Name;
        RawZipEntry Entry;
        size_t Limit;
        bool Opens;
        std::string Expected;
    } cases[] = {
        {"stored, whole", rawStored("x", text), 100, true, text},
        {"stored, limit", rawStored("x", text), 5, true, "01234"},
        {"deflated, limit", rawDeflated("x", text + text), 20, true, (text + text).substr(0, 20)},
        {"empty entry", rawStored("x", ""), 100, true, ""},
        {"checksum mismatch", badCrc, 100, true, text},
        {"unknown method", unknownMethod, 100, false, ""},
    };
    TempDir dir;
    for (const auto& c : cases) {
        writeFile(dir.path("a.zip"), rawZipOf({c.Entry}));
        ZipReader zip;
        ASSERT_TRUE(zip.open(dir.path("a.zip"))) << c.Name;
        std::string out;
        EXPECT_EQ(zip.readEntry(0, c.Limit, out), c.Opens) << c.Name;
        EXPECT_EQ(out, c.Expected) << c.Name;
    }

    // A stream cut short yields a prefix of its text, without the end.
    writeFile(dir.path("cut.zip"), rawZipOf({cut}));
    ZipReader zip;
    ASSERT_TRUE(zip.open(dir.path("cut.zip")));
    std::string out;
    EXPECT_TRUE(zip.readEntry(0, 1 << 20, out));
    EXPECT_GT(out.size(), 0u);
    EXPECT_LT(out.size(), 4003u);
    EXPECT_EQ(out, std::string(out.size(), 'a'));
}
