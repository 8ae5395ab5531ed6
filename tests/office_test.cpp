/*
 * Builds ZIP archives in memory and checks which document properties are read from their two
 * property parts. Nearly every test passes its archive through parseOfficeBytes, which parses it
 * from disk and from memory and returns the disk result for comparison with the expected map. The
 * tests move from XML decoding to entry selection and order, then to damaged archives, and end
 * with the limits on bytes per part and on the number of parts. Properties completed before a
 * failure or limit are expected to survive it.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "extractors/extractors.h"
#include "support/office_fixtures.h"

using namespace fixtures;

namespace {

// Every case is read both ways: from the path, and over a reader the caller
// already holds (as the analysis does); the two must agree.
Info parseOfficeBytes(const Bytes& archive) {
    TempDir dir;
    writeFile(dir.path("doc.docx"), archive);
    Info info;
    parseOffice(dir.path("doc.docx"), info);
    Info overReader;
    MemoryReader reader(archive);
    parseOffice(reader, overReader);
    // A mismatch here is reported without stopping the test, so the caller's own comparison still
    // runs on the result from the path.
    EXPECT_EQ(overReader, info);
    return info;
}

const std::string corePart = "docProps/core.xml";
const std::string appPart = "docProps/app.xml";

// A deflate stream of one stored block (RFC 1951 section 3.2.4), not final.
Bytes storedBlock(const std::string& text) {
    // The zero byte says not final, type stored, and pads to a byte boundary. Length and its
    // complement follow, low byte first: 5 characters give 05 00 FA FF. The header is thus five
    // bytes, and the text must not exceed 65535 bytes, or the cast would cut the length.
    Bytes b{0x00};
    putU16le(b, static_cast<uint16_t>(text.size()));
    putU16le(b, static_cast<uint16_t>(~text.size()));
    append(b, text);
    return b;
}

}  // namespace

TEST(OfficeDocument, BothPartsMergeUnderTheirKeys) {
    // The whole map is compared, so an unexpected extra key fails the test just as a missing one
    // does.
    const Info expected{
        {"Title", "Quarterly Report"},
        {"Author", "Ada Lovelace"},
        {"Subject", "Finance"},
        {"Description", "Figures for the third quarter"},
        {"Last Modified By", "Charles Babbage"},
        {"Created", "2023-07-01T09:30:00Z"},
        {"Modified", "2023-10-02T17:05:00Z"},
        {"Application", "Microsoft Office Word"},
        {"Pages", "3"},
        {"Words", "512"},
        {"Characters", "2918"},
    };
    EXPECT_EQ(parseOfficeBytes(buildDocx()), expected);
}

TEST(OfficeProps, DecodingRulesThroughAnArchive) {
    // The XML that follows this declaration is plain ASCII and would read the same as UTF-8, so
    // the empty result comes from the declared encoding alone.
    const std::string latin1Decl = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
    // Elements are matched by local name, whatever their prefix or namespace, but letter case and
    // the full name count: pages and CharactersWithSpaces set nothing. Text is kept as the XML
    // parser delivers it, which is why \r\n arrives as \n while the leading space stays. In the
    // malformed case the two values closed before the bad tag remain, and the dates after it are
    // lost.
    const struct {
        const char* Name;
        std::string Part;
        std::string Xml;
        Info Expected;
    } cases[] = {
        {"no namespace at all",
         corePart,
         "<coreProperties><title>T</title><creator>A</creator></coreProperties>",
         {{"Title", "T"}, {"Author", "A"}}},
        {"unusual prefixes bound to unusual namespaces",
         corePart,
         "<x:props xmlns:x=\"urn:x\" xmlns:zz=\"urn:zz\"><zz:title>T</zz:title>"
         "<q:creator xmlns:q=\"http://example.com/q\">A</q:creator></x:props>",
         {{"Title", "T"}, {"Author", "A"}}},
        {"default namespace",
         corePart,
         "<coreProperties xmlns=\"urn:other\"><subject>S</subject></coreProperties>",
         {{"Subject", "S"}}},
        {"entity for the ampersand", corePart, corePropsXml("<dc:title>Q&amp;A</dc:title>"), {{"Title", "Q&A"}}},
        {"CDATA taken as text",
         corePart,
         corePropsXml("<dc:title><![CDATA[<b>&amp;</b>]]></dc:title>"),
         {{"Title", "<b>&amp;</b>"}}},
        {"title of only spaces is kept", corePart, corePropsXml("<dc:title>   </dc:title>"), {{"Title", "   "}}},
        {"empty title sets nothing",
         corePart,
         corePropsXml("<dc:title></dc:title><dc:subject/><dc:creator>A</dc:creator>"),
         {{"Author", "A"}}},
        {"values as written: no trimming, no date reformatting",
         corePart,
         corePropsXml("<dcterms:created xsi:type=\"dcterms:W3CDTF\"> 2023-07-01T09:30:00Z\r\n</dcterms:created>"
                      "<dcterms:modified>1.7.2023</dcterms:modified>"),
         {{"Created", " 2023-07-01T09:30:00Z\n"}, {"Modified", "1.7.2023"}}},
        {"page count element in lower case",
         appPart,
         appPropsXml("<pages>3</pages><Words>9</Words>"),
         {{"Words", "9"}}},
        {"element that only begins with Characters",
         appPart,
         appPropsXml("<CharactersWithSpaces>12</CharactersWithSpaces>"),
         {}},
        {"workbook without a page count",
         appPart,
         appPropsXml("<Application>Microsoft Excel</Application><DocSecurity>0</DocSecurity>"
                     "<TitlesOfParts><vt:vector size=\"1\" baseType=\"lpstr\"><vt:lpstr>Sheet1</vt:lpstr>"
                     "</vt:vector></TitlesOfParts>"),
         {{"Application", "Microsoft Excel"}}},
        {"malformed tag after the creator",
         corePart,
         corePropsXml("<dc:title>T</dc:title><dc:creator>A</dc:creator><dc:bad<>"
                      "<dcterms:created>2023-07-01</dcterms:created><dcterms:modified>2023-07-02</dcterms:modified>"),
         {{"Title", "T"}, {"Author", "A"}}},
        {"encoding other than UTF-8 declared",
         corePart,
         latin1Decl + "<cp:coreProperties xmlns:cp=\"urn:cp\"><cp:title>T</cp:title></cp:coreProperties>",
         {}},
        {"UTF-8 declared in lower case",
         corePart,
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><p><title>T</title></p>",
         {{"Title", "T"}}},
        {"core elements in the application part count too",
         appPart,
         appPropsXml("<title>T</title><Pages>2</Pages>"),
         {{"Title", "T"}, {"Pages", "2"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseOfficeBytes(zipOf({{c.Part, c.Xml}})), c.Expected) << c.Name;
    }
}

TEST(OfficeArchive, EntriesByExactNameInCentralDirectoryOrder) {
    // Different titles show which part was applied last. The near-miss names carry a valid title
    // as well, so a looser name match would show up as an unexpected Title.
    const std::string titleA = corePropsXml("<dc:title>A</dc:title>");
    const std::string titleB = corePropsXml("<dc:title>B</dc:title>");
    const std::string appTitleB = appPropsXml("<title>B</title>");
    // Parts are applied in turn and a later value replaces an earlier one. In the last case the
    // order {1, 0} lists B first and A second, so A must remain; following the local headers would
    // leave B.
    const struct {
        const char* Name;
        Bytes Archive;
        Info Expected;
    } cases[] = {
        {"plain archive without property parts",
         zipOf({{"readme.txt", "hello"}, {"docProps/custom.xml", titleA}, {"word/document.xml", titleA}}),
         {}},
        {"names that differ in letter case, slashes or spacing",
         zipOf({{"DocProps/core.xml", titleA},
                {"docProps/Core.xml", titleA},
                {"docprops/app.xml", titleA},
                {"/docProps/core.xml", titleA},
                {"docProps\\core.xml", titleA},
                {"docProps/core.xml ", titleA},
                {"docProps/core.xml/", titleA},
                {"x/docProps/core.xml", titleA}}),
         {}},
        {"stored part", zipOf({{corePart, titleA, false}}), {{"Title", "A"}}},
        {"deflated part", zipOf({{corePart, titleA, true}}), {{"Title", "A"}}},
        {"the later part wins", zipOf({{corePart, titleA}, {appPart, appTitleB}}), {{"Title", "B"}}},
        {"the later part wins, other order", zipOf({{appPart, appTitleB}, {corePart, titleA}}), {{"Title", "A"}}},
        {"an empty field of a later part removes nothing",
         zipOf({{corePart, titleA}, {appPart, appPropsXml("<title></title>")}}),
         {{"Title", "A"}}},
        // The local headers say A then B; the central directory lists B then A.
        {"central directory order, not local header order",
         rawZipOf({rawDeflated(corePart, titleA), rawDeflated(corePart, titleB)}, {1, 0}),
         {{"Title", "A"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseOfficeBytes(c.Archive), c.Expected) << c.Name;
}

TEST(OfficeArchive, DamageKeepsWhatWasReadBeforeIt) {
    const std::string xml = corePropsXml(
        "<dc:title>T</dc:title><dc:creator>A</dc:creator>"
        "<dcterms:created>2023-07-01</dcterms:created>");
    const Bytes docx = zipOf({{corePart, xml}});
    // The closing tag has 11 characters, so this is the offset just past it. Data cut here still
    // contains a complete title but nothing of the creator.
    const size_t titleEnd = xml.find("</dc:title>") + 11;

    RawZipEntry badCrc = rawStored(corePart, xml);
    // Flipping one bit makes the stored checksum disagree while the data stays intact, so all
    // three values are still expected.
    badCrc.Crc ^= 1;
    // Its subject is readable text, so a Subject in the result would mean the entry was read
    // despite its method. The author in the following entry shows that the walk through the
    // archive goes on.
    RawZipEntry unknownMethod = rawStored(corePart, corePropsXml("<dc:subject>S</dc:subject>"));
    unknownMethod.Method = 97;
    // The text up to the title's end, then a block of the reserved type 3.
    RawZipEntry failingStream = rawStored(corePart, xml);
    failingStream.Method = zipDeflated;
    // Only the method and the data change; the other fields keep what rawStored set for the full
    // text.
    failingStream.Data = storedBlock(xml.substr(0, titleEnd));
    // Bits are read from the low end: 1 marks the final block and 11 is the reserved type. A
    // stored block ends on a byte boundary, so this byte is taken as the next block header.
    failingStream.Data.push_back(0x07);
    // The whole text in a block, but the data ends after the title.
    RawZipEntry cutStream = rawStored(corePart, xml);
    cutStream.Method = zipDeflated;
    cutStream.Data = storedBlock(xml);
    // Five header bytes plus the text up to the title's end. The block's length field still
    // promises the whole text, so the input runs out in the middle of the block.
    cutStream.Data.resize(5 + titleEnd);

    const struct {
        const char* Name;
        Bytes Archive;
        Info Expected;
    } cases[] = {
        {"signature and nothing else", bytesOf("PK\x03\x04"), {}},
        {"signature then junk", bytesOf("PK\x03\x04" + std::string(200, 'x')), {}},
        {"no central directory", Bytes(docx.begin(), docx.begin() + static_cast<long>(docx.size() / 2)), {}},
        {"end record cut short", Bytes(docx.begin(), docx.end() - 5), {}},
        {"checksum mismatch: every byte was read",
         rawZipOf({badCrc}),
         {{"Title", "T"}, {"Author", "A"}, {"Created", "2023-07-01"}}},
        {"unsupported method: entry skipped, the next one read",
         rawZipOf({unknownMethod, rawStored(corePart, corePropsXml("<dc:creator>A</dc:creator>"))}),
         {{"Author", "A"}}},
        {"damaged compressed stream", rawZipOf({failingStream}), {{"Title", "T"}}},
        {"compressed stream cut short", rawZipOf({cutStream}), {{"Title", "T"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseOfficeBytes(c.Archive), c.Expected) << c.Name;

    // A path that cannot be opened and a folder must both leave existing entries alone, so the map
    // is filled beforehand and compared afterwards.
    Info info{{"File Signature", "kept"}};
    parseOffice("/nonexistent/quorvath/doc.docx", info);
    TempDir dir;
    parseOffice(dir.path(), info);  // a folder
    EXPECT_EQ(info, (Info{{"File Signature", "kept"}}));
}

TEST(OfficeBounds, PartReadUpToOneMebibyte) {
    constexpr size_t mebibyte = 1 << 20;
    const std::string head = corePropsXml("<dc:creator>A</dc:creator><dc:title>@");
    // The @ marks where the title text begins; everything before it is kept, and the test supplies
    // its own filler and closing tags.
    const std::string prefix = head.substr(0, head.find('@'));
    const std::string close = "</dc:title>";
    // Pads the title so that its closing tag ends exactly at byte offset end. With a prefix of 200
    // bytes and end at 1048576, the filler is 1048576 - 200 - 11 = 1048365 characters. The end
    // must not be smaller than prefix and closing tag together, since the subtraction is unsigned.
    const auto withTitleEndingAt = [&](size_t end) {
        return prefix + std::string(end - prefix.size() - close.size(), 'x') + close + "</cp:coreProperties>";
    };
    EXPECT_EQ(parseOfficeBytes(zipOf({{corePart, withTitleEndingAt(mebibyte)}})).count("Title"), 1u);
    // One byte more puts the final > of the closing tag beyond the limit. The title is then never
    // completed and is dropped whole, not shortened, while the author closed earlier stays.
    EXPECT_EQ(parseOfficeBytes(zipOf({{corePart, withTitleEndingAt(mebibyte + 1)}})), (Info{{"Author", "A"}}));
}

TEST(OfficeBounds, GigabyteInflationStopsEarly) {
    // The title closes only after a gigabyte of spaces; the application part
    // after it is still read.
    const std::string core = corePropsXml("<dc:creator>A</dc:creator><dc:title> @");
    const size_t at = core.find('@');
    const RawZipEntry bomb =
        inflationBomb(corePart, core.substr(0, at), uint64_t{1} << 30, "T</dc:title>" + core.substr(at + 1));
    // These two check the fixture itself: more than a gibibyte when inflated, under two mebibytes
    // as stored. Without that the test would say nothing about inflation.
    ASSERT_GT(bomb.UncompressedSize, 1u << 30);
    ASSERT_LT(bomb.Data.size(), 2u << 20);
    const Bytes archive = rawZipOf({bomb, rawStored(appPart, appPropsXml("<Pages>3</Pages>"))});

    const auto start = std::chrono::steady_clock::now();
    const Info info = parseOfficeBytes(archive);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // A missing Title shows that reading stopped before the closing tag, and Pages shows that
    // stopping in one part does not end the walk through the archive.
    EXPECT_EQ(info, (Info{{"Author", "A"}, {"Pages", "3"}}));
    // The time is only recorded, never compared, so a slow machine cannot fail the test. It covers
    // both parses as well as writing the archive to disk.
    RecordProperty("milliseconds", static_cast<int>(ms.count()));
}

TEST(OfficeBounds, OnlyTheFirstEightPropertyEntriesAreRead) {
    // Eight entries with titles t0..t7, then one entry listed 5000 times by
    // the central directory.
    std::vector<RawZipEntry> entries;
    // Holds indexes into entries, one for each central directory record, so a single entry can be
    // listed many times without repeating its data.
    std::vector<size_t> order;
    for (int i = 0; i < 8; ++i) {
        // Alternating the two part names shows that they share one count of eight. Each title
        // replaces the previous one, so t7 is left when exactly these eight are read, and a ninth
        // would turn it into late.
        entries.push_back(
            rawStored(i % 2 ? appPart : corePart, corePropsXml("<dc:title>t" + std::to_string(i) + "</dc:title>")));
        order.push_back(entries.size() - 1);
    }
    entries.push_back(rawStored(corePart, corePropsXml("<dc:title>late</dc:title>")));
    order.insert(order.end(), 5000, entries.size() - 1);
    EXPECT_EQ(parseOfficeBytes(rawZipOf(entries, order)), (Info{{"Title", "t7"}}));

    // Other entries do not count towards the eight.
    entries = {rawStored("a.xml", "x"), rawStored(corePart, corePropsXml("<dc:title>first</dc:title>"))};
    // The unrelated entry is listed a hundred times before the property part. If those records
    // used up the allowance, the title would be missing.
    order.assign(100, 0);
    order.push_back(1);
    EXPECT_EQ(parseOfficeBytes(rawZipOf(entries, order)), (Info{{"Title", "first"}}));
}
