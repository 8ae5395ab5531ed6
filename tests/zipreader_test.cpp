#include <gtest/gtest.h>

#include "extractors/source/reader.h"
#include "extractors/zip/zipreader.h"
#include "support/office_fixtures.h"

using namespace fixtures;

TEST(ZipReader, RawNamesInCentralDirectoryOrder) {
    TempDir dir;
    // Not UTF-8 and without the UTF-8 flag: a guessing reader would turn the
    // names into code page 437 characters re-encoded as UTF-8.
    const std::string latin1 = "caf\xE9.xml";
    // The second list gives the central directory as indexes into the first: 2, 0, 1, 0 yields
    // "three", "one", the Latin-1 name and "one" again. Stored order and directory order thus
    // differ, and the duplicate must keep its own index.
    writeFile(dir.path("a.zip"),
              rawZipOf({rawStored("one", "1"), rawStored(latin1, "2"), rawStored("three", "3")}, {2, 0, 1, 0}));
    ZipReader zip;
    ASSERT_TRUE(zip.open(dir.path("a.zip")));
    ASSERT_EQ(zip.entryCount(), 4u);
    EXPECT_EQ(zip.entryName(0), "three");
    EXPECT_EQ(zip.entryName(1), "one");
    EXPECT_EQ(zip.entryName(2), latin1);
    EXPECT_EQ(zip.entryName(3), "one");
    // One past the last index gives an empty name rather than a failure.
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
    // A failed open leaves the reader usable, reporting no entries.
    ZipReader missing;
    EXPECT_FALSE(missing.open(dir.path("absent.zip")));
    EXPECT_EQ(missing.entryCount(), 0u);
}

TEST(ZipReader, ReadsUpToTheLimitAndKeepsBytesBeforeAFault) {
    const std::string text = "0123456789abcdef";
    RawZipEntry badCrc = rawStored("x", text);
    // Flipping one bit leaves the data intact and only the recorded checksum wrong, so the full
    // text is still expected and readEntry returns true.
    badCrc.Crc ^= 0x80000000u;
    RawZipEntry unknownMethod = rawStored("x", text);
    unknownMethod.Method = 97;
    // The text is 4,003 bytes long. Dropping the last four compressed bytes loses its end, so
    // "END" can't appear in the output.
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
        // A new reader per row, destroyed before the next pass overwrites the same path.
        ZipReader zip;
        ASSERT_TRUE(zip.open(dir.path("a.zip"))) << c.Name;
        std::string out;
        // True means that the entry could be opened, not that it was read whole: with limit 5 the
        // 16-byte text gives true and "01234".
        EXPECT_EQ(zip.readEntry(0, c.Limit, out), c.Opens) << c.Name;
        EXPECT_EQ(out, c.Expected) << c.Name;
    }

    // A stream cut short yields a prefix of its text, without the end.
    writeFile(dir.path("cut.zip"), rawZipOf({cut}));
    ZipReader zip;
    ASSERT_TRUE(zip.open(dir.path("cut.zip")));
    std::string out;
    // The limit is far above 4,003, so a short result can come only from the cut.
    EXPECT_TRUE(zip.readEntry(0, 1 << 20, out));
    EXPECT_GT(out.size(), 0u);
    EXPECT_LT(out.size(), 4003u);
    EXPECT_EQ(out, std::string(out.size(), 'a'));
}

namespace {

void putU64le(Bytes& b, uint64_t v) {
    putU32le(b, static_cast<uint32_t>(v));
    putU32le(b, static_cast<uint32_t>(v >> 32));
}

// Bytes are widened before shifting, because a byte promoted to int could overflow when shifted by
// 24. The caller ensures that four bytes exist at the offset.
uint32_t u32At(const Bytes& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

// One stored entry whose central record is listed n times, behind ZIP64 end
// records (the 16-bit count of the plain end record stops at 65,535).
Bytes zip64Listing(uint64_t n) {
    const Bytes one = rawZipOf({rawStored("a", "x")});
    // An end record without a comment is 22 bytes long, and the fixture's archive ends with one.
    const size_t endAt = one.size() - 22;
    const uint32_t cdSize = u32At(one, endAt + 12), cdAt = u32At(one, endAt + 16);
    Bytes out(one.begin(), one.begin() + cdAt);
    // The repeated records keep pointing at the same local entry, which stays valid because that
    // entry remains at the front of the output.
    for (uint64_t i = 0; i < n; ++i) out.insert(out.end(), one.begin() + cdAt, one.begin() + cdAt + cdSize);
    // Taken before the record is written, since the locator further down has to point at its
    // signature.
    const uint64_t zip64EndAt = out.size();
    putU32le(out, 0x06064b50);
    // Size of the rest of this record, without the signature and this field: 2 + 2 + 4 + 4 + 4 * 8
    // = 44. It changes if fields are added.
    putU64le(out, 44);
    putU16le(out, 45);
    putU16le(out, 45);
    putU32le(out, 0);
    putU32le(out, 0);
    putU64le(out, n);
    putU64le(out, n);
    putU64le(out, uint64_t{cdSize} * n);
    putU64le(out, cdAt);
    putU32le(out, 0x07064b50);
    putU32le(out, 0);
    putU64le(out, zip64EndAt);
    putU32le(out, 1);
    putU32le(out, 0x06054b50);
    putU32le(out, 0);
    // Fields filled with ones send a reader to the ZIP64 record for the real values.
    putU16le(out, 0xFFFF);
    putU16le(out, 0xFFFF);
    putU32le(out, 0xFFFFFFFF);
    putU32le(out, 0xFFFFFFFF);
    putU16le(out, 0);
    return out;
}

// A second end record, in the first one's comment, describing the same
// central directory: libzip reads the directory once for each.
Bytes withEndRecordInComment(Bytes zip) {
    // Copied before the comment length is changed, so the copy still declares no comment of its
    // own. The archive passed in must end with a comment-free end record.
    const Bytes end(zip.end() - 22, zip.end());
    // Low byte of the comment length, now covering the 22 bytes appended next; the high byte is
    // already zero.
    zip[zip.size() - 2] = 22;
    append(zip, end);
    return zip;
}

bool opens(const Bytes& archive) {
    MemoryReader r(archive);
    ZipReader zip;
    return zip.open(r);
}

}  // namespace

// The rows bracket two bounds, on entries and on directory bytes. 255 * 65,581 is 16,723,155,
// under 16,777,216, while 256 records make 16,788,736. With two end records the 60,000 entries
// count twice, and 120,000 exceeds the bound that 100,000 still meets.
TEST(ZipReader, CentralDirectoryWithinBoundsBeforeLibzipReadsIt) {
    const RawZipEntry longName = rawStored(std::string(0xFFFF, 'n'), "x");
    const struct {
        const char* Name;
        Bytes Archive;
        bool Opens;
    } cases[] = {
        {"ZIP64, 100,000 entries", zip64Listing(100000), true},
        {"ZIP64, 100,001 entries", zip64Listing(100001), false},
        // 46 + 65,535 bytes a record: 255 of them stay under 16 MiB, 256 do not.
        {"255 long names", rawZipOf({longName}, std::vector<size_t>(255, 0)), true},
        {"256 long names", rawZipOf({longName}, std::vector<size_t>(256, 0)), false},
        {"60,000 entries", rawZipOf({rawStored("a", "x")}, std::vector<size_t>(60000, 0)), true},
        {"60,000 entries, two end records",
         withEndRecordInComment(rawZipOf({rawStored("a", "x")}, std::vector<size_t>(60000, 0))), false},
    };
    for (const auto& c : cases) EXPECT_EQ(opens(c.Archive), c.Opens) << c.Name;

    MemoryReader r(cases[0].Archive);
    ZipReader zip;
    ASSERT_TRUE(zip.open(r));
    EXPECT_EQ(zip.entryCount(), 100000u);
    // Reading the last index shows that the listing was loaded to its end, beyond what a 16-bit
    // count could express.
    EXPECT_EQ(zip.entryName(99999), "a");
}
