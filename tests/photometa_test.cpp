/*
 * Checks how photo metadata from IPTC, EXIF, XMP and the XP tags ends up in the readable map,
 * first for single blocks and then for whole JPEG and PNG files that carry several. The source
 * handled first keeps a plain key; a later one with a different value goes under a key with its
 * own prefix, such as "IPTC Artist". That handling order does not depend on where the blocks stand
 * in the file. Comparisons with the raw map make sure that these additions stay out of the exact
 * reading.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "extractors/exif/exif.h"
#include "extractors/exif/exifnames.h"
#include "extractors/exif/tiffwalk.h"
#include "extractors/extractors.h"
#include "extractors/iptc/iptc.h"
#include "support/iptc_fixtures.h"
#include "support/jpeg_fixtures.h"
#include "support/png_fixtures.h"
#include "support/xmp_fixtures.h"

using namespace fixtures;

namespace {

// Takes the map by value and parses on top of it, so a test can pass in what an earlier source has
// already set and see how IPTC gives way.
Info iptc(const Bytes& iim, Info readable = {}) {
    parseIPTC(ByteView{iim.data(), iim.size()}, readable);
    return readable;
}

Bytes concat(const std::vector<Bytes>& parts) {
    Bytes b;
    for (const Bytes& p : parts) append(b, p);
    return b;
}

// Both readings of a JPEG.
std::pair<Info, Info> readJpeg(const Bytes& jpeg) {
    MemoryReader r(jpeg);
    Info raw, readable;
    parseJPEG(r, raw, readable);
    return {raw, readable};
}

Info readableExif(const Bytes& tiff) {
    Info raw, readable;
    parseEXIF(ByteView{tiff.data(), tiff.size()}, raw, readable);
    return readable;
}

Bytes utf16le(const std::u16string& s) {
    Bytes b;
    for (char16_t c : s) putU16le(b, static_cast<uint16_t>(c));
    putU16le(b, 0);
    return b;
}

}  // namespace

// Several rules show in the expected map: repeated 2:25 datasets are joined with "; ", the
// trailing space of 2:120 is dropped, and the date in 2:55 is combined with the time in 2:60. Thus
// "20230914" and "183005+0200" give "2023:09:14 18:30:05+02:00".
TEST(IptcDatasets, RecordTwoFields) {
    const Bytes iim = concat({
        iimDataset(2, 0, std::string("\x00\x04", 2)),  // record version, not read
        iimDataset(2, 5, "Harbour"),
        iimDataset(2, 25, "sea"),
        iimDataset(2, 25, "boats"),
        iimDataset(2, 80, "Ann Lee"),
        iimDataset(2, 90, "Bergen"),
        iimDataset(2, 92, "Bryggen"),
        iimDataset(2, 95, "Vestland"),
        iimDataset(2, 101, "Norway"),
        iimDataset(2, 110, "Agency"),
        iimDataset(2, 116, "(c) Ann"),
        iimDataset(2, 120, "Boats at dusk "),
        iimDataset(2, 55, "20230914"),
        iimDataset(2, 60, "183005+0200"),
        iimDataset(3, 5, "record 3 is not read"),
    });
    EXPECT_EQ(iptc(iim), (Info{{"Title", "Harbour"},
                               {"Keywords", "sea; boats"},
                               {"Artist", "Ann Lee"},
                               {"City", "Bergen"},
                               {"Location", "Bryggen"},
                               {"State", "Vestland"},
                               {"Country", "Norway"},
                               {"Credit", "Agency"},
                               {"Copyright", "(c) Ann"},
                               {"Description", "Boats at dusk"},
                               {"Date Created", "2023:09:14 18:30:05+02:00"}}));
}

TEST(IptcDatasets, CharacterSetsLengthsAndDamage) {
    const std::string utf8Name = "Bj\xC3\xB8rn";
    // Without a 1:90 dataset that names UTF-8, text is read as Latin-1: the byte F8 becomes C3 B8.
    // A 1:90 naming another set changes nothing about that. Damage ends the walk but keeps the
    // fields read before it, and a date that is not eight digits sets no key.
    const struct {
        const char* Name;
        Bytes Iim;
        Info Expected;
    } cases[] = {
        {"Latin-1 without 1:90", iimDataset(2, 80, "Bj\xF8rn"), {{"Artist", utf8Name}}},
        {"UTF-8 named by 1:90",
         concat({iimDataset(1, 90, "\x1B%G"), iimDataset(2, 80, utf8Name)}),
         {{"Artist", utf8Name}}},
        {"1:90 naming another set",
         concat({iimDataset(1, 90, "\x1B(B"), iimDataset(2, 80, "Bj\xF8rn")}),
         {{"Artist", utf8Name}}},
        {"extended length",
         [] {
             // Tag marker, record 2, dataset 120, then a length field with its high bit set: the
             // low 15 bits of 0x8004 say that four length bytes follow, and those give 5, the size
             // of "Long.". The next case claims nine length bytes and is refused, although they
             // spell a length of 1.
             Bytes b{0x1C, 2, 120, 0x80, 0x04, 0, 0, 0, 5};
             append(b, "Long.");
             return b;
         }(),
         {{"Description", "Long."}}},
        {"extended length of too many bytes", Bytes{0x1C, 2, 120, 0x80, 0x09, 0, 0, 0, 0, 0, 0, 0, 0, 1, 'x'}, {}},
        {"dataset past the block keeps what came before",
         [] {
             Bytes b = iimDataset(2, 5, "Kept");
             // 0xFF00 has the high bit set as well, so it announces 0x7F00 = 32,512 length bytes
             // where just five bytes are left.
             append(b, Bytes{0x1C, 2, 120, 0xFF, 0x00});
             append(b, "short");
             return b;
         }(),
         {{"Title", "Kept"}}},
        {"no tag marker ends the walk",
         concat({iimDataset(2, 5, "A"), Bytes{0x00}, iimDataset(2, 90, "B")}),
         {{"Title", "A"}}},
        {"date without time", iimDataset(2, 55, "20230914"), {{"Date Created", "2023:09:14"}}},
        {"malformed date", iimDataset(2, 55, "2023-9-1"), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(iptc(c.Iim), c.Expected) << c.Name;
    EXPECT_EQ(iptc(iimDataset(2, 116, "IPTC"), {{"Copyright", "EXIF"}}),
              (Info{{"Copyright", "EXIF"}, {"IPTC Copyright", "IPTC"}}));
}

TEST(IptcDatasets, ImageResources) {
    const Bytes iim = iimDataset(2, 5, "T");
    // The first block has five data bytes, and image resources are padded to an even size, so the
    // search must step over the pad byte to find the second block.
    const Bytes run = concat({imageResource(1036, Bytes(5, 1), "odd"), imageResource(1028, iim, "")});
    ByteView found;
    ASSERT_TRUE(findImageResource(ByteView{run.data(), run.size()}, resourceIptc, found));
    // The view is copied into a Bytes because ByteView only refers to bytes inside run; the
    // comparison is then by content.
    EXPECT_EQ(Bytes(found.Data, found.Data + found.Size), iim);
    EXPECT_FALSE(findImageResource(ByteView{run.data(), run.size()}, 1060, found));
    Bytes bad = run;
    // Spoils the signature of the first block alone. The wanted block behind it is intact, yet the
    // search stops at the first one it cannot recognise.
    bad[0] = 'X';
    EXPECT_FALSE(findImageResource(ByteView{bad.data(), bad.size()}, resourceIptc, found));
    // Takes three of the six bytes of the IPTC data, so the block announces more than is left and
    // is refused rather than returned short.
    Bytes cut(run.begin(), run.end() - 3);
    EXPECT_FALSE(findImageResource(ByteView{cut.data(), cut.size()}, resourceIptc, found));
}

TEST(ExifReadableFields, NewFieldsBothByteOrders) {
    // Every field is checked in both byte orders with one expected map, so a value read in a fixed
    // order fails in one of the two rounds.
    for (const bool le : {true, false}) {
        TiffBuilder t(le);
        const int ifd0 = t.addIfd(), exif = t.addIfd();
        t.ascii(ifd0, 0x010E, "A lake");  // ImageDescription
        t.shortValue(ifd0, 0x4746, 4);    // Rating
        t.ascii(ifd0, tiffDateTime, "2024:05:01 10:00:00");
        t.pointer(ifd0, tiffExifPointer, exif);
        t.ascii(exif, tiffDateTimeOriginal, "2024:05:01 09:00:00");
        t.ascii(exif, 0x9004, "2024:05:01 09:00:01");  // DateTimeDigitized
        // Each offset belongs to one date: 0x9010 to the modification date, 0x9011 to the original
        // one. The original date also takes the fraction "25" and becomes "09:00:00.25-05:30". The
        // digitized date has no offset, and its fraction "x1" is dropped, so it stays as stored.
        t.ascii(exif, 0x9010, "+01:00");
        t.ascii(exif, 0x9011, "-05:30");
        t.ascii(exif, 0x9291, "25");
        t.ascii(exif, 0x9292, "x1");  // not digits: left off
        t.shortValue(exif, 0x8822, 3);
        t.shortValue(exif, 0x9207, 5);
        t.shortValue(exif, 0x9209, 0x19);
        t.shortValue(exif, 0xA403, 1);
        // Type 10 is a signed rational, two 32-bit numbers: -2 as 0xFFFFFFFE, then 3, shown as
        // "-2/3". This call takes finished bytes, so the lambda has to write them in the byte
        // order of the builder itself.
        t.raw(exif, 0x9204, 10, 1, [&] {
            Bytes b;
            le ? putU32le(b, uint32_t(-2)) : putU32be(b, uint32_t(-2));
            le ? putU32le(b, 3) : putU32be(b, 3);
            return b;
        }());
        t.ascii(exif, 0xA431, "SN123");
        t.ascii(exif, 0xA433, "Sigma");
        t.ascii(exif, 0xA435, "LS9");
        // The explicit length keeps the three NULs that fill the character code up to eight bytes;
        // without them the text would begin inside the code. The two trailing spaces of the
        // comment are trimmed from the result.
        Bytes comment = bytesOf(std::string("ASCII\0\0\0", 8));
        append(comment, "Hello  ");
        t.raw(exif, 0x9286, 7, static_cast<uint32_t>(comment.size()), comment);
        const Info readable = readableExif(t.build());
        const Info expected{{"Description", "A lake"},
                            {"Rating", "4"},
                            {"Date Modified", "2024:05:01 10:00:00+01:00"},
                            {"DateTime Original", "2024:05:01 09:00:00.25-05:30"},
                            {"DateTime Digitized", "2024:05:01 09:00:01"},
                            {"Exposure Program", "Aperture-priority AE"},
                            {"Metering Mode", "Multi-segment"},
                            {"Flash", "Auto, Fired"},
                            {"White Balance", "Manual"},
                            {"Exposure Bias", "-2/3"},
                            {"Serial Number", "SN123"},
                            {"Lens Make", "Sigma"},
                            {"Lens Serial Number", "LS9"},
                            {"User Comment", "Hello"}};
        EXPECT_EQ(readable, expected) << (le ? "II" : "MM");
        // The exact reading's dates stay as stored.
        Info raw, decoded;
        const Bytes tiff = t.build();
        parseEXIF(ByteView{tiff.data(), tiff.size()}, raw, decoded);
        EXPECT_EQ(raw.at("Date Modified"), "2024:05:01 10:00:00");
        EXPECT_EQ(raw.count("Description"), 0u);
    }
}

TEST(ExifReadableFields, CodedValuesAndComments) {
    EXPECT_EQ(exifvalue::exposureBiasText(0), "0");
    EXPECT_EQ(exifvalue::exposureBiasText(1), "+1");
    EXPECT_EQ(exifvalue::exposureBiasText(0.5), "+1/2");
    EXPECT_EQ(exifvalue::exposureBiasText(1.0 / 3), "+1/3");
    // Values near a simple fraction are written as one, others as a decimal. 0.7 is about 0.033
    // away from 2/3, which is too far, so it stays "+0.7". Zero gets no sign.
    EXPECT_EQ(exifvalue::exposureBiasText(0.7), "+0.7");
    EXPECT_EQ(exifvalue::flashName(0x10), "Off, Did not fire");
    // A flash value without a name is shown as its decimal number, and 0x99 is 153.
    EXPECT_EQ(exifvalue::flashName(0x99), "153");
    EXPECT_EQ(exifvalue::meteringModeName(255), "Other");
    const struct {
        const char* Name;
        // Built with explicit lengths, since the codes and the UTF-16 text contain NULs that would
        // end a plain literal early.
        std::string Stored;
        // The byte order matters for UNICODE text without a mark. In the third case the mark FE FF
        // says big-endian and overrides the false given here.
        bool BigEndian;
        std::string Expected;
    } comments[] = {
        {"UNICODE in the block's order", std::string("UNICODE\0H\0i\0", 12), false, "Hi"},
        {"UNICODE big-endian", std::string("UNICODE\0\0H\0i", 12), true, "Hi"},
        {"UNICODE with a byte-order mark", std::string("UNICODE\0\xFE\xFF\0H\0i", 14), false, "Hi"},
        {"undefined code read as ASCII", std::string("\0\0\0\0\0\0\0\0note", 12), false, "note"},
        {"JIS not decoded", std::string("JIS\0\0\0\0\0ab", 10), false, ""},
        {"shorter than its code", "ASCII", false, ""},
        {"blank", std::string("ASCII\0\0\0    ", 12), false, ""},
    };
    for (const auto& c : comments) {
        const Bytes b = bytesOf(c.Stored);
        EXPECT_EQ(exifvalue::userCommentText(ByteView{b.data(), b.size()}, c.BigEndian), c.Expected) << c.Name;
    }
}

TEST(JpegSideMetadata, ExifThenIptcThenXmpThenXpTags) {
    // XP tags are BYTE entries holding UTF-16LE.
    TiffBuilder sized(true);
    const int s0 = sized.addIfd();
    sized.ascii(s0, 0x013B, "EXIF Artist");
    for (const auto& [tag, text] : std::vector<std::pair<uint16_t, std::u16string>>{
             {0x9C9B, u"XP title \u00E9"}, {0x9C9D, u"Ann Lee"}, {0x9C9E, u"sea; boats"}}) {
        // The count passed below is in bytes, terminator included, because the entries have type
        // 1, BYTE, and not a 16-bit type.
        const Bytes b = utf16le(text);
        sized.raw(s0, tag, 1, static_cast<uint32_t>(b.size()), b);
    }
    const Bytes tiff = sized.build();
    // Carries the same EXIF block as the rich file but neither IPTC nor XMP, so equal raw maps
    // show that those two add nothing to the exact reading. It also shows the XP title taking the
    // plain "Title" key when no other source has one.
    const Bytes plain = jpegOf({exifSegment(tiff), jpegSegment(0xC0, frameHeader(8, 8))});
    const Bytes rich = jpegOf({
        exifSegment(tiff),
        photoshopSegment(imageResource(
            1028, concat({iimDataset(2, 80, "IPTC By-line"), iimDataset(2, 25, "sea"), iimDataset(2, 25, "boats")}))),
        xmpSegment(xmpPacket("xmp:Rating=\"5\" photoshop:City=\"Bergen\"",
                             "<dc:creator><rdf:Seq><rdf:li>EXIF Artist</rdf:li></rdf:Seq></dc:creator>"
                             "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">XMP title</rdf:li></rdf:Alt>"
                             "</dc:title>")),
        jpegSegment(0xC0, frameHeader(8, 8)),
    });
    const auto [plainRaw, plainReadable] = readJpeg(plain);
    const auto [raw, readable] = readJpeg(rich);
    EXPECT_EQ(raw, plainRaw) << "the exact reading never changes";
    EXPECT_EQ(plainReadable.at("Title"), "XP title \xC3\xA9");
    EXPECT_EQ(plainReadable.at("Author"), "Ann Lee");
    // Traces the order. EXIF sets Artist first, so the different IPTC by-line becomes "IPTC
    // Artist", while the XMP creator equals the EXIF value and adds nothing. XMP sets Title before
    // the XP tags are looked at, so theirs becomes "XP Title". The XP keywords equal the joined
    // IPTC ones and leave no second key.
    EXPECT_EQ(readable, (Info{{"Artist", "EXIF Artist"},
                              {"IPTC Artist", "IPTC By-line"},
                              {"Author", "Ann Lee"},
                              {"City", "Bergen"},
                              {"Keywords", "sea; boats"},
                              {"Rating", "5"},
                              {"Title", "XMP title"},
                              {"XP Title", "XP title \xC3\xA9"},
                              {"Image Width", "8"},
                              {"Image Height", "8"}}));
}

TEST(JpegSideMetadata, ExtendedXmp) {
    const std::string guid = "0123456789ABCDEF0123456789ABCDEF";
    const std::string main = xmpPacket("xmpNote:HasExtendedXMP=\"" + guid + "\" xmp:Rating=\"2\"");
    const std::string extended = xmpPacket("", "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" +
                                                   std::string(3000, 'd') + "</rdf:li></rdf:Alt></dc:description>");
    const uint32_t full = static_cast<uint32_t>(extended.size());
    // Three pieces that cover the packet without gap or overlap, at offsets 0, 1000 and 2000. The
    // description alone has 3000 characters, so it runs through the middle piece and cannot be
    // read without it.
    const std::string a = extended.substr(0, 1000), b = extended.substr(1000, 1000), c = extended.substr(2000);
    const struct {
        const char* Name;
        std::vector<Bytes> Segments;
        // True only if every byte of the packet is there and its GUID is the one the main packet
        // names. In the second case a chunk comes before the main packet, so chunks have to be
        // kept until the name is known. The last case holds a complete packet under another GUID,
        // which must be ignored.
        bool Described;
    } cases[] = {
        {"chunks in order",
         {xmpSegment(main), extendedXmpSegment(guid, full, 0, a), extendedXmpSegment(guid, full, 1000, b),
          extendedXmpSegment(guid, full, 2000, c)},
         true},
        {"chunks out of order",
         {extendedXmpSegment(guid, full, 2000, c), xmpSegment(main), extendedXmpSegment(guid, full, 0, a),
          extendedXmpSegment(guid, full, 1000, b)},
         true},
        {"a chunk missing",
         {xmpSegment(main), extendedXmpSegment(guid, full, 0, a), extendedXmpSegment(guid, full, 2000, c)},
         false},
        {"a GUID the packet does not name",
         {xmpSegment(main), extendedXmpSegment(std::string(32, 'F'), full, 0, extended)},
         false},
    };
    for (const auto& k : cases) {
        std::vector<Bytes> segments = k.Segments;
        // Every list gets a frame header at the end, behind all the metadata segments.
        segments.push_back(jpegSegment(0xC0, frameHeader(8, 8)));
        const Info readable = readJpeg(jpegOf(segments)).second;
        // The rating stands in the main packet, so it must survive even when the extended part is
        // unusable.
        EXPECT_EQ(readable.at("Rating"), "2") << k.Name;
        EXPECT_EQ(readable.count("Description"), k.Described ? 1u : 0u) << k.Name;
    }
}

TEST(PngSideMetadata, XmpInItxt) {
    const Bytes png = pngOf(4, 4, {iTXtChunk("XML:com.adobe.xmp", photoXmp(), ""), iendChunk()});
    MemoryReader r(png);
    Info raw, readable;
    parsePNG(r, raw, readable);
    EXPECT_EQ(readable.at("Rating"), "4");
    EXPECT_EQ(readable.at("Title"), "Bridge");
    // XMP fields appear in the readable map alone. The check below shows that the chunk's own text
    // entry is kept beside the fields read from it.
    EXPECT_EQ(raw.count("Rating"), 0u);
    EXPECT_EQ(readable.count("PNG XML:com.adobe.xmp"), 1u);
}

TEST(PngSideMetadata, ExifChunkBeforeXmpWhateverTheirOrder) {
    TiffBuilder t(true);
    const int ifd0 = t.addIfd();
    t.ascii(ifd0, 0x010F, "Canon");
    const Bytes title = utf16le(u"XP title");
    t.raw(ifd0, 0x9C9B, 1, static_cast<uint32_t>(title.size()), title);
    const Bytes xmp = iTXtChunk("XML:com.adobe.xmp", xmpPacket("tiff:Make=\"Nikon\" xmp:Rating=\"3\""), "");
    // The XMP chunk stands first in the file, yet EXIF must win the plain key: "Canon" becomes
    // "Camera Make" and "Nikon" goes to "XMP Camera Make". A reader that handled chunks as they
    // come would swap the two.
    const Bytes png = pngOf(4, 4, {xmp, pngChunk("eXIf", t.build()), iendChunk()});
    // The same image without the eXIf chunk; equal raw maps show that the exact reading takes
    // nothing from that chunk.
    const Bytes plain = pngOf(4, 4, {xmp, iendChunk()});
    MemoryReader r(png), rPlain(plain);
    Info raw, readable, plainRaw, plainReadable;
    parsePNG(r, raw, readable);
    parsePNG(rPlain, plainRaw, plainReadable);
    EXPECT_EQ(raw, plainRaw) << "the exact reading never changes";
    EXPECT_EQ(readable.at("Camera Make"), "Canon");
    EXPECT_EQ(readable.at("XMP Camera Make"), "Nikon");
    EXPECT_EQ(readable.at("Rating"), "3");
    // The packet has no title, so the XP tag gets the plain key.
    EXPECT_EQ(readable.at("Title"), "XP title");
    // A damaged block gives nothing and breaks nothing.
    const Bytes damaged = pngOf(4, 4, {pngChunk("eXIf", Bytes{'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F}), iendChunk()});
    // The block's header is well formed, but its first directory offset is 0x7FFFFFFF, far beyond
    // the eight bytes it holds. The size from the image header must still come through.
    MemoryReader rDamaged(damaged);
    Info dRaw, dReadable;
    parsePNG(rDamaged, dRaw, dReadable);
    EXPECT_EQ(dReadable.at("Image Width"), "4");
    EXPECT_EQ(dReadable.count("Camera Make"), 0u);
}
