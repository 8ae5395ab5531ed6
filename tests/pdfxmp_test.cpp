/*
 * Checks how the XMP packet named by a PDF's catalog is found, unpacked and merged. Most tests
 * build a file whose catalog points at object 5 and compare the Metadata text of readPdfStructure
 * with the packet, where an empty string means none was taken. The last one goes through parsePDF
 * and looks at which source wins when the Info dictionary and the packet both have a value.
 */
#include <gtest/gtest.h>

#include "extractors/extractors.h"
#include "extractors/pdf/pdfxref.h"
#include "extractors/source/bytesource.h"
#include "support/pdf_fixtures.h"

using namespace fixtures;

namespace {

const std::string packet =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">T</rdf:li>"
    "</rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";

// Writes /Length itself from the size of the data, so the dictionary text passed in must not carry
// one. The line break before "endstream" is not counted. For deflated data the length is that of
// the compressed bytes.
std::string streamObject(const std::string& dictionary, const std::string& data) {
    return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string metadataOf(const Bytes& file) {
    MemoryReader r(file);
    ByteSource src(r, 4 << 20);
    // Loads the whole file and keeps it in a local, because the string_view passed below points
    // into this buffer and needs it alive during the call.
    std::vector<uint8_t> all = src.prefix(0, static_cast<size_t>(src.size()));
    HeavyFilePermit permit;
    return readPdfStructure(src, std::string_view(reinterpret_cast<const char*>(all.data()), all.size()), permit, 0)
        .Metadata;
}

// Fixes the numbering the tests share: the page tree has to be object 2 and the metadata stream
// object 5.
const std::string catalogWithMetadata = "<< /Type /Catalog /Pages 2 0 R /Metadata 5 0 R >>";
const std::string pages = "<< /Type /Pages /Kids [] /Count 1 >>";

}  // namespace

TEST(PdfMetadata, ThePacketOfTheCatalogsMetadataStream) {
    // FlateDecode is undone whether given as a name or in an array. A filter the reader does not
    // undo, a length of 99999 in a far shorter file and a dictionary without a stream each give an
    // empty result rather than partial or still encoded bytes.
    const struct {
        const char* Name;
        std::string Stream;
        std::string Expected;
    } cases[] = {
        {"unfiltered", streamObject("/Type /Metadata /Subtype /XML", packet), packet},
        {"deflated", streamObject("/Type /Metadata /Subtype /XML /Filter /FlateDecode", deflated(packet)), packet},
        {"deflated, the filter in an array", streamObject("/Type /Metadata /Filter [/FlateDecode]", deflated(packet)),
         packet},
        {"another filter", streamObject("/Type /Metadata /Filter /ASCIIHexDecode", "3c3f>"), ""},
        {"a length past the file", "<< /Type /Metadata /Length 99999 >>\nstream\n" + packet + "\nendstream", ""},
        {"no stream at all", "<< /Type /Metadata >>", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        PdfWriter w;
        w.object(1, catalogWithMetadata);
        w.object(2, pages);
        w.object(5, c.Stream);
        w.xrefTable("/Size 6 /Root 1 0 R");
        EXPECT_EQ(metadataOf(w.bytes()), c.Expected);
    }
}

TEST(PdfMetadata, ThroughCrossReferenceStreamsAndIndirectLengths) {
    PdfWriter w;
    w.objectStream(7, {{1, catalogWithMetadata}, {2, pages}});
    // The length is a reference to object 6, which is written after the stream, so the reader must
    // resolve it through the cross-reference stream before it can cut out the data. The metadata
    // stream stays outside object stream 7 because PDF does not allow a stream inside one.
    w.object(5, "<< /Type /Metadata /Length 6 0 R >>\nstream\n" + packet + "\nendstream");
    w.object(6, std::to_string(packet.size()));
    w.xrefStream(8, "/Size 9 /Root 1 0 R");
    EXPECT_EQ(metadataOf(w.bytes()), packet);
}

TEST(PdfMetadata, NoneFromAnEncryptedFileOrAMissingObject) {
    PdfWriter w;
    w.object(1, catalogWithMetadata);
    w.object(2, pages);
    w.object(5, streamObject("/Type /Metadata", packet));
    // The packet's bytes are plain here, so the empty result comes from the /Encrypt entry alone.
    w.xrefTable("/Size 6 /Root 1 0 R /Encrypt << /Filter /Standard >>");
    EXPECT_EQ(metadataOf(w.bytes()), "");
    PdfWriter m;
    m.object(1, catalogWithMetadata);
    m.object(2, pages);
    // The catalog still refers to object 5, but /Size 3 covers only numbers 0 to 2 and no such
    // object is written.
    m.xrefTable("/Size 3 /Root 1 0 R");
    EXPECT_EQ(metadataOf(m.bytes()), "");
}

TEST(PdfMetadata, AnInflationBombStaysWithinTheBudget) {
    // A megabyte of deflate data that would inflate to far more than the file's budget.
    const std::string bomb = deflated(packet + std::string(uint64_t{64} << 20, ' '));
    PdfWriter w;
    w.object(1, catalogWithMetadata);
    w.object(2, pages);
    // The data starts with a valid packet followed by 64 MiB of spaces, so an empty result also
    // shows that the part inflated before the budget ran out is not returned.
    w.object(5, streamObject("/Type /Metadata /Filter /FlateDecode", bomb));
    w.xrefTable("/Size 6 /Root 1 0 R");
    EXPECT_EQ(metadataOf(w.bytes()), "");
    const Bytes file = w.bytes();
    MemoryReader r(file);
    Info raw, decoded;
    parsePDF(r, raw, decoded);
    // Giving up on the metadata must not cost the rest of the structure.
    EXPECT_EQ(decoded.at("Page Count"), "1");
}

// Many current writers leave the Info dictionary empty and keep the title and
// author in the catalog's XMP packet alone; where both have a value, Info's stands.
TEST(PdfMetadata, ThePacketFillsTheReadableReadingBesideTheInfoDictionary) {
    const std::string withCreator =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
        "xmp:CreatorTool=\"Writer\"><dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">T</rdf:li></rdf:Alt>"
        "</dc:title><dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">About</rdf:li></rdf:Alt>"
        "</dc:description><dc:creator><rdf:Seq><rdf:li>Ann</rdf:li></rdf:Seq></dc:creator></rdf:Description>"
        "</rdf:RDF></x:xmpmeta>";
    // Without an Info title the packet's "T" becomes the title and no second key appears. With
    // one, "Info title" keeps the key and "T" moves to "XMP Title".
    for (const bool withInfo : {false, true}) {
        PdfWriter w;
        w.object(1, catalogWithMetadata);
        w.object(2, pages);
        // The exact reading finds the Info entries wherever they stand in the file.
        w.object(3, withInfo ? "<< /Title (Info title) >>" : "<< >>");
        w.object(5, streamObject("/Type /Metadata /Subtype /XML", withCreator));
        w.xrefTable(withInfo ? "/Size 6 /Root 1 0 R /Info 3 0 R" : "/Size 6 /Root 1 0 R");
        const Bytes file = w.bytes();
        MemoryReader r(file);
        Info raw, decoded;
        parsePDF(r, raw, decoded);
        // operator[] adds an empty value for a missing key, so a missing entry fails the
        // comparison instead of throwing and skipping the checks that follow.
        EXPECT_EQ(decoded["Author"], "Ann") << withInfo;
        EXPECT_EQ(decoded["Creator"], "Writer") << withInfo;
        EXPECT_EQ(decoded["Subject"], "About") << withInfo;
        EXPECT_EQ(decoded["Title"], withInfo ? "Info title" : "T");
        EXPECT_EQ(decoded.count("XMP Title"), withInfo ? 1u : 0u);
        // The exact reading holds the Info dictionary alone.
        EXPECT_EQ(raw.count("Author"), 0u);
    }
}
