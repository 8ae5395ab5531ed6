/*
 * Each test builds a small file in memory, runs an extractor that fills two maps, the raw reading
 * and the decoded one, and compares the decoded values with UTF-8 text spelled out as bytes. The
 * tests start with the bare decoders, go on to ID3, PDF, PNG, Exif and RIFF input, and end with
 * reports and whole analysis records, where decoded text has to stay within a size bound. The raw
 * map is checked beside the decoded one wherever decoding must leave a value alone or the two
 * readings differ on purpose.
 */
#include <gtest/gtest.h>

#include "analysis/analyze.h"
#include "analysis/recordcap.h"
#include "extractors/exif/exif.h"
#include "extractors/extractors.h"
#include "extractors/pdf/pdfstring.h"
#include "extractors/text/textdecode.h"
#include "platform/text.h"
#include "reports/writers.h"
#include "support/id3_fixtures.h"
#include "support/jpeg_fixtures.h"
#include "support/pdf_fixtures.h"
#include "support/png_fixtures.h"
#include "support/riff_fixtures.h"

using namespace fixtures;

namespace {

// Both maps come from one parse of the same bytes, so a difference between them is due to decoding
// alone.
struct Readings {
    Info Raw, Decoded;
};

// The parsers also have a form that fills a single Info; the three-argument pointer type here is
// what selects the form that decodes as well. The raw map goes first, and since both maps have the
// same type, swapping them would still compile.
Readings readings(void (*parse)(Reader&, Info&, Info&), const Bytes& b) {
    MemoryReader r(b);
    Readings out;
    parse(r, out.Raw, out.Decoded);
    return out;
}

// Building a string from a bare literal stops at its first zero byte, which would cut most ID3 and
// UTF-16 samples short. The count covers embedded zeros but not the literal's own terminator:
// "\0\0" is passed with 2.
std::string str(const char* s, size_t n) { return std::string(s, n); }

// UTF-16 code units of ASCII-or-BMP text given as UTF-8, in either byte order.
std::string utf16Of(const std::string& utf8, bool bigEndian) {
    // No byte order mark is added, so callers prepend one where the case needs it. U+0416 comes
    // out as 04 16 in big-endian order and as 16 04 in little-endian order.
    std::string out;
    for (char16_t u : platform::utf8ToUtf16(utf8)) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}
std::string le(const std::string& s) { return utf16Of(s, false); }
std::string be(const std::string& s) { return utf16Of(s, true); }

// The end of a UTF-16 string is a whole zero code unit; a single zero byte would be half of an
// ordinary character such as "A".
const std::string nul2 = str("\0\0", 2);
const std::string bomLE = "\xFF\xFE", bomBE = "\xFE\xFF";
// U+FFFD in UTF-8, the mark expected wherever input bytes form no character.
const std::string fffd = "\xEF\xBF\xBD";

}  // namespace

// The first two lines tell the single-byte encodings apart: 0x80 stays the control character
// U+0080 in ISO-8859-1 but is the euro sign in Windows-1252. 0x81, which Windows-1252 leaves
// without a character, passes through as U+0081.
TEST(DecodedText, Encodings) {
    EXPECT_EQ(decode::latin1("Caf\xE9 \x80"), "Caf\xC3\xA9 \xC2\x80");
    EXPECT_EQ(decode::windows1252("\x80\x93Hi\x94\x81\xE9"), "\xE2\x82\xAC\xE2\x80\x9CHi\xE2\x80\x9D\xC2\x81\xC3\xA9");
    // A sequence cut off at the end costs one replacement per byte: E2 82 lacks its third byte and
    // gives two marks, while the complete C3 A9 before it survives.
    EXPECT_EQ(decode::utf8("A\xFF\xC3\xA9\xE2\x82"), "A" + fffd + "\xC3\xA9" + fffd + fffd);
    EXPECT_EQ(decode::utf8OrWindows1252("Caf\xC3\xA9"), "Caf\xC3\xA9");
    // The lone E9 is ill-formed as UTF-8, so the string is read as Windows-1252 instead and no
    // replacement mark appears.
    EXPECT_EQ(decode::utf8OrWindows1252("Caf\xE9"), "Caf\xC3\xA9");
    // A surrogate pair, a lone surrogate and an odd last byte.
    EXPECT_EQ(decode::utf16(str("\xD8\x34\xDD\x1E", 4), true), "\xF0\x9D\x84\x9E");
    // The unit D800 has no partner, so it is replaced, and the "A" behind it must not be swallowed
    // as its second half. The literal is split because "\xD8A" would be read as one longer hex
    // escape.
    EXPECT_EQ(decode::utf16(str("\x00\xD8"
                                "A\0",
                                4),
                            false),
              fffd + "A");
    EXPECT_EQ(decode::utf16(str("A\0B", 3), false), "A" + fffd);
    // PDFDocEncoding: accents, marks, the euro sign, and its undefined codes.
    EXPECT_EQ(decode::pdfDoc("\x18\x93\x80\xA0\xE9\x9F\xAD"),
              "\xCB\x98\xEF\xAC\x81\xE2\x80\xA2\xE2\x82\xAC\xC3\xA9" + fffd + fffd);
}

// The first byte of a text frame names its encoding: 0 for ISO-8859-1, 1 for UTF-16 with a mark, 2
// for UTF-16BE, 3 for UTF-8. With any other value, such as 7, the decoded text equals the raw
// text, encoding byte included.
TEST(DecodedId3, TextFramesByEncodingByte) {
    const struct {
        const char* What;
        // The version decides what a zero between values means: "A", zero, "B" is a list in 2.4
        // and decodes to "A / B", while in 2.3 the text ends at the zero and gives "A".
        uint8_t Major;
        std::string Body;
        std::string Decoded;
    } cases[] = {
        {"ISO-8859-1", 3, str("\0T\xEDtulo\0", 8), "T\xC3\xADtulo"},
        {"UTF-16 little-endian with BOM", 3, "\x01" + bomLE + le("T\xC3\xADtulo UTF-16") + nul2,
         "T\xC3\xADtulo UTF-16"},
        {"UTF-16 big-endian with BOM", 3, "\x01" + bomBE + be("\xD0\x96") + nul2, "\xD0\x96"},
        {"UTF-16 without BOM reads little-endian", 3, "\x01" + le("Hi"), "Hi"},
        {"UTF-16BE", 4, "\x02" + be("\xE6\x97\xA5\xE6\x9C\xAC") + nul2, "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"UTF-16BE that carries a little-endian BOM", 4, "\x02" + bomLE + le("Hi"), "Hi"},
        {"UTF-8", 4, "\x03\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82", "\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82"},
        {"ill-formed UTF-8", 4,
         "\x03"
         "A\xFF"
         "B",
         "A" + fffd + "B"},
        {"odd byte count", 3, "\x01" + bomLE + str("H\0i", 3), "H" + fffd},
        {"white space trimmed", 3, str("\0  Song \0", 9), "Song"},
        {"2.4 list", 4,
         str("\x03"
             "A\0B\0",
             5),
         "A / B"},
        {"2.4 UTF-16 list, each with its BOM", 4, "\x01" + bomLE + le("A") + nul2 + bomBE + be("B") + nul2, "A / B"},
        {"2.4 UTF-16 list, the second keeps the first's order", 4, "\x01" + bomBE + be("A") + nul2 + be("B"), "A / B"},
        {"2.4 list with an empty value", 4, str("\0A\0\0B", 5), "A / B"},
        {"2.3 takes the first value only", 3, str("\0A\0B", 4), "A"},
        {"unknown encoding keeps the raw text", 3,
         "\x07"
         "abc",
         "\x07"
         "abc"},
    };
    for (const auto& c : cases) {
        // The version goes to the tag and to the frame alike, because the two have to agree on the
        // layout being written.
        const Readings r = readings(parseMP3, id3Tag({c.Major, {}, {id3Frame("TIT2", bytesOf(c.Body), c.Major)}}));
        // at() throws on a missing key, so an entry that was not decoded fails the test rather
        // than comparing as an empty string.
        EXPECT_EQ(r.Decoded.at("Title"), c.Decoded) << c.What;
        // Entries that are not text frames have to appear unchanged in the decoded map too.
        EXPECT_EQ(r.Decoded.at("ID3 Version"), r.Raw.at("ID3 Version")) << c.What;
    }
}

TEST(DecodedId3, Comments) {
    const struct {
        const char* What;
        // The layout is encoding byte, three-letter language, description, terminator, text. In
        // "\0engDesc\0Text" the language is dropped and the other two parts are joined as "Desc:
        // Text"; an empty description leaves no colon behind.
        std::string Body;
        std::string Decoded;
    } cases[] = {
        {"description and text", str("\0engDesc\0Text", 13), "Desc: Text"},
        {"no description", str("\0eng\0Text", 9), "Text"},
        {"UTF-16, each part with its BOM",
         "\x01"
         "eng" +
             bomLE + le("D") + nul2 + bomLE + le("T\xC3\xABxt"),
         "D: T\xC3\xABxt"},
        {"UTF-16 without description",
         "\x01"
         "eng" +
             bomLE + nul2 + bomLE + le("Only"),
         "Only"},
        {"no terminator: all of it is the text", str("\0engOnly", 8), "Only"},
        {"too short for a language keeps the raw text", str("\0en", 3), "en"},
    };
    for (const auto& c : cases) {
        const Readings r = readings(parseMP3, id3Tag({3, {}, {id3Frame("COMM", bytesOf(c.Body), 3)}}));
        EXPECT_EQ(r.Decoded.at("Comment"), c.Decoded) << c.What;
    }
}

TEST(DecodedId3, TrailerAsLatin1) {
    // The filler keeps the trailer away from the start of the data, so it has to be found from the
    // end.
    Bytes b(1000, 0xFF);
    append(b, id3v1({"Caf\xE9", "Art", "", "1999", "Hi", 7}));
    const Readings r = readings(parseMP3, b);
    const Info expected = {{"Title", "Caf\xC3\xA9"}, {"Artist", "Art"}, {"Album", ""},     {"Year", "1999"},
                           {"Comment", "Hi"},        {"Track", "7"},    {"Genre", "Other"}};
    // Comparing whole maps also catches surplus entries, and it shows that an empty album remains
    // as an entry with an empty value.
    EXPECT_EQ(r.Decoded, expected);

    // A version 1 comment that is only a track number replaces the raw
    // comment, but decoded it is empty and leaves the version 2 one.
    Bytes both = id3Tag({3, {}, {id3Frame("COMM", bytesOf(str("\0eng\0V2", 7)), 3)}});
    append(both, id3v1({"", "", "", "", "", 7}));
    const Readings t = readings(parseMP3, both);
    // In a version 1.1 trailer the last byte of the comment field holds the track number, so an
    // empty comment still leaves the byte 7 there for the raw reading.
    EXPECT_EQ(t.Raw.at("Comment"), "\x07");
    EXPECT_EQ(t.Decoded.at("Comment"), "V2");
}

// Octal escapes take at most three digits: \101 is "A", \0612 is \061 ("1") followed by a plain
// "2", and \7 is the byte 7. An odd hex digit at the end is padded with zero, so 48 69 20 3
// becomes 48 69 20 30, "Hi 0".
TEST(DecodedPdf, StringsAndEncodings) {
    const struct {
        const char* What;
        std::string Value;  // as written behind "/Title "
        std::string Decoded;
    } cases[] = {
        {"escaped parentheses", "(Quarterly Report \\(draft\\))", "Quarterly Report (draft)"},
        {"named escapes", "(a\\nb\\rc\\td\\be\\ff\\\\g)", "a\nb\rc\td\be\ff\\g"},
        {"octal, one to three digits", "(\\101\\0612\\7)", "A12\x07"},
        {"unknown escape drops the backslash", "(\\q)", "q"},
        {"nested parentheses", "(a (b (c)) d)", "a (b (c)) d"},
        {"backslash before line ends", "(ab\\\ncd\\\r\nef\\\rgh)", "abcdefgh"},
        {"bare line ends become line feeds", "(a\r\nb\rc)", "a\nb\nc"},
        {"UTF-16BE literal", str("(\xFE\xFF\x00T\x00\xED)", 8), "T\xC3\xAD"},
        {"UTF-16BE literal in octal", "(\\376\\377\\000H\\000i)", "Hi"},
        {"UTF-16BE hex", "<FEFF0054 00ed>", "T\xC3\xAD"},
        {"hex, odd digit count", "<486920 3>", "Hi 0"},
        {"UTF-8 behind its BOM", "(\xEF\xBB\xBFT\xC3\xADtulo)", "T\xC3\xADtulo"},
        {"PDFDocEncoding above 0x7F", "(\x93\x80\xA0\xE9)", "\xEF\xAC\x81\xE2\x80\xA2\xE2\x82\xAC\xC3\xA9"},
    };
    for (const auto& c : cases) {
        // Escapes have to be resolved before the encoding is chosen. In the octal case the mark FE
        // FF exists only once \376\377 has been turned into bytes; looking for it earlier would
        // read the value as PDFDocEncoding.
        const Readings r = readings(parsePDF, buildPdf("1 0 obj << /Title " + c.Value + " >> endobj\n"));
        EXPECT_EQ(r.Decoded.at("Title"), c.Decoded) << c.What;
    }
}

TEST(DecodedPdf, WhichOccurrenceCounts) {
    auto decoded = [](const std::string& body) { return readings(parsePDF, buildPdf(body)); };
    // The first literal or hex string counts; the raw reading still takes literals only.
    Readings r = decoded("/Title <4869> /Title (Later)");
    // 48 69 is "Hi". The raw reading passes over the hex string and goes on to the next /Title, so
    // the two readings report different occurrences.
    EXPECT_EQ(r.Decoded.at("Title"), "Hi");
    EXPECT_EQ(r.Raw.at("Title"), "Later");
    // A hex string alone: found only in the decoded reading.
    r = decoded("/Author <FEFF00C9> /Title 5 0 R");
    EXPECT_EQ(r.Decoded.at("Author"), "\xC3\x89");
    EXPECT_EQ(r.Raw.count("Author"), 0u);
    // "5 0 R" refers to another object and is not a string, and no later /Title offers one.
    EXPECT_EQ(r.Decoded.count("Title"), 0u);
    // A dictionary and a broken hex string are no strings.
    EXPECT_EQ(decoded("/Title << /X 1 >> /Title <48zz> /Title (Ok)").Decoded.at("Title"), "Ok");
    // Unterminated: the data ends inside the string, so it and every entry
    // not yet found keep their raw text.
    r = decoded("/Subject (s) /Title (open ( /Author (Name)");
    // The raw reading ends at the first closing parenthesis. The decoded one counts nesting: three
    // open and one closes, so its string is still two levels deep when the data ends.
    EXPECT_EQ(r.Raw.at("Title"), "open ( /Author (Name");
    EXPECT_EQ(r.Decoded.at("Title"), r.Raw.at("Title"));
    EXPECT_EQ(r.Decoded.at("Author"), "Name");
    EXPECT_EQ(r.Decoded.at("Subject"), "s");
    EXPECT_EQ(r.Decoded.at("Pages (approx)"), r.Raw.at("Pages (approx)"));
    // No closing parenthesis at all: neither reading has the entry.
    EXPECT_EQ(decoded("/Title (never closed").Decoded.count("Title"), 0u);
}

TEST(DecodedPdf, Dates) {
    const struct {
        std::string Value;
        // A date may stop after any complete field. Once an hour is present, missing minutes and
        // seconds are filled with zeros: 2024010203 gives 03:00:00, while 202401 stays 2024-01.
        // Month 13, half a day field (2024010) and a sign without hours make the value plain text.
        std::string Decoded;
    } cases[] = {
        {"(D:20240102030405Z)", "2024-01-02 03:04:05 +00:00"},
        {"(D:20240102030405Z00'00')", "2024-01-02 03:04:05 +00:00"},
        {"(D:20240102030405+01'30')", "2024-01-02 03:04:05 +01:30"},
        {"(D:20240102030405-08'00)", "2024-01-02 03:04:05 -08:00"},
        {"(D:20240102030405-05)", "2024-01-02 03:04:05 -05:00"},
        {"(D:20240102030405)", "2024-01-02 03:04:05"},
        {"(20240102030405)", "2024-01-02 03:04:05"},
        {"(D:2024)", "2024"},
        {"(D:202401)", "2024-01"},
        {"(D:20240102)", "2024-01-02"},
        {"(D:2024010203)", "2024-01-02 03:00:00"},
        {"(D:202401020304)", "2024-01-02 03:04:00"},
        {"<FEFF0044003A0032003000320034>", "2024"},
        // Not dates: kept as text.
        {"(D:20241302)", "D:20241302"},
        {"(D:2024010)", "D:2024010"},
        {"(D:20240102030405+)", "D:20240102030405+"},
        {"(yesterday)", "yesterday"},
    };
    for (const auto& c : cases) {
        // The hex row also shows the order of work: the string is decoded first and only then
        // tried as a date.
        const Readings r = readings(parsePDF, buildPdf("/CreationDate " + c.Value + " /ModDate " + c.Value));
        EXPECT_EQ(r.Decoded.at("CreationDate"), c.Decoded) << c.Value;
        EXPECT_EQ(r.Decoded.at("ModDate"), c.Decoded) << c.Value;
    }
    // Other entries are never read as dates.
    EXPECT_EQ(readings(parsePDF, buildPdf("/Title (D:2024)")).Decoded.at("Title"), "D:2024");
}

// "-05" behind a year is no offset: such a date is kept as written.
TEST(DecodedPdf, AnOffsetFollowsATimeOfDay) {
    const struct {
        std::string Value, Decoded;
    } cases[] = {
        {"D:2023-05", "D:2023-05"},
        {"D:2023-05-12", "D:2023-05-12"},
        {"D:202305+02", "D:202305+02"},
        {"D:20230512Z", "D:20230512Z"},
        {"D:2023051214-05", "2023-05-12 14:00:00 -05:00"},
        {"D:202305121430Z", "2023-05-12 14:30:00 +00:00"},
    };
    for (const auto& c : cases) {
        std::string out;
        // pdfDate reports by its return value whether out holds a date. On false the value as
        // given is compared, so rows with equal columns expect a refusal, and the row with hour 14
        // expects the offset to be accepted.
        EXPECT_EQ(pdfDate(c.Value, out) ? out : c.Value, c.Decoded) << c.Value;
    }
}

TEST(DecodedPng, TextChunks) {
    // tEXt is read as ISO-8859-1 and iTXt as UTF-8, so the same "\xFF" that would be a letter in
    // the first is replaced in the second. The compressed chunk has to be inflated before its text
    // is decoded.
    const Readings r = readings(parsePNG, pngOf(3, 2,
                                                {
                                                    tEXtChunk("Title", "Caf\xE9"),
                                                    tEXtChunk("Aut\xF6r", "A"),
                                                    iTXtChunk("Comment", "T\xC3\xADtulo"),
                                                    iTXtChunk("Bad", "A\xFF"),
                                                    compressedITXtChunk("Description", "\xD0\x97\xD0\xB0"),
                                                }));
    const Info expected = {
        {"Image Width", "3"},
        {"Image Height", "2"},
        {"Bit Depth", "8"},
        {"Color Type", "RGB"},
        {"Interlace", "Noninterlaced"},
        {"PNG Title", "Caf\xC3\xA9"},
        {"PNG Aut\xC3\xB6r", "A"},
        {"PNG Comment", "T\xC3\xADtulo"},
        {"PNG Bad", "A" + fffd},
        {"PNG Description", "\xD0\x97\xD0\xB0"},
    };
    EXPECT_EQ(r.Decoded, expected);
    // Keywords are decoded as well as values, so the same chunk sits under different keys in the
    // two maps: byte F6 in the raw one, C3 B6 in the decoded one. A raw key cannot be relied on to
    // find its decoded entry.
    EXPECT_EQ(r.Raw.at("PNG Aut\xF6r"), "A");
}

TEST(DecodedExif, TextAndOrientation) {
    const struct {
        // Text that is valid UTF-8 is kept, and other text is read as Windows-1252, which makes
        // 0x80 the euro sign. The value ends at the first zero byte and loses its trailing blanks.
        std::string Written;
        std::string Decoded;
    } texts[] = {
        {"Caf\xC3\xA9", "Caf\xC3\xA9"}, {"Caf\xE9", "Caf\xC3\xA9"}, {"\x80 5", "\xE2\x82\xAC 5"},
        {str("Cam\0era", 7), "Cam"},    {"Nikon   ", "Nikon"},
    };
    for (const auto& c : texts) {
        TiffBuilder t(true);
        t.ascii(t.addIfd(), tiffMake, c.Written);
        const Bytes tiff = t.build();
        Info raw, decoded;
        // The view points into tiff, so that buffer has to outlive the call.
        parseEXIF(ByteView{tiff.data(), tiff.size()}, raw, decoded);
        EXPECT_EQ(decoded.at("Camera Make"), c.Decoded) << c.Written;
    }
    // Indexed by the stored value. Exif defines 1 to 8; 0 and 9 lie just outside on either side
    // and have to decode to their plain number.
    const char* const names[] = {
        "0",
        "Horizontal (normal)",
        "Mirror horizontal",
        "Rotate 180",
        "Mirror vertical",
        "Mirror horizontal and rotate 270 CW",
        "Rotate 90 CW",
        "Mirror horizontal and rotate 90 CW",
        "Rotate 270 CW",
        "9",
    };
    for (uint16_t v = 0; v <= 9; ++v) {
        // Both byte orders are tried because a swapped 16-bit value would turn 1 into 256. The
        // loop variable hides the helper function of the same name.
        for (bool le : {true, false}) {
            TiffBuilder t(le);
            t.shortValue(t.addIfd(), tiffOrientation, v);
            const Bytes tiff = t.build();
            Info raw, decoded;
            parseEXIF(ByteView{tiff.data(), tiff.size()}, raw, decoded);
            EXPECT_EQ(raw.at("Orientation"), std::to_string(v));
            EXPECT_EQ(decoded.at("Orientation"), names[v]) << v;
        }
    }
    // Through a JPEG, beside the frame size.
    const Readings r = readings(parseJPEG, buildCameraJpeg(true));
    // Numbers and coordinates need no decoding and must reach the decoded map unchanged.
    EXPECT_EQ(r.Decoded.at("Image Width"), r.Raw.at("Image Width"));
    EXPECT_EQ(r.Decoded.at("GPS Latitude"), r.Raw.at("GPS Latitude"));
    EXPECT_EQ(r.Decoded.at("Orientation"), "Rotate 90 CW");  // IFD1's value is the last one read
}

TEST(DecodedRiff, InfoTextAndFormatNames) {
    // One list mixes valid UTF-8 with Windows-1252, so the encoding has to be settled for each
    // entry on its own: both spellings of the accented word end up as the same bytes.
    const Readings r = readings(parseRIFF, riffFile("WAVE", {
                                                                riffChunk("fmt ", fmtBody(1, 2, 44100, 16)),
                                                                infoList({{"INAM", "Caf\xC3\xA9"},
                                                                          {"IART", "Caf\xE9"},
                                                                          {"ICMT", "\x93Hi\x94  "},
                                                                          {"IPRD", str("Al\0bum", 6)}}),
                                                            }));
    EXPECT_EQ(r.Decoded.at("Title"), "Caf\xC3\xA9");
    EXPECT_EQ(r.Decoded.at("Artist"), "Caf\xC3\xA9");
    EXPECT_EQ(r.Decoded.at("Comment"), "\xE2\x80\x9CHi\xE2\x80\x9D");
    EXPECT_EQ(r.Decoded.at("Album"), "Al");
    EXPECT_EQ(r.Decoded.at("Sample Rate"), "44100");

    // A tag without a name decodes to its decimal number, as in the raw reading: 0x161 gives
    // "353".
    const struct {
        uint16_t Tag;
        const char* Name;
    } formats[] = {
        {1, "PCM"},          {2, "MS ADPCM"},    {3, "IEEE float"},      {6, "A-law"},           {7, "\xC2\xB5-law"},
        {0x11, "IMA ADPCM"}, {0x31, "GSM 6.10"}, {0x55, "MPEG Layer 3"}, {0xFFFE, "Extensible"}, {4, "4"},
        {0x161, "353"},
    };
    for (const auto& f : formats) {
        const Readings w = readings(parseRIFF, riffFile("WAVE", {riffChunk("fmt ", fmtBody(f.Tag, 1, 8000, 8))}));
        EXPECT_EQ(w.Decoded.at("Audio Format"), f.Name) << f.Tag;
        EXPECT_EQ(w.Raw.at("Audio Format"), std::to_string(f.Tag));
    }
}

TEST(DecodedReports, WrittenFromTheReadingAskedFor) {
    Meta m;
    m.Name = "song.mp3", m.Path = "/m/song.mp3", m.Status = "OK";
    // The raw title keeps its ID3 encoding byte, which gives the two reports a visible difference
    // to look for.
    m.Info = {{"Title", "\x03T\xC3\xADtulo"}, {"Year", "2024"}};
    m.Decoded = {{"Title", "T\xC3\xADtulo"}, {"Year", "2024"}};
    StringSink rawText, decodedText, rawCsv, decodedCsv;
    // Without a third argument the writers use the raw reading.
    ASSERT_TRUE(writeTextReport({m}, rawText));
    ASSERT_TRUE(writeTextReport({m}, decodedText, Reading::Decoded));
    ASSERT_TRUE(writeCsvReport({m}, rawCsv));
    ASSERT_TRUE(writeCsvReport({m}, decodedCsv, Reading::Decoded));
    EXPECT_NE(rawText.Text.find("Title: \x03T\xC3\xADtulo\n"), std::string::npos);
    EXPECT_NE(decodedText.Text.find("Title: T\xC3\xADtulo\nYear: 2024\n"), std::string::npos);
    // The text searched for runs from the title straight to the status, so the row would not match
    // if the year stood between them.
    EXPECT_NE(rawCsv.Text.find(",Title=\x03T\xC3\xADtulo,OK\n"), std::string::npos);
    EXPECT_NE(decodedCsv.Text.find(",Title=T\xC3\xADtulo,OK\n"), std::string::npos);
}

TEST(DecodedAnalysis, EveryRecordCarriesItsDecodedReading) {
    TempDir dir;
    const std::string mp3 = dir.path("song.mp3");
    writeFile(mp3, id3Tag({3, {}, {id3Frame("TIT2", bytesOf("\x01" + bomLE + le("T\xC3\xADtulo")), 3)}}));
    const Meta song = analyzeFile(mp3);
    EXPECT_EQ(song.Decoded.at("Title"), "T\xC3\xADtulo");
    // The raw value still begins with the encoding byte and the two-byte mark, which shows that
    // decoding left it untouched.
    EXPECT_EQ(song.Info.at("Title").substr(0, 3), "\x01" + bomLE);

    // A format without a decoder: the decoded reading is the raw one.
    const std::string other = dir.path("note.bin");
    writeFile(other, std::string("plain"));
    const Meta note = analyzeFile(other);
    EXPECT_EQ(note.Decoded, note.Info);
    // Without this, two empty maps would satisfy the comparison above.
    EXPECT_FALSE(note.Info.empty());

    // Decoding can grow a value (each ISO-8859-1 byte above 0x7F takes two):
    // the two readings together stay within 1 MiB, each cut to half between
    // characters.
    const std::string big = dir.path("big.png");
    // The 800 KiB of E9 double to 1600 KiB when decoded, so the two readings would take about 2400
    // KiB without a bound.
    writeFile(big, pngOf(1, 1, {tEXtChunk("Big", std::string(800 * 1024, '\xE9'))}));
    const Meta png = analyzeFile(big);
    size_t total = 0;
    for (const auto& [k, v] : png.Decoded) total += k.size() + v.size();
    for (const auto& [k, v] : png.Info) total += k.size() + v.size();
    EXPECT_LE(total, 1u << 20);
    // Half of 1 MiB is 512 KiB; the 500 KiB floor shows that neither reading was cut much further
    // than needed and leaves room for the keys and the other entries.
    EXPECT_GT(png.Decoded.at("PNG Big").size(), 500u * 1024);
    EXPECT_TRUE(decode::isValidUtf8(png.Decoded.at("PNG Big")));
    EXPECT_GT(png.Info.at("PNG Big").size(), 500u * 1024);
}

// What a record keeps of its readings is the same whether the decoded value
// was cut while the file was read or only by the record's bound.
TEST(DecodedPdf, LongValueIsCutWithoutChangingTheRecord) {
    // Each run is 1.5 MiB in the file and would be 4.5 MiB decoded, far above what a record may
    // hold.
    const std::string run(3u << 19, '\x80');  // U+2022, three bytes each in UTF-8; both in the 4 MiB
    const Readings r = readings(parsePDF, buildPdf("/Title (" + run + ") /Author (\\)" + run + ")"));
    EXPECT_EQ(r.Raw.at("Title"), run);
    // The raw reading does not know escapes: it stops at the parenthesis behind the backslash,
    // while the decoded author starts with that parenthesis and goes on through the run.
    EXPECT_EQ(r.Raw.at("Author"), "\\");
    for (const char* key : {"Title", "Author"}) {
        const std::string& text = r.Decoded.at(key);
        EXPECT_LE(text.size(), 1u << 20);
        // Cutting between three-byte characters can lose up to two bytes. The title has room for
        // 349525 of them, 1048575 bytes; the author's leading parenthesis adds one more and
        // reaches 1048576.
        EXPECT_GE(text.size(), (1u << 20) - 2);
        EXPECT_TRUE(decode::isValidUtf8(text));
    }
    Info raw = r.Raw, decoded = r.Decoded, whole = r.Decoded;
    // Puts the full decoded values in place of the shortened ones, giving the map that a parse
    // without early cutting would have produced.
    whole["Title"] = decode::pdfDoc(run);
    whole["Author"] = ")" + decode::pdfDoc(run);
    Info raw2 = r.Raw;
    // capReadings changes both maps in place and bounds them together, so each decoded version
    // needs its own copy of the raw map.
    capReadings(raw, decoded);
    capReadings(raw2, whole);
    EXPECT_EQ(decoded, whole);
    // The raw maps are compared too, since a longer decoded value could otherwise take space from
    // the raw share.
    EXPECT_EQ(raw, raw2);
}
