/*
 * Checks how OpenDocument and EPUB packages are recognised and turned into named fields and a
 * preview picture. Archives built in memory take the same path as real ones: a format is found
 * from the bytes, then its parser fills an Info map, which is compared as a whole so that a
 * surplus field fails too. Other tests call the picture readers, the package decoder, the duration
 * formatter and the link resolver directly, to reach edge cases that a complete book or document
 * would hide.
 */
#include <gtest/gtest.h>

#include "analysis/analyze.h"
#include "extractors/epub/epub.h"
#include "extractors/odf/odf.h"
#include "extractors/readable.h"
#include "support/package_fixtures.h"

using namespace fixtures;

namespace {

// Recognition and parsing share one reader, in that order. When no format claims the bytes the
// result is an empty map, which the recognition test relies on for its refused archives.
Info readableOf(const Bytes& bytes) {
    MemoryReader r(bytes);
    const ReadableFormat* f = findReadableFormat(r);
    Info info;
    if (f) f->parse(r, info);
    return info;
}

const Info odtFields{
    {"Format", "OpenDocument text"},
    {"Title", "Quarterly Report"},
    {"Subject", "Finance"},
    {"Description", "Figures & more"},
    {"Keywords", "figures; quarter"},
    {"Author", "Ada Lovelace"},
    {"Last Modified By", "Charles Babbage"},
    {"Created", "2023-07-01T09:30:00"},
    {"Modified", "2023-10-02T17:05:00.123"},
    {"Revision", "7"},
    {"Editing Time", "1:02:03"},
    {"Application", "LibreOffice/7.4"},
    {"Tables", "1"},
    {"Images", "2"},
    {"Objects", "0"},
    {"Pages", "3"},
    {"Paragraphs", "12"},
    {"Words", "512"},
    {"Characters", "2918"},
    {"Custom Project", "Apollo"},
};

}  // namespace

TEST(OpenDocument, MetaXmlGivesEveryField) {
    EXPECT_EQ(readableOf(buildOdt()), odtFields);
    TempDir d;
    // analyzeFile takes a path, so the same archive is written to disk. Its decoded fields must
    // match those of the direct route above.
    writeFile(d.path("a.odt"), buildOdt());
    const Meta m = analyzeFile(d.path("a.odt"));
    // The exact reading stays that of a ZIP without OOXML parts.
    EXPECT_TRUE(m.Info.empty());
    EXPECT_EQ(m.Decoded, odtFields);
}

// The prefixes here are unusual on purpose: d stands for the office namespace, m for meta, and
// Dublin Core is the default, so title has no prefix at all. Matching on the literal text dc:title
// or office:meta would find nothing.
TEST(OpenDocument, NamespacesByTheirNamesNotTheirPrefixes) {
    const std::string meta =
        "<d:document-meta xmlns:d=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:m=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" xmlns=\"http://purl.org/dc/elements/1.1/\">"
        "<d:meta><title>T</title><m:keyword>k</m:keyword><m:initial-creator>A</m:initial-creator></d:meta>"
        "</d:document-meta>";
    EXPECT_EQ(readableOf(packageOf("application/vnd.oasis.opendocument.spreadsheet", {rawDeflated("meta.xml", meta)})),
              (Info{{"Format", "OpenDocument spreadsheet"}, {"Title", "T"}, {"Keywords", "k"}, {"Author", "A"}}));
}

// Recognition needs a mimetype entry that comes first, is stored uncompressed and holds a known
// media type; the last three cases each break one of these. An OpenDocument kind without a name of
// its own is still accepted and shown by the end of its media type, as with image.
TEST(OpenDocument, RecognisedByTheStoredMimetypeEntryFirst) {
    const std::string odp = "application/vnd.oasis.opendocument.presentation";
    const struct {
        const char* Name;
        Bytes Archive;
        std::string Format;  // empty: not taken
    } cases[] = {
        {"presentation", packageOf(odp, {}), "OpenDocument presentation"},
        {"drawing", packageOf("application/vnd.oasis.opendocument.graphics", {}), "OpenDocument drawing"},
        {"a kind not listed", packageOf("application/vnd.oasis.opendocument.image", {}), "OpenDocument image"},
        {"EPUB", packageOf("application/epub+zip", {}), "EPUB book"},
        {"mimetype deflated", rawZipOf({rawDeflated("mimetype", odp)}), ""},
        {"mimetype not first", rawZipOf({rawStored("a", "b"), rawStored("mimetype", odp)}), ""},
        {"another media type", packageOf("application/zip", {}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Info info = readableOf(c.Archive);
        // at() throws on a missing key, so count() is asked first. A missing Format then compares
        // equal to the empty string that marks a refused archive.
        EXPECT_EQ(info.count("Format") ? info.at("Format") : "", c.Format);
    }
}

// The readers are called only after recognition, but a file may change in
// between: what is no package then still names its kind and nothing more.
TEST(OpenDocument, ReadersGivenNoPackageNameTheKindOnly) {
    // The inputs are an empty file, a bare ZIP signature with no archive behind it, and a readable
    // ZIP of another media type. Both parsers run on the same reader, so the second must not
    // depend on where the first left it.
    for (const Bytes& bytes : {Bytes{}, bytesOf("PK\x03\x04"), packageOf("application/zip", {})}) {
        MemoryReader r(bytes);
        Info odf, epub;
        parseOdf(r, odf);
        parseEpub(r, epub);
        EXPECT_EQ(odf, (Info{{"Format", "OpenDocument"}}));
        EXPECT_EQ(epub, (Info{{"Format", "EPUB book"}}));
    }
}

TEST(OpenDocument, ThumbnailIsThePreview) {
    const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + "thumb";
    const Bytes odt =
        packageOf("application/vnd.oasis.opendocument.text", {rawStored("Thumbnails/thumbnail.png", png)});
    MemoryReader r(odt);
    EmbeddedPicture p;
    ASSERT_TRUE(odfPicture(r, p));
    EXPECT_EQ(p.Bytes, png);
    // The entry keeps its .png name but its content begins like a JPEG. The content decides, so no
    // picture is given.
    const Bytes notPng = packageOf("application/vnd.oasis.opendocument.text",
                                   {rawStored("Thumbnails/thumbnail.png", "\xFF\xD8\xFF not a png")});
    MemoryReader r2(notPng);
    EXPECT_FALSE(odfPicture(r2, p));
}

// Days are folded into hours and hours do not wrap at 24: P1DT1H is 24 + 1 = 25:00:00. Fractions
// of a second are dropped, so 12.5 shows as 12. A year, a missing P, an unknown unit, a number
// without a unit or a duration with no parts gives an empty text.
TEST(OpenDocument, EditingDurations) {
    const std::pair<const char*, const char*> cases[] = {
        {"PT1H2M3S", "1:02:03"},
        {"P1DT1H", "25:00:00"},
        {"PT0S", "0:00:00"},
        {"PT12.5S", "0:00:12"},
        {"PT90M", "1:30:00"},
        {"P1Y", ""},
        {"PT", ""},
        {"1H", ""},
        {"PT5X", ""},
        {"PT5", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(isoDurationText(in), out) << in;
}

TEST(Epub, Epub3PackageAndCover) {
    // Repeated values join with "; ", as the two authors do. A creator with another role gets its
    // own field, named after the role code.
    EXPECT_EQ(readableOf(buildEpub()), (Info{
                                           {"Format", "EPUB book"},
                                           {"EPUB Version", "3.0"},
                                           {"Identifier", "urn:uuid:1234"},
                                           {"Title", "The Engine"},
                                           {"Author", "Ada Lovelace; Charles Babbage"},
                                           {"Creator (edt)", "Mary Shelley"},
                                           {"Publisher", "Press"},
                                           {"Date", "2022-03-15"},
                                           {"Language", "en-GB"},
                                           {"Subject", "Computing; History"},
                                           {"Description", "A book"},
                                           {"Rights", "CC BY"},
                                           {"Modified", "2023-01-02T03:04:05Z"},
                                       }));
    const Bytes book = buildEpub();
    MemoryReader r(book);
    EmbeddedPicture p;
    ASSERT_TRUE(epubPicture(r, p));
    EXPECT_EQ(p.Bytes, std::string("\x89PNG\r\n\x1A\n", 8) + "cover");
}

// In EPUB 2 the role is an attribute of the creator, and the cover is found in two steps: the meta
// element named cover gives the id c, and the manifest item with that id gives the href. The
// decoder sees only the XML, so the href is returned as written, not resolved against an archive.
TEST(Epub, Epub2RolesAndCoverMeta) {
    const std::string opf = opfXml("2.0",
                                   "<dc:title>Old</dc:title><dc:creator opf:role=\"aut\">A</dc:creator>"
                                   "<dc:creator opf:role=\"ill\">I</dc:creator><meta name=\"cover\" content=\"c\"/>",
                                   "<item id=\"c\" href=\"img/c.jpg\" media-type=\"image/jpeg\"/>");
    const EpubPackage p = decodeEpubPackage(opf);
    EXPECT_EQ(p.Fields, (Info{{"EPUB Version", "2.0"}, {"Title", "Old"}, {"Author", "A"}, {"Creator (ill)", "I"}}));
    EXPECT_EQ(p.CoverHref, "img/c.jpg");
}

// Each book is recognised as an EPUB but yields neither title nor cover. In the last case the
// package itself can be read and its cover entry exists, but that entry is XML and not a picture.
TEST(Epub, ContainersThatLeadNowhere) {
    const struct {
        const char* Name;
        Bytes Book;
    } cases[] = {
        {"a container naming itself",
         packageOf("application/epub+zip",
                   {rawDeflated("META-INF/container.xml", epubContainerXml("META-INF/container.xml"))})},
        {"a package that is missing",
         packageOf("application/epub+zip", {rawDeflated("META-INF/container.xml", epubContainerXml("gone.opf"))})},
        {"no container", packageOf("application/epub+zip", {})},
        {"a package naming the container as its cover",
         packageOf("application/epub+zip", {rawDeflated("META-INF/container.xml", epubContainerXml("p.opf")),
                                            rawDeflated("p.opf", opfXml("3.0", "",
                                                                        "<item href=\"META-INF/container.xml\" "
                                                                        "properties=\"cover-image\"/>"))})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Info info = readableOf(c.Book);
        EXPECT_EQ(info.at("Format"), "EPUB book");
        EXPECT_EQ(info.count("Title"), 0u);
        MemoryReader r(c.Book);
        EmbeddedPicture p;
        EXPECT_FALSE(epubPicture(r, p));
    }
}

// A href is relative to the folder of the package file, so ./x/../y.png in a/b/p.opf becomes
// a/b/y.png. A leading slash starts at the archive's root, %20 is decoded and the fragment is cut
// off. A path that climbs above the root, or one with a URL scheme, gives an empty result.
TEST(Epub, HrefsResolveInsideTheArchive) {
    const struct {
        const char* Base;
        const char* Href;
        const char* Path;
    } cases[] = {
        {"OEBPS/content.opf", "images/c.png", "OEBPS/images/c.png"},
        {"OEBPS/content.opf", "../c.png", "c.png"},
        {"content.opf", "c%20d.png#x", "c d.png"},
        {"a/b/p.opf", "./x/../y.png", "a/b/y.png"},
        {"p.opf", "../../etc/passwd", ""},
        {"p.opf", "http://example.com/c.png", ""},
        {"a/p.opf", "/top.png", "top.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(resolveEpubHref(c.Base, c.Href), c.Path) << c.Href;
}
