/*
 * Checks what parsePNG reports for PNG files assembled in memory: the image size, the text chunks,
 * the limits on text taken, the walk over the chunk list and the sample layout decoded from IHDR.
 * The tests build chunks with the fixture helpers, parse them into an Info record and mostly
 * compare the whole record, so an unexpected extra row fails just as a missing one does.
 * parsePngBytes reads from memory, while parsePngFile sends the same bytes through a real file
 * where lazy reading or the amount fetched matters. The expected records go through sized, which
 * adds the two size rows.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "extractors/extractors.h"
#include "platform/file.h"
#include "support/parse.h"
#include "support/png_fixtures.h"

using namespace fixtures;

namespace {

Info parsePngBytes(const Bytes& b) { return parseBytes(parsePNG, b); }

// The same bytes read lazily from a real file; also reports what was fetched.
Info parsePngFile(const Bytes& b, uint64_t* fetched = nullptr) {
    // Declared first and therefore destroyed last, after the reader and the open input that depend
    // on the file inside it.
    TempDir dir;
    writeFile(dir.path("x.png"), b);
    platform::InputFile in;
    // A failed open returns a row that no expected record holds, so the comparison fails with its
    // cause visible instead of passing for an empty parse.
    if (!in.open(dir.path("x.png"))) return {{"open", "failed"}};
    FileReader r(in);
    Info info;
    parsePNG(r, info);
    // The count is taken after the parse, since the reader fetches as it is asked for bytes.
    if (fetched) *fetched = r.bytesFetched();
    return info;
}

// Takes its argument by value so that a case lists only its text rows. The two rows fit only
// pictures built as 800 x 600.
Info sized(Info more) {
    more["Image Width"] = "800";
    more["Image Height"] = "600";
    return more;
}

// The explicit length keeps embedded NULs, where building from the pointer alone would stop at the
// first one. The count must match the literal: "K\0a\0b" is 5 bytes.
std::string nul(const char* s, size_t n) { return std::string(s, n); }

}  // namespace

TEST(PngSize, FromBytes16To23) {
    // Eight signature bytes, a four-byte length and a four-byte type put the width at bytes 16 to
    // 19 and the height at 20 to 23. A prefix of 23 bytes lacks the last height byte, and then
    // neither dimension is reported. With 24 bytes both are, although the IHDR chunk is still
    // incomplete.
    const Bytes png = pngOf(800, 600, {iendChunk()});
    EXPECT_EQ(parsePngBytes(Bytes(png.begin(), png.begin() + 20)), Info{});
    EXPECT_EQ(parsePngBytes(Bytes(png.begin(), png.begin() + 23)), Info{});
    EXPECT_EQ(parsePngBytes(Bytes(png.begin(), png.begin() + 24)), sized({}));
    EXPECT_EQ(parsePngBytes(png), sized({}));
    // Whatever chunk comes first, and the full unsigned range.
    Bytes notIhdr = png;
    // Offset 12 is the first chunk's type field, after the signature and the length.
    std::copy_n("tEXt", 4, notIhdr.begin() + 12);
    EXPECT_EQ(parsePngBytes(notIhdr), sized({}));
    EXPECT_EQ(parsePngBytes(pngOf(0xFFFFFFFF, 0, {})), (Info{{"Image Width", "4294967295"}, {"Image Height", "0"}}));
}

// A tEXt value starts after the first NUL and keeps any later ones; an empty keyword drops the
// chunk. In the uncompressed iTXt cases the expected value is what follows the last NUL, so
// "Key\0Text" gives "Text" even without the flag, method and language fields, and an empty keyword
// still writes a row named "PNG ".
TEST(PngText, KeywordAndValueRules) {
    const struct {
        const char* Name;
        const char* Type;
        std::string Data;
        Info Expected;
    } cases[] = {
        {"tEXt", "tEXt", nul("Title\0Hello", 11), {{"PNG Title", "Hello"}}},
        {"tEXt empty value", "tEXt", nul("Title\0", 6), {{"PNG Title", ""}}},
        {"tEXt value keeps later NULs", "tEXt", nul("K\0a\0b", 5), {{"PNG K", nul("a\0b", 3)}}},
        {"tEXt empty keyword", "tEXt", nul("\0Hello", 6), {}},
        {"tEXt without NUL", "tEXt", "TitleHello", {}},
        {"tEXt bytes as they are", "tEXt", nul("K\xC3\xA9y\0\xFF\xFE", 7), {{"PNG K\xC3\xA9y", "\xFF\xFE"}}},
        {"iTXt uncompressed", "iTXt", nul("Title\0\0\0en\0Titel\0Hello", 22), {{"PNG Title", "Hello"}}},
        {"iTXt ends in NUL", "iTXt", nul("Title\0\0\0en\0\0", 12), {{"PNG Title", ""}}},
        {"iTXt empty keyword", "iTXt", nul("\0\0\0\0\0Hello", 10), {{"PNG ", "Hello"}}},
        {"iTXt one NUL", "iTXt", nul("Key\0Text", 8), {{"PNG Key", "Text"}}},
        {"iTXt without NUL", "iTXt", "KeyText", {}},
        {"iTXt flag other than 1", "iTXt", nul("Key\0\2\0\0\0Text", 12), {{"PNG Key", "Text"}}},
        {"zTXt ignored", "zTXt", nul("Title\0\0x", 8), {}},
        {"tEXT is another type", "tEXT", nul("Title\0Hello", 11), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parsePngBytes(pngOf(800, 600, {pngChunk(c.Type, bytesOf(c.Data))})), sized(c.Expected)) << c.Name;
}

TEST(PngText, CompressedITXtIsInflated) {
    const Bytes stream = zlibOf("Inflated text");
    Bytes damaged = compressedITXtChunk("Title", "Inflated text");
    // The last four bytes are the chunk's CRC and the four before them the zlib checksum, so the
    // tenth byte from the end lies in the deflate data itself.
    damaged[damaged.size() - 10] ^= 0x55;
    // Builds an iTXt chunk from a hand-written head, so that cases can leave out fields that
    // compressedITXtChunk would write. A full head is keyword, NUL, flag 1, method 0, language,
    // NUL, translated keyword, NUL.
    auto withStream = [](const std::string& head, const Bytes& s) {
        Bytes d = bytesOf(head);
        append(d, s);
        return pngChunk("iTXt", d);
    };
    // Five bytes take away the four checksum bytes and the last byte of deflate data. The case
    // expects no row at all, not the part of the text that could be inflated.
    const Bytes cut(stream.begin(), stream.end() - 5);
    Bytes trailing = stream;
    append(trailing, "junk");
    const struct {
        const char* Name;
        Bytes Chunk;
        Info Expected;
    } cases[] = {
        {"compressed", compressedITXtChunk("Title", "Inflated text"), {{"PNG Title", "Inflated text"}}},
        {"empty keyword", compressedITXtChunk("", "x"), {{"PNG ", "x"}}},
        {"empty language and translation", withStream(nul("K\0\1\0\0\0", 6), stream), {{"PNG K", "Inflated text"}}},
        {"stream holding NULs", compressedITXtChunk("K", nul("a\0b", 3)), {{"PNG K", nul("a\0b", 3)}}},
        {"stream ends early", withStream(nul("K\0\1\0\0\0", 6), cut), {}},
        {"damaged stream", damaged, {}},
        {"no stream", withStream(nul("K\0\1\0\0\0", 6), {}), {}},
        {"no translated keyword end", withStream(nul("K\0\1\0en\0Tr", 9), {}), {}},
        {"no language end", withStream(nul("K\0\1\0en", 6), {}), {}},
        {"no method byte", withStream(nul("K\0\1", 3), {}), {}},
        {"trailing bytes after the stream", withStream(nul("K\0\1\0\0\0", 6), trailing), {{"PNG K", "Inflated text"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(parsePngBytes(pngOf(800, 600, {c.Chunk})), sized(c.Expected)) << c.Name;
}

TEST(PngText, InflatedValuesAreBounded) {
    // Cut at 1 MiB; beyond 16 MiB of inflated text in one file, compressed
    // chunks write nothing.
    const std::string big((1u << 20) + 5000, 'z');
    std::vector<Bytes> chunks;
    for (int k = 0; k < 20; ++k) chunks.push_back(compressedITXtChunk("K" + std::to_string(k), big));
    const Info info = parsePngBytes(pngOf(800, 600, chunks));
    EXPECT_EQ(info.at("PNG K0"), big.substr(0, 1u << 20));
    EXPECT_EQ(info.at("PNG K15"), big.substr(0, 1u << 20));
    EXPECT_EQ(info.count("PNG K16"), 0u);
    EXPECT_EQ(info.size(), 2u + 16u);
}

TEST(PngText, StreamsThatFailAreChargedToo) {
    // Each stream inflates just under 1 MiB and lacks its checksum, so it
    // fails: after sixteen of them the file's budget is spent, and a whole
    // stream after them is not inflated.
    const Bytes whole = compressedITXtChunk("After", "text");
    std::vector<Bytes> chunks;
    for (int k = 0; k < 17; ++k) {
        // One byte below the cut for a single value, so the missing checksum decides the outcome
        // and not the cut. Sixteen such texts make 16,777,200 bytes, 16 short of 16 MiB, and the
        // seventeenth carries the total past it.
        Bytes c = compressedITXtChunk("K" + std::to_string(k), std::string((1u << 20) - 1, ' '));
        // Length, type and data less the stream's four checksum bytes, then a CRC.
        const uint32_t length = static_cast<uint32_t>(c.size() - 12 - 4);
        // The checksum sits just before the chunk's four CRC bytes. The length above is computed
        // first because it already subtracts these four bytes.
        c.erase(c.end() - 8, c.end() - 4);
        // The length field is big-endian and must match the shortened data, or the walk would look
        // for the next chunk four bytes too far on.
        c[0] = uint8_t(length >> 24), c[1] = uint8_t(length >> 16), c[2] = uint8_t(length >> 8), c[3] = uint8_t(length);
        chunks.push_back(c);
    }
    chunks.push_back(whole);
    const Info info = parsePngBytes(pngOf(800, 600, chunks));
    EXPECT_EQ(info.count("PNG K0"), 0u);
    EXPECT_EQ(info.count("PNG After"), 0u);
    // Alone, the whole stream is inflated.
    EXPECT_EQ(parsePngBytes(pngOf(800, 600, {whole})), sized({{"PNG After", "text"}}));
}

TEST(PngText, TextHeldPerFileIsBounded) {
    // Tiny chunks under distinct keywords: each costs a key in the record, so
    // after 40 MiB of keys, values and their upkeep, both readings counted, no
    // more are taken.
    std::vector<Bytes> chunks;
    char key[16];
    // Each chunk takes 21 bytes: 12 of framing, a 7-character key, a NUL and the value. All
    // 250,000 come to about 5 MB, well inside the 16 MiB that the walk covers, so only the limit
    // on held text can stop them.
    for (int k = 0; k < 250000; ++k) {
        std::snprintf(key, sizeof key, "k%06d", k);
        chunks.push_back(tEXtChunk(key, "v"));
    }
    const Info info = parsePngBytes(pngOf(800, 600, chunks));
    EXPECT_EQ(info.at("PNG k000000"), "v");
    EXPECT_EQ(info.count("PNG k249999"), 0u);
    // The exact count depends on the upkeep charged per row, so the test accepts a range. 40 MiB
    // over 250,000 rows is about 168 bytes each, and over 150,000 rows about 280.
    EXPECT_GT(info.size(), 150000u);
    EXPECT_LT(info.size(), 250000u);
}

TEST(PngWalk, ChunkListRules) {
    const Bytes title = tEXtChunk("Title", "First");
    Bytes overLength = tEXtChunk("Late", "x");
    // Added in 32 bits to a chunk offset of 16 or more, 0xFFFFFFF0 would wrap round to 16 bytes
    // before that offset, sending the walk backwards. The case expects it to stop there, so
    // "After" is not read.
    overLength[0] = 0xFF, overLength[1] = 0xFF, overLength[2] = 0xFF, overLength[3] = 0xF0;
    Bytes pastEnd = tEXtChunk("Late", "x");
    pastEnd[3] += 1;  // one byte more than the file holds
    const struct {
        const char* Name;
        std::vector<Bytes> Chunks;
        Info Expected;
    } cases[] = {
        {"later keyword wins", {title, tEXtChunk("Title", "Second")}, {{"PNG Title", "Second"}}},
        {"across chunk types", {title, iTXtChunk("Title", "Third")}, {{"PNG Title", "Third"}}},
        {"after IEND", {iendChunk(), title}, {{"PNG Title", "First"}}},
        {"length FF FF FF F0 ends the walk", {title, overLength, tEXtChunk("After", "y")}, {{"PNG Title", "First"}}},
        {"chunk past the end", {title, pastEnd}, {{"PNG Title", "First"}}},
        {"zero-length chunk", {pngChunk("tEXt", {}), pngChunk("IDAT", {}), title}, {{"PNG Title", "First"}}},
        {"zTXt writes nothing", {zTXtChunk("Title", "Packed")}, {}},
    };
    // Two cases show rules that are easy to miss: an IEND chunk does not end the walk, and a
    // repeated keyword takes the later value even from another chunk type.
    for (const auto& c : cases) {
        EXPECT_EQ(parsePngBytes(pngOf(800, 600, c.Chunks)), sized(c.Expected)) << c.Name;
    }
    // Fewer than 12 bytes left end the walk; a chunk that ends the file exactly is read.
    Bytes tail = pngOf(800, 600, {title});
    append(tail, Bytes(11, 0));
    EXPECT_EQ(parsePngBytes(tail), sized({{"PNG Title", "First"}}));
}

TEST(PngWalk, OnlyChunksWithinTheFirst16MiBAreRead) {
    // A filler IDAT places a text chunk so that it ends exactly at the bound,
    // or one byte past it, in a file that goes on beyond 16 MiB.
    constexpr uint64_t bound = 16u << 20;
    const Bytes before = tEXtChunk("Before", "kept");
    const Bytes edge = tEXtChunk("Edge", "at the bound");
    for (const uint64_t edgeEnd : {bound, bound + 1}) {
        Bytes png = pngOf(800, 600, {before});
        // Whatever already precedes the filler, the filler's own 12 bytes of framing and the edge
        // chunk are subtracted, so that the edge chunk ends exactly at edgeEnd. The assertion
        // below guards this sum.
        const size_t filler = static_cast<size_t>(edgeEnd - edge.size() - png.size() - 12);
        append(png, pngChunk("IDAT", Bytes(filler, 0x5A)));
        append(png, edge);
        ASSERT_EQ(png.size(), edgeEnd);
        append(png, tEXtChunk("Beyond", "never read"));
        append(png, pngChunk("IDAT", Bytes(1u << 20, 0)));
        append(png, iendChunk());
        const Info expected = edgeEnd == bound ? sized({{"PNG Before", "kept"}, {"PNG Edge", "at the bound"}})
                                               : sized({{"PNG Before", "kept"}});
        EXPECT_EQ(parsePngBytes(png), expected) << edgeEnd;
        // The lazy file reader must apply the same bound as the memory reader.
        EXPECT_EQ(parsePngFile(png), expected) << edgeEnd;
    }
}

TEST(PngBytesRead, TextBeforeImageDataCostsLittle) {
    // 20 MiB of image data after the text chunks is never fetched.
    Bytes png = buildTextPng();
    // An IEND chunk carries no data, so it is exactly 12 bytes: length, type and CRC.
    png.resize(png.size() - 12);  // IEND goes after the big IDAT
    append(png, pngChunk("IDAT", Bytes(20u << 20, 0x33)));
    append(png, iendChunk());
    uint64_t fetched = 0;
    const Info info = parsePngFile(png, &fetched);
    // The small PNG serves as the reference, so the added image data must not change a single row.
    EXPECT_EQ(info, parsePngBytes(buildTextPng()));
    EXPECT_EQ(info.at("PNG Comment"), "A longer comment that is stored deflated, as writers do for long texts.");
    // 128 KiB is 1/160 of the image data, which leaves room for reading ahead but not for reading
    // through the IDAT.
    EXPECT_LT(fetched, 128u * 1024);
    std::printf("20 MiB PNG with text before IDAT: %llu bytes fetched\n", static_cast<unsigned long long>(fetched));
}

TEST(PngDecoded, SampleLayoutFromIhdr) {
    const struct {
        uint8_t Depth, Colour, Interlace;
        const char *BitDepth, *ColourType, *InterlaceName;
    } cases[] = {
        {1, 0, 0, "1", "Grayscale", "Noninterlaced"},
        {16, 2, 1, "16", "RGB", "Adam7 Interlace"},
        {4, 3, 0, "4", "Palette", "Noninterlaced"},
        {8, 4, 1, "8", "Grayscale with Alpha", "Adam7 Interlace"},
        {16, 6, 0, "16", "RGB with Alpha", "Noninterlaced"},
        // Values the standard leaves undefined stay numbers.
        {7, 5, 2, "7", "5", "2"},
        {255, 255, 255, "255", "255", "255"},
    };
    for (const auto& c : cases) {
        // The three fields sit in IHDR after the width and height: depth, colour type, then
        // compression and filter methods, then interlace.
        const Bytes png = pngChunks({ihdrChunk(800, 600, c.Depth, c.Colour, c.Interlace), iendChunk()});
        MemoryReader r(png);
        Info raw, decoded;
        parsePNG(r, raw, decoded);
        const Info expected = {{"Image Width", "800"},
                               {"Image Height", "600"},
                               {"Bit Depth", c.BitDepth},
                               {"Color Type", c.ColourType},
                               {"Interlace", c.InterlaceName}};
        EXPECT_EQ(decoded, expected) << int(c.Colour);
        // The layout rows go to the decoded record only; the raw one keeps just the size.
        EXPECT_EQ(raw, sized({})) << int(c.Colour);
    }
}

TEST(PngDecoded, NoLayoutWithoutAWholeIhdrFirst) {
    const Bytes header = ihdrChunk(800, 600, 16, 6, 1);
    Bytes shortIhdr = header;
    // Here the chunk stands alone without the file signature, so its length is at bytes 0 to 3 and
    // its type at 4.
    shortIhdr[3] = 12;  // declares one byte less than IHDR holds
    Bytes otherType = header;
    std::copy_n("IHDX", 4, otherType.begin() + 4);
    Bytes cut = pngChunks({header});
    // 8 signature bytes, 8 of length and type and 12 of IHDR's 13 data bytes make 28, so only the
    // interlace method is missing from the data. The size is still reported, but none of the
    // layout rows.
    cut.resize(28);
    const struct {
        const char* What;
        Bytes Png;
    } cases[] = {
        {"IHDR shorter than 13 bytes", pngChunks({shortIhdr})},
        {"first chunk not IHDR", pngChunks({otherType})},
        {"file ends before the interlace method", cut},
    };
    for (const auto& c : cases) {
        MemoryReader r(c.Png);
        Info raw, decoded;
        parsePNG(r, raw, decoded);
        EXPECT_EQ(decoded, sized({})) << c.What;
    }
}
