/*
 * Checks that the Office 97-2003 reader turns compound files into the expected Info maps, and that
 * its cost stays bounded on damaged or huge ones. Fixtures build a compound file image from named
 * streams and property lists, readableOf runs parseOle2 over it, and the tests compare whole maps
 * or single keys. Tests of the property set layer skip the container and hand a raw stream to
 * readPropertySection. Damage is made by patching numbers in a finished image at computed offsets,
 * so those tests depend on where the fixture puts each structure. Cost is measured by asking the
 * reader, after the parse, how many bytes were fetched.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "analysis/analyze.h"
#include "extractors/ole2/cfb.h"
#include "extractors/ole2/ole2.h"
#include "extractors/ole2/propset.h"
#include "support/ole2_fixtures.h"

using namespace fixtures;

namespace {

// The overloads for bytes and images end here. Tests that measure cost call this one directly,
// because they need the reader afterwards for bytesFetched().
Info readableOf(Reader& r) {
    Info info;
    parseOle2(r, info);
    return info;
}

Info readableOf(const Bytes& bytes) {
    MemoryReader r(bytes);
    return readableOf(r);
}

// Goes through SparseReader instead of image.bytes(), so an image whose streams are given by size
// alone need not be laid out in memory first.
Info readableOf(const CfbImage& image) {
    SparseReader r(image);
    return readableOf(r);
}

// What buildDoc() must give for either sector size. It is compared as a whole map, so an extra key
// fails a test just as a missing or changed one does; a field added to the reader may have to be
// added here too.
const Info wordFields{
    {"Format", "Word 97-2003 document"},
    {"Title", "Quarterly Report"},
    {"Subject", "Finance"},
    {"Author", "Ada Lovelace"},
    {"Keywords", "figures; quarter"},
    {"Description", "Figures for the third quarter"},
    {"Template", "Normal.dotm"},
    {"Last Modified By", "Charles Babbage"},
    {"Revision", "7"},
    {"Editing Time", "0:45:00"},
    {"Created", "2023-07-01T09:30:00Z"},
    {"Modified", "2023-10-02T17:05:00Z"},
    {"Pages", "3"},
    {"Words", "512"},
    {"Characters", "2918"},
    {"Application", "Microsoft Office Word"},
    {"Security", "None"},
    {"Category", "Reports"},
    {"Lines", "40"},
    {"Paragraphs", "12"},
    {"Manager", "Grace Hopper"},
    {"Company", "Analytical Engines Ltd"},
};

// The stream's name really starts with the byte 0x05. The escape ends by itself here because "S"
// is no hex digit.
CfbStream summaryOf(const std::vector<OleProperty>& props) {
    return {"\x05SummaryInformation", textOf(propertySetStream(summaryInformationId, props))};
}

}  // namespace

// Major version 3 means sectors of 512 bytes and version 4 sectors of 4096, which moves every
// offset in the file while the fields must stay the same.
TEST(CompoundFile, BothSectorSizesGiveEveryField) {
    for (const uint16_t version : {3, 4}) {
        SCOPED_TRACE(version);
        EXPECT_EQ(readableOf(buildDoc(version)), wordFields);
    }
}

// The signature is the file's first 16 bytes in hex: the eight magic bytes and eight zeros. It
// stays alone in Info, while the fields readable from the streams go to Decoded.
TEST(CompoundFile, TheAnalysisKeepsTheExactReadingASignature) {
    TempDir d;
    writeFile(d.path("old.doc"), buildDoc());
    const Meta m = analyzeFile(d.path("old.doc"));
    EXPECT_EQ(m.Info, (Info{{"File Signature", "d0cf11e0a1b11ae10000000000000000"}}));
    EXPECT_EQ(m.Decoded, wordFields);
}

TEST(CompoundFile, StreamsInRegularSectorsAndAcrossTheMiniStream) {
    // A property set over the cutoff lies in regular sectors; one behind many
    // small streams lies deep in the mini stream, across its sectors.
    const std::string longTitle(5000, 'T');
    std::vector<CfbStream> streams;
    // 300 bytes take five mini sectors of 64, so forty such streams fill 200 mini sectors, or
    // 12,800 bytes. That is 25 sectors of 512 bytes, or a little over three of 4096, to be
    // followed before the property set.
    for (int i = 0; i < 40; ++i) streams.push_back({"s" + std::to_string(i), std::string(300, 'x')});
    streams.push_back(summaryOf({propLpstr(2, "deep"), propLpstr(4, "A")}));
    EXPECT_EQ(readableOf(buildCfb(streams)).at("Title"), "deep");
    EXPECT_EQ(readableOf(buildCfb({summaryOf({propLpstr(2, longTitle)})})).at("Title"), longTitle);
    CfbOptions v4;
    v4.Version = 4;
    EXPECT_EQ(readableOf(buildCfb(streams, v4)).at("Title"), "deep");
}

TEST(CompoundFile, FatSectorsListedInDifatSectors) {
    // Past 109 FAT sectors' reach (109 * 128 sectors of 512 bytes), the FAT
    // sectors are found through the DIFAT chain.
    CfbOptions options;
    // That makes 14,452 free sectors, which alone need 113 FAT sectors. The header has room to
    // list 109, so the ones that describe the streams at the end can't be found from the header
    // alone.
    options.LeadingFreeSectors = 109 * 128 + 500;
    const CfbImage image =
        buildCfb({{"WordDocument", std::string(5000, '\0')}, summaryOf({propLpstr(2, "far")})}, options);
    EXPECT_EQ(readableOf(image).at("Title"), "far");
}

TEST(PropertySet, StringTypesAndCodePages) {
    // Property 1 holds the code page as a signed 16-bit number, so 65001 is stored as -535 and has
    // to be read back as unsigned. It may also come after the strings it governs, so they can't be
    // decoded in a single pass as they are met. Byte 0x80 tells Windows-1252, where it is the euro
    // sign, from Latin-1. A high byte under a code page without a table becomes U+FFFD.
    const struct {
        const char* Name;
        std::vector<OleProperty> Props;
        std::string Title;
    } cases[] = {
        {"Windows-1252", {propI2(1, 1252), propLpstr(2, "caf\xE9 \x80")}, "caf\xC3\xA9 \xE2\x82\xAC"},
        {"no code page: Windows-1252", {propLpstr(2, "caf\xE9")}, "caf\xC3\xA9"},
        {"UTF-8 (65001, stored negative)",
         {propI2(1, static_cast<int16_t>(65001)), propLpstr(2, "caf\xC3\xA9")},
         "caf\xC3\xA9"},
        {"code page after the string",
         {propLpstr(2, "caf\xC3\xA9"), propI2(1, static_cast<int16_t>(65001))},
         "caf\xC3\xA9"},
        {"CP_WINUNICODE strings are UTF-16", {propI2(1, 1200), propLpstr(2, std::string("h\0i\0", 4))}, "hi"},
        {"an unknown code page keeps ASCII only", {propI2(1, 1251), propLpstr(2, "a\xE9")}, "a\xEF\xBF\xBD"},
        {"VT_LPWSTR", {propI2(1, 1252), propLpwstr(2, u"\u00E9t\u00E9 \u6F22")}, "\xC3\xA9t\xC3\xA9 \xE6\xBC\xA2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto props =
            readPropertySection(textOf(propertySetStream(summaryInformationId, c.Props)), summaryInformationId);
        // Without this check a missing title would make at() throw. It leaves the whole test, so
        // the cases after a failing one do not run.
        ASSERT_TRUE(props.count(2));
        EXPECT_EQ(props.at(2).String, c.Title);
    }
}

TEST(PropertySet, SectionsByFmtidAndValueTypes) {
    // Both sections lie in one stream and number their properties independently, so the reader has
    // to pick the section by its FMTID, not by its position.
    const Bytes two = propertySetStream(documentSummaryInformationId, {propI4(7, 12), propBool(16, true)},
                                        summaryInformationId, {propI4(14, 3)});
    const auto doc = readPropertySection(textOf(two), documentSummaryInformationId);
    ASSERT_EQ(doc.size(), 2u);
    EXPECT_EQ(doc.at(7).Number, 12);
    EXPECT_EQ(doc.at(16).Type, PropertyValue::Boolean);
    // The format stores true as 0xFFFF; Number must come out as 1, not -1.
    EXPECT_EQ(doc.at(16).Number, 1);
    EXPECT_EQ(readPropertySection(textOf(two), summaryInformationId).at(14).Number, 3);
    EXPECT_EQ(fileTimeText(0), "1601-01-01T00:00:00Z");
    // A FILETIME counts steps of 100 ns from 1601. 1970 is 11,644,473,600 seconds later, which
    // times 10,000,000 gives this number.
    EXPECT_EQ(fileTimeText(116444736000000000ull), "1970-01-01T00:00:00Z");
    EXPECT_EQ(editingTimeText(3 * 3600 + 5), "3:00:05");
}

TEST(CompoundFile, KindFromStreamsAndClsid) {
    // A BIFF record is a 16-bit type and a 16-bit length, both little-endian, then the body: here
    // type 0x0809 with 16 bytes. The length passed to std::string keeps the zeros, at which a
    // plain literal would end.
    const std::string excelBof = std::string("\x09\x08\x10\x00", 4) + std::string(16, '\0');
    const std::string filePass = std::string("\x2F\x00\x02\x00\x00\x00", 6);
    // The FIB's magic 0xA5EC and eight more bytes, so that the two bytes each Word case appends
    // land at offset 10, in the flags. "\x01\x00" reads as 0x0001, a template, and "\x00\x01" as
    // 0x0100, encrypted.
    const std::string wordFib = std::string("\xEC\xA5", 2) + std::string(8, '\0');
    const struct {
        const char* Name;
        std::vector<CfbStream> Streams;
        std::string Format;
        bool Encrypted;
    } cases[] = {
        {"Excel", {{"Workbook", excelBof}}, "Excel 97-2003 workbook", false},
        {"Excel 5", {{"Book", excelBof}}, "Excel 97-2003 workbook", false},
        {"Excel with FilePass", {{"Workbook", excelBof + filePass}}, "Excel 97-2003 workbook", true},
        {"PowerPoint", {{"PowerPoint Document", "p"}, {"Current User", "u"}}, "PowerPoint 97-2003 presentation", false},
        {"PowerPoint encrypted",
         {{"PowerPoint Document", "p"}, {"EncryptedSummary", "e"}},
         "PowerPoint 97-2003 presentation",
         true},
        {"Visio", {{"VisioDocument", "v"}}, "Visio drawing", false},
        {"Outlook", {{"__properties_version1.0", "m"}}, "Outlook message", false},
        {"Word template", {{"WordDocument", wordFib + std::string("\x01\x00", 2)}}, "Word 97-2003 template", false},
        {"Word encrypted", {{"WordDocument", wordFib + std::string("\x00\x01", 2)}}, "Word 97-2003 document", true},
        {"encrypted OOXML", {{"EncryptionInfo", "i"}, {"EncryptedPackage", "p"}}, "Encrypted Office document", true},
        {"nothing known", {{"Contents", "c"}}, "OLE2 compound file", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Info info = readableOf(buildCfb(c.Streams));
        EXPECT_EQ(info.at("Format"), c.Format);
        // An unencrypted file has no "Encrypted" key at all, rather than one that says no.
        EXPECT_EQ(info.count("Encrypted"), c.Encrypted ? 1u : 0u);
    }
    CfbOptions msg;
    // The CLSID {00020D0B-0000-0000-C000-000000000046}, whose first three parts are stored
    // little-endian. The only stream has a meaningless name, so the format can come from the
    // root's CLSID alone.
    msg.RootClsid = {0x0B, 0x0D, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    EXPECT_EQ(readableOf(buildCfb({{"x", "y"}}, msg)).at("Format"), "Outlook message");
}

namespace {

// Keeps the five counts and drops the rest, such as the format. A key that is absent stays absent,
// so comparing with an empty map proves that no count was reported.
Info countsOf(const Info& info) {
    Info out;
    for (const char* key : {"Pages", "Words", "Characters", "Paragraphs", "Lines"})
        if (info.count(key)) out[key] = info.at(key);
    return out;
}

}  // namespace

TEST(CompoundFile, WordCountsFromTheDocumentPropertiesWhereThePropertySetsHaveNone) {
    // The arguments are words, characters, pages, paragraphs and lines, in that order.
    const std::string dop = dopOf(35, 170, 2, 5, 6);
    const Info counts{{"Pages", "2"}, {"Words", "35"}, {"Characters", "170"}, {"Paragraphs", "5"}, {"Lines", "6"}};
    // wordFibOf takes the flags, then the DOP's offset and length in the table stream; flag 0x0200
    // selects 1Table over 0Table. Offset 6100 is 468 bytes into a 512-byte sector, so the DOP runs
    // over into the next one. The property set wins key by key: it gives pages and words, and the
    // DOP fills in the other three. For the offset near 2^32, adding 500 in 32 bits would wrap to
    // 244 and seem to fit, so the bounds check needs a wider sum.
    const struct {
        const char* Name;
        std::vector<CfbStream> Streams;
        Info Expected;
    } cases[] = {
        {"1Table in regular sectors, across two",
         {{"WordDocument", wordFibOf(0x0200, 6100, 500)}, {"1Table", std::string(6100, 't') + dop}},
         counts},
        {"0Table in the mini stream, across its sectors",
         {{"WordDocument", wordFibOf(0, 100, 500)}, {"0Table", std::string(100, 't') + dop}},
         counts},
        {"the property set's counts stand",
         {{"WordDocument", wordFibOf(0, 0, 500)}, {"0Table", dop}, summaryOf({propI4(14, 9), propI4(15, 99)})},
         {{"Pages", "9"}, {"Words", "99"}, {"Characters", "170"}, {"Paragraphs", "5"}, {"Lines", "6"}}},
        {"the flags name the other table", {{"WordDocument", wordFibOf(0x0200, 0, 500)}, {"0Table", dop}}, {}},
        {"encrypted", {{"WordDocument", wordFibOf(0x0100, 0, 500)}, {"0Table", dop}}, {}},
        {"the DOP past the table's end", {{"WordDocument", wordFibOf(0, 480, 500)}, {"0Table", dop}}, {}},
        {"fcDop at 2^32 - 256", {{"WordDocument", wordFibOf(0, 0xFFFFFF00, 500)}, {"0Table", dop}}, {}},
        {"a DOP too short for the counts", {{"WordDocument", wordFibOf(0, 0, 40)}, {"0Table", dop}}, {}},
        {"a Word 95 FIB", {{"WordDocument", wordFibOf(0, 0, 500, 0x0068)}, {"0Table", dop}}, {}},
        {"a FIB cut short", {{"WordDocument", wordFibOf(0, 0, 500).substr(0, 300)}, {"0Table", dop}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(countsOf(readableOf(buildCfb(c.Streams))), c.Expected);
    }
    // Deep in a large table stream the DOP is not looked for: the sectors
    // before it would be followed one by one.
    const CfbImage deep =
        buildCfb({{"WordDocument", wordFibOf(0, 40u << 20, 500)}, {"0Table", "", uint64_t{48} << 20}});
    EXPECT_EQ(countsOf(readableOf(deep)), Info{});
    // At 20 MiB the DOP is still read, at 40 MiB no longer, so the limit lies between. The table
    // has no content of its own and reads as zeros: "0" shows that the DOP was reached, since
    // otherwise the key would be missing.
    const CfbImage near =
        buildCfb({{"WordDocument", wordFibOf(0, 20u << 20, 500)}, {"0Table", "", uint64_t{48} << 20}});
    EXPECT_EQ(countsOf(readableOf(near)).at("Words"), "0");
}

TEST(CompoundFile, DamagedChainsEndQuietly) {
    {
        SCOPED_TRACE("a FAT chain looping back to its start");
        CfbImage image = buildCfb({summaryOf({propLpstr(2, std::string(5000, 'T'))})});
        // A FAT entry is four bytes, indexed by sector number. The third sector of the stream now
        // leads back to the first, which leaves 1536 distinct bytes. Following the loop would
        // bring the property set's header in among the letters, which is why the title must be
        // nothing but "T" as well as shorter.
        image.patch32(image.FatAt + 4 * (image.StreamStart[0] + 2), image.StreamStart[0]);
        const std::string title = readableOf(image).at("Title");
        EXPECT_EQ(title, std::string(title.size(), 'T'));
        EXPECT_LT(title.size(), 5000u);
    }
    {
        SCOPED_TRACE("a mini FAT chain looping back to its start");
        CfbImage image = buildCfb({summaryOf({propLpstr(2, std::string(600, 'T'))})});
        const Bytes whole = image.bytes();
        // Header bytes 60 to 63 hold the mini FAT's first sector, little-endian.
        const uint32_t miniFat = static_cast<uint32_t>(whole[60] | whole[61] << 8 | whole[62] << 16 | whole[63] << 24);
        // At 600 characters the property set is below the cutoff, so StreamStart holds a mini
        // sector number here and indexes the mini FAT. Three mini sectors, 192 bytes, remain
        // before the loop.
        image.patch32(image.sectorOffset(miniFat) + 4 * (image.StreamStart[0] + 2), image.StreamStart[0]);
        const Info info = readableOf(image);
        ASSERT_TRUE(info.count("Title"));
        EXPECT_EQ(info.at("Title"), std::string(info.at("Title").size(), 'T'));
        EXPECT_LT(info.at("Title").size(), 600u);
    }
    {
        SCOPED_TRACE("a sector number past the file");
        // WordDocument is small enough for the mini stream and lies there with the property set,
        // while "pad" is over the cutoff and takes regular sectors. The format needs only the
        // directory's names, so it survives the loss of the mini stream.
        CfbImage image = buildCfb({{"WordDocument", std::string(3 * 512, '\0')},
                                   {"pad", std::string(5000, 'p')},
                                   summaryOf({propLpstr(2, "T")})});
        // The mini stream's first sector, and so the property set, lies past the end.
        image.patch32(512 + 116, 0x00FFFFF0);
        EXPECT_EQ(readableOf(image), (Info{{"Format", "Word 97-2003 document"}}));
    }
    {
        SCOPED_TRACE("a directory chain that loops on itself");
        // Seven entries take two directory sectors; the property set's entry is in the second.
        CfbImage image = buildCfb({{"WordDocument", std::string(600, '\0')},
                                   {"a", "a"},
                                   {"b", "b"},
                                   {"c", "c"},
                                   {"d", "d"},
                                   summaryOf({propLpstr(2, "T")})});
        // The directory's first sector now names itself as its successor, so the second can't be
        // reached. The reader must stop there and still use the entries it has.
        image.patch32(image.FatAt + 4 * image.DirectoryStart, image.DirectoryStart);
        EXPECT_EQ(readableOf(image), (Info{{"Format", "Word 97-2003 document"}}));
    }
    {
        SCOPED_TRACE("a file cut inside its header");
        Bytes doc = buildDoc();
        // The signature is kept, but the header's FAT sector list, which starts at byte 76, is cut
        // off. What is left is the general format name and no error.
        doc.resize(100);
        EXPECT_EQ(readableOf(doc), (Info{{"Format", "OLE2 compound file"}}));
    }
}

TEST(PropertySet, DeclaringTwoToThe32PropertiesCostsOnlyTheStream) {
    Bytes stream = propertySetStream(summaryInformationId, {propLpstr(2, "T")});
    // The section's property count, behind its size.
    const uint32_t all = 0xFFFFFFFF;
    // The section starts at byte 48, behind a header of 28 bytes and one FMTID with its offset, 20
    // bytes. Its size comes first and its property count four bytes on.
    std::memcpy(stream.data() + 48 + 4, &all, 4);
    const auto props = readPropertySection(textOf(stream), summaryInformationId);
    EXPECT_EQ(props.at(2).String, "T");
    // The count stays patched, so now neither number limits the other and only the stream's real
    // length can end the reading.
    std::memcpy(stream.data() + 48, &all, 4);  // and its size
    EXPECT_EQ(readPropertySection(textOf(stream), summaryInformationId).at(2).String, "T");
}

TEST(PropertySet, UserDefinedPropertiesByTheirDictionaryNames) {
    const auto customOf = [](const Bytes& docSummary) {
        Info info;
        // The literal is split because "D" is a hex digit: "\x05D" would be read as the single
        // character 0x5D.
        for (const auto& [key, value] : readableOf(buildCfb({{"\x05"
                                                              "DocumentSummaryInformation",
                                                              textOf(docSummary)}})
                                                       .bytes()))
            if (key.starts_with("Custom ")) info[key] = value;
        return info;
    };
    // Property 2 exists in both sections, as the category in the first and as a user's property in
    // the second. A reader that mixed them up would show "Reports" under the user's name.
    const auto userSection = [](const std::vector<OleProperty>& props) {
        return propertySetStream(documentSummaryInformationId, {propLpstr(2, "Reports")}, userDefinedPropertiesId,
                                 props);
    };
    // The dictionary maps property ids to names, and those are decoded by the section's code page
    // just like values. Property 6 has no entry in it and so must not appear.
    EXPECT_EQ(customOf(userSection({propI2(1, 1252),
                                    propDictionary({{2, "Project"}, {3, "Caf\xE9"}, {4, "Due"}, {5, "Done"}}),
                                    propLpstr(2, "Apollo"), propI4(3, -7), propFiletime(4, 133326774000000000ull),
                                    propBool(5, true), propLpstr(6, "a value without a name")})),
              (Info{{"Custom Project", "Apollo"},
                    {"Custom Caf\xC3\xA9", "-7"},
                    {"Custom Due", "2023-07-01T09:30:00Z"},
                    {"Custom Done", "Yes"}}));
    // CP_WINUNICODE: names in UTF-16, each entry padded to four bytes.
    EXPECT_EQ(
        customOf(userSection({propI2(1, 1200),
                              propDictionary({{2, std::string("a\0b\0c\0", 6)}, {3, std::string("d\0", 2)}}, true),
                              propLpwstr(2, u"x"), propLpwstr(3, u"y")})),
        (Info{{"Custom abc", "x"}, {"Custom d", "y"}}));

    // A dictionary that declares 2^32 names, or a name longer than the
    // section, names what it holds and no more.
    Bytes huge = userSection({propI2(1, 1252), propDictionary({{2, "P"}}), propLpstr(2, "v")});
    Bytes longName = huge;
    const std::string stored = textOf(huge);
    // Finds the first entry by its id 2, its length 2 (the "P" and its zero) and the name, then
    // steps back over the four bytes of the entry count. From there the count is at 0, the id at 4
    // and the name's length at 8.
    const size_t dictionary = stored.find(std::string("\x02\0\0\0\x02\0\0\0P", 9)) - 4;
    const uint32_t all = 0xFFFFFFFF;
    std::memcpy(huge.data() + dictionary, &all, 4);
    EXPECT_EQ(customOf(huge), (Info{{"Custom P", "v"}}));
    std::memcpy(longName.data() + dictionary + 8, &all, 4);
    EXPECT_EQ(customOf(longName), Info{});
    // The summary section's own properties never take the user's names.
    EXPECT_EQ(customOf(propertySetStream(documentSummaryInformationId,
                                         {propDictionary({{2, "Project"}}), propLpstr(2, "Reports")})),
              Info{});
}

namespace {

// A compound file of a million directory entries, made up as it is read:
// sectors [0, D) the directory, [D, D + F) the FAT, then the DIFAT sectors.
// Every entry is the right sibling of the one before it.
class MillionEntries final : public Reader {
public:
    // The three counts depend on each other. D sectors of four entries make the million; F * 128 =
    // 253,440 FAT entries must cover all 251,995 sectors; and the 1871 FAT sectors beyond the
    // header's 109 need X = 15 DIFAT sectors at 127 each. Changing D means working out F and X
    // again.
    static constexpr uint64_t D = 250000, F = 1980, X = 15, S = 512;
    uint64_t size() const override { return (1 + D + F + X) * S; }
    size_t readAt(uint64_t off, uint8_t* out, size_t len) override {
        // The inner min keeps the subtraction from wrapping for an offset past the end, which then
        // reads nothing. Only the clamped length is added to the fetched bytes.
        len = static_cast<size_t>(std::min<uint64_t>(len, size() - std::min(off, size())));
        for (size_t i = 0; i < len; ++i) out[i] = byteAt(off + i);
        fetched_ += len;
        return len;
    }

private:
    // Byte i of a little-endian number. Callers pass a plain file or sector offset, which works
    // because each of these fields starts at a multiple of four: le(4096, 57) takes byte 1, which
    // is 0x10.
    static uint8_t le(uint32_t v, uint64_t i) { return static_cast<uint8_t>(v >> (8 * (i % 4))); }
    static uint8_t byteAt(uint64_t off) {
        if (off < S) return header(off);
        // Sector 0 follows the header, hence the minus one.
        const uint64_t sector = off / S - 1, in = off % S;
        if (sector < D) return entry(sector * 4 + in / 128, in % 128);
        if (sector < D + F) {
            // s is the sector this FAT entry describes. Directory sectors chain to the next, and
            // the last, 249,999, holds the end mark. FAT and DIFAT sectors carry their own marks,
            // and entries past the file's end are free.
            const uint64_t s = (sector - D) * 128 + in / 4;
            const uint32_t v = s + 1 < D       ? static_cast<uint32_t>(s + 1)
                               : s + 1 == D    ? 0xFFFFFFFE
                               : s < D + F     ? 0xFFFFFFFD
                               : s < D + F + X ? 0xFFFFFFFC
                                               : 0xFFFFFFFF;
            return le(v, in);
        }
        const uint64_t k = sector - D - F, j = in / 4;
        // The last of a DIFAT sector's 128 numbers is the next DIFAT sector. The other 127 go on
        // where the header stopped: the fifteenth sector starts at FAT sector 1887, and from its
        // number 93 on the slots are unused.
        if (j == 127) return le(k + 1 < X ? static_cast<uint32_t>(D + F + k + 1) : 0xFFFFFFFE, in);
        const uint64_t fat = 109 + k * 127 + j;
        return le(fat < F ? static_cast<uint32_t>(D + fat) : 0xFFFFFFFF, in);
    }
    static uint8_t header(uint64_t off) {
        static const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        if (off < 8) return sig[off];
        if (off >= 76) return le(off - 76 < 109 * 4 ? static_cast<uint32_t>(D + (off - 76) / 4) : 0, off);
        // Single bytes of 16-bit fields whose other byte is zero or has its own case: major
        // version 3, the byte order mark, and the shifts 9 and 6 for sectors of 512 and mini
        // sectors of 64 bytes.
        switch (off) {
        case 26: return 3;
        case 28: return 0xFE;
        case 29: return 0xFF;
        case 30: return 9;
        case 32: return 6;
        default: break;
        }
        if (off >= 44 && off < 48) return le(F, off);
        if (off >= 48 && off < 52) return 0;
        if (off >= 56 && off < 60) return le(4096, off);
        if (off >= 60 && off < 64) return le(0xFFFFFFFE, off);
        if (off >= 68 && off < 72) return le(static_cast<uint32_t>(D + F), off);
        if (off >= 72 && off < 76) return le(X, off);
        return 0;
    }
    static uint8_t entry(uint64_t i, uint64_t in) {
        if (in == 0) return static_cast<uint8_t>('E');
        if (in == 64) return 4;
        if (in == 66) return i == 0 ? 5 : 2;
        if (in >= 68 && in < 72) return 0xFF;
        // The right sibling is the next entry; the root and the last entry have none, which is
        // 0xFFFFFFFF. With no left siblings the tree is a list a million deep, so a walk that
        // recursed per sibling would need as many stack frames.
        if (in >= 72 && in < 76) return i > 0 && i + 1 < D * 4 ? le(static_cast<uint32_t>(i + 1), in) : 0xFF;
        if (in >= 76 && in < 80) return i == 0 ? le(1, in) : 0xFF;
        if (in >= 116 && in < 120) return 0xFE;
        return 0;
    }
};

}  // namespace

TEST(CompoundFile, AMillionDirectoryEntriesCostABoundedWalk) {
    MillionEntries r;
    EXPECT_EQ(readableOf(r), (Info{{"Format", "OLE2 compound file"}}));
    // The root's children are visited up to the bound, never the whole directory.
    EXPECT_GT(r.bytesFetched(), CompoundFile::maxChildren * 128);
    // The directory alone is 128,000,000 bytes, about fifteen times this limit. The lower bound
    // above shows that the walk did start on the children instead of giving up at once.
    EXPECT_LT(r.bytesFetched(), uint64_t{8} << 20);
}

TEST(CompoundFile, APropertySetIsReadAsFarAsItsValuesReach) {
    // Property 17 with type 0x0047, clipboard data, far larger than the values around it.
    const OleProperty thumbnail{17, 0x0047, Bytes(200000, 0x55)};
    {
        SCOPED_TRACE("a thumbnail behind the values is not read");
        const CfbImage image =
            buildCfb({{"WordDocument", std::string(600, '\0')},
                      summaryOf({propI2(1, 1252), propLpstr(2, "T"), propLpstr(4, "A"), thumbnail})});
        SparseReader r(image);
        const Info info = readableOf(r);
        EXPECT_EQ(info.at("Title"), "T");
        EXPECT_EQ(info.at("Author"), "A");
        // The thumbnail's 200,000 bytes would break this limit by themselves.
        EXPECT_LT(r.bytesFetched(), uint64_t{32} << 10);
    }
    {
        SCOPED_TRACE("values behind a thumbnail, and a long one, are read whole");
        // Here the values start only after the thumbnail, and the title spans many sectors, so
        // reading a fixed length from the stream's start would lose or shorten them.
        const std::string title(20000, 'T');
        const Info info = readableOf(buildCfb({summaryOf({thumbnail, propLpstr(2, title), propLpstr(4, "A")})}));
        EXPECT_EQ(info.at("Title"), title);
        EXPECT_EQ(info.at("Author"), "A");
    }
}

TEST(CompoundFile, A100MBDocumentCostsItsDirectoryAndPropertySets) {
    const CfbImage image = buildCfb({{"WordDocument", "", uint64_t{100} << 20},
                                     summaryOf({propLpstr(2, "Big"), propI4(14, 900)}),
                                     {"\x05"
                                      "DocumentSummaryInformation",
                                      textOf(propertySetStream(documentSummaryInformationId, {propLpstr(15, "C")}))}});
    SparseReader r(image);
    const Info info = readableOf(r);
    EXPECT_EQ(info.at("Title"), "Big");
    EXPECT_EQ(info.at("Company"), "C");
    // In sectors of 512 bytes the document's own FAT entries take 800 KiB, so the limit rules out
    // loading the whole FAT as well as touching the document's content.
    EXPECT_LT(r.bytesFetched(), uint64_t{256} << 10);
}
