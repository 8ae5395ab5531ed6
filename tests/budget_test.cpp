// Bytes fetched from a real file against the bytes its parser steps on, for a
// file of each family as cameras, image editors, taggers and recorders write
// them: metadata in front of megabytes of data that must never be fetched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "extractors/extractors.h"
#include "platform/file.h"
#include "support/fixtures.h"
#include "support/id3_fixtures.h"
#include "support/jpeg_fixtures.h"
#include "support/pdf_fixtures.h"
#include "support/png_fixtures.h"
#include "support/riff_fixtures.h"

using namespace fixtures;

namespace {

constexpr uint64_t MiB = 1u << 20;

struct Range {
    uint64_t Off, Len;
};

// A file of Size bytes: Head, zero bytes (sparse where the system allows), Tail.
struct Case {
    Case(std::string name, void (*parse)(Reader&, Info&)) : Name(std::move(name)), Parse(parse) {}

    std::string Name;
    void (*Parse)(Reader&, Info&);
    Bytes Head;
    uint64_t Size = 0;
    Bytes Tail;
    std::vector<Range> SteppedOn;
    Info Expected;  // a few keys that show the walk reached its metadata

    // Appends bytes to the head; the first `stepped` of them are read by the parser.
    void add(const Bytes& b, uint64_t stepped) {
        SteppedOn.push_back({Head.size(), stepped});
        append(Head, b);
    }
};

uint64_t unionSize(std::vector<Range> r) {
    std::sort(r.begin(), r.end(), [](const Range& a, const Range& b) { return a.Off < b.Off; });
    uint64_t total = 0, end = 0;
    for (const Range& x : r) {
        const uint64_t from = std::max(x.Off, end), to = x.Off + x.Len;
        if (to > from) total += to - from;
        end = std::max(end, to);
    }
    return total;
}

void writeCase(const std::string& path, const Case& c) {
    writeFile(path, c.Head);
    std::filesystem::resize_file(fsPath(path), c.Size - c.Tail.size());
    std::ofstream f(fsPath(path), std::ios::binary | std::ios::app);
    f.write(reinterpret_cast<const char*>(c.Tail.data()), static_cast<std::streamsize>(c.Tail.size()));
}

// Exif with a 20 KiB preview image (read whole), an ICC profile segment,
// tables and a 6000x4000 frame, then 4 MiB of scan data.
Case cameraJpeg() {
    Case c{"camera.jpg", parseJPEG};
    c.add(Bytes{0xFF, 0xD8}, 2);
    Bytes exif = cameraTiff(true);
    exif.resize(exif.size() + 20 * 1024, 0x5A);
    const Bytes app1 = exifSegment(exif);
    c.add(app1, app1.size());
    Bytes icc = bytesOf(std::string("ICC_PROFILE\0\1\1", 14));
    icc.resize(3144, 0x11);
    c.add(jpegSegment(0xE2, icc), 4);
    c.add(jpegSegment(0xDB, Bytes(130, 0x02)), 4);
    c.add(jpegSegment(0xC0, frameHeader(6000, 4000)), 9);  // marker, length, precision, lines, samples
    c.add(jpegSegment(0xC4, Bytes(418, 0x03)), 4);
    c.add(jpegSegment(0xDA, Bytes{3, 1, 0x00, 2, 0x11, 3, 0x11, 0x00, 0x3F, 0x00}), 2);
    c.Size = 4 * MiB;
    c.Tail = {0xFF, 0xD9};
    c.Expected = {{"Camera Make", "Canon"}, {"Image Width", "6000"}};
    return c;
}

// Text chunks and an XMP packet, then image data as libpng writes it: 8 KiB
// IDAT chunks, every one of whose headers the walk reads.
Case editorPng() {
    Case c{"edited.png", parsePNG};
    const Bytes head = pngOf(4000, 3000,
                             {
                                 tEXtChunk("Software", "Image editor 2.10"),
                                 tEXtChunk("Creation Time", "2024-05-01T10:00:00"),
                                 iTXtChunk("XML:com.adobe.xmp", std::string(3000, 'x'), "", ""),
                             });
    c.add(head, head.size());
    const Bytes idat = pngChunk("IDAT", Bytes(8192, 0x78));
    while (c.Head.size() < 6 * MiB) c.add(idat, 8);
    c.add(iendChunk(), 8);
    c.Size = c.Head.size();
    c.Expected = {{"PNG Software", "Image editor 2.10"}, {"Image Width", "4000"}};
    return c;
}

// ID3v2.3 text frames, 300 KiB of cover art and padding, 5 MiB of audio and
// the ID3v1 trailer.
Case taggedMp3File() {
    Case c{"song.mp3", parseMP3};
    std::vector<Bytes> frames = {
        id3Frame("TIT2", id3Text(0, "Night drive"), 3), id3Frame("TPE1", id3Text(0, "The Band"), 3),
        id3Frame("TALB", id3Text(0, "Roads"), 3),       id3Frame("TYER", id3Text(0, "2024"), 3),
        id3Frame("TRCK", id3Text(0, "3/12"), 3),
    };
    uint64_t coverAt = 10;
    for (const Bytes& f : frames) coverAt += f.size();
    Bytes picture = bytesOf(std::string("\0image/jpeg\0\3\0", 14));
    picture.resize(300 * 1024, 0xD8);
    frames.push_back(id3Frame("APIC", picture, 3));
    c.Head = id3Tag({3, {}, frames, 4096});
    c.Size = 5 * MiB;
    c.Tail = id3v1({"Night drive", "The Band", "Roads", "2024", ""});
    // Header and text frames, the cover's frame header (its body is skipped),
    // the zero frame header of the padding that ends the walk, the trailer.
    const uint64_t paddingAt = coverAt + frames.back().size();
    c.SteppedOn = {{0, coverAt + 10}, {paddingAt, 10}, {c.Size - 128, 128}};
    c.Expected = {{"Title", "Night drive"}, {"Artist", "The Band"}};
    return c;
}

// Format and INFO list before 40 MiB of samples, another INFO list behind
// them (past the 4 MiB bound, so never looked at).
Case recorderWav() {
    Case c{"take.wav", parseRIFF};
    Bytes head = riffFile("WAVE", {riffChunk("fmt ", fmtBody(1, 2, 48000, 24)),
                                   infoList({{"INAM", "Take 4"}, {"ISFT", "Field recorder 1.2"}})});
    append(head, "data");
    putU32le(head, 40 * MiB);
    c.add(head, head.size());
    c.Tail = infoList({{"IART", "Behind the samples"}});
    c.Size = c.Head.size() + 40 * MiB + c.Tail.size();
    c.Expected = {{"Title", "Take 4"}, {"Sample Rate", "48000"}};
    return c;
}

// The information dictionary at the front of a 6 MiB document; the whole
// 4 MiB prefix is searched.
Case longPdf() {
    Case c{"report.pdf", parsePDF};
    c.Head = infoDictPdf();
    c.Size = 6 * MiB;
    c.Tail = bytesOf("\n%%EOF\n");
    c.SteppedOn = {{0, 4 * MiB}};
    c.Expected = {{"Title", "Quarterly report"}};
    return c;
}

}  // namespace

TEST(BytesFetched, AtMostOneFifthAboveWhatTheParserStepsOn) {
    TempDir dir;
    for (const Case& c : {cameraJpeg(), editorPng(), taggedMp3File(), recorderWav(), longPdf()}) {
        const std::string path = dir.path(c.Name);
        writeCase(path, c);
        platform::InputFile in;
        ASSERT_TRUE(in.open(path));
        ASSERT_EQ(in.size(), c.Size) << c.Name;
        // As the analysis reads it: the opening page first, then the parser.
        FileReader reader(in);
        ASSERT_GT(reader.readHead(), 0) << c.Name;
        Info info;
        c.Parse(reader, info);
        for (const auto& [key, value] : c.Expected) EXPECT_EQ(info[key], value) << c.Name << ": " << key;

        // The opening page counts as stepped on: the format is picked there.
        std::vector<Range> stepped = c.SteppedOn;
        stepped.push_back({0, std::min<uint64_t>(openingPage, c.Size)});
        const uint64_t budget = unionSize(stepped);
        const uint64_t fetched = reader.bytesFetched();
        EXPECT_LE(fetched * 5, budget * 6) << c.Name << ": fetched " << fetched << " of a budget of " << budget;
        std::printf("%-11s %9llu bytes fetched, %9llu stepped on (%.2fx)\n", c.Name.c_str(),
                    static_cast<unsigned long long>(fetched), static_cast<unsigned long long>(budget),
                    static_cast<double>(fetched) / static_cast<double>(budget));
    }
}
