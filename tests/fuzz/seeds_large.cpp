#include <cstdlib>

#include "seeds.h"
#include "support/id3_fixtures.h"
#include "support/pdf_fixtures.h"
#include "support/png_fixtures.h"
#include "support/riff_fixtures.h"

// Files of several MiB written as the large target reads them (stretched.h):
// the run of gap bytes at `at` is left out and stands for itself.
namespace {

using namespace fixtures;

enum Reader : uint8_t { Pdf = 0, Mp3 = 1, Riff = 2, Png = 3 };

// The input for file, whose gap bytes [at, at + gap) repeat the pattern
// bytes before at (zeros for none).
Bytes stretched(Reader reader, const Bytes& file, size_t at, size_t gap, size_t pattern) {
    if (gap % 4 != 0 || gap / 4 >= (1u << 24) || at > 0xFFFF || pattern > at || at + gap > file.size()) std::abort();
    for (size_t i = 0; i < gap; ++i)
        if (file[at + i] != (pattern ? file[at - pattern + i % pattern] : 0)) std::abort();
    const size_t g = gap / 4;
    Bytes b = {reader,
               static_cast<uint8_t>(g),
               static_cast<uint8_t>(g >> 8),
               static_cast<uint8_t>(g >> 16),
               static_cast<uint8_t>(at),
               static_cast<uint8_t>(at >> 8),
               static_cast<uint8_t>(pattern),
               static_cast<uint8_t>(pattern >> 8)};
    b.insert(b.end(), file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at));
    b.insert(b.end(), file.begin() + static_cast<std::ptrdiff_t>(at + gap), file.end());
    return b;
}

constexpr size_t fiveMiB = 5 << 20;
const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";

// The objects and the table behind 5 MiB of white space.
Bytes pdfTablePastPrefix() {
    PdfWriter w;
    w.object(1, catalog);
    const size_t at = w.size();
    w.raw(std::string(fiveMiB, '\0'));
    w.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    w.object(3, "<< /Type /Page /Parent 2 0 R >>");
    w.object(4, "<< /Title (Far) /Author (Behind the prefix) >>");
    w.xrefTable("/Size 5 /Root 1 0 R /Info 4 0 R");
    return stretched(Pdf, w.bytes(), at, fiveMiB, 0);
}

// An object stream of indirect length and the cross-reference stream that
// lists it, both past the prefix.
Bytes pdfStreamsPastPrefix() {
    PdfWriter w;
    w.object(1, catalog);
    const size_t at = w.size();
    w.raw(std::string(fiveMiB, '\0'));
    w.objectStream(5,
                   {{2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                    {3, "<< /Type /Page /Parent 2 0 R >>"},
                    {4, "<< /Title (In a far stream) >>"}},
                   8);
    w.xrefStream(6, "/Size 9 /Root 1 0 R /Info 4 0 R");
    return stretched(Pdf, w.bytes(), at, fiveMiB, 0);
}

const MpegHeader header = {0xFF, 0xFB, 0x90, 0x64};

// A tag of 3 MiB (mostly padding), frames behind it and the trailer at the end.
Bytes mp3PastTagLimit() {
    Bytes b = id3Tag({3, {}, {id3Frame("TIT2", id3Text(0, "Long tag"), 3)}, 3 << 20});
    const size_t padAt = b.size() - (3 << 20);
    append(b, mpegFrames(header, 417, 20));
    append(b, id3v1({"Trailer", "Artist", "Album", "1999", "", 1}));
    return stretched(Mp3, b, padAt, 3 << 20, 0);
}

// A cover of 5 MiB, and the title behind it.
Bytes mp3LargeCover() {
    Bytes picture = bytesOf(std::string("\0image/jpeg\0\3\0\xFF\xD8\xFF", 17));
    const size_t coverAt = picture.size();
    append(picture, Bytes(fiveMiB, 0));
    Bytes b = id3Tag({3, {}, {id3Frame("APIC", picture, 3), id3Frame("TIT2", id3Text(0, "Behind"), 3)}});
    append(b, mpegFrames(header, 417, 3));
    // The cover's zeros start behind the 10-byte tag and frame headers.
    return stretched(Mp3, b, 10 + 10 + coverAt, fiveMiB, 0);
}

// 5 MiB of samples and the INFO list behind them.
Bytes wavDataPastLimit() {
    Bytes data(fiveMiB + 64, 0);
    const Bytes b = riffFile(
        "WAVE", {riffChunk("fmt ", fmtBody(1, 2, 44100, 16)), riffChunk("data", data), infoList({{"INAM", "Far"}})});
    return stretched(Riff, b, 64, fiveMiB, 0);
}

// A text chunk of 5 MiB.
Bytes pngLargeText() {
    std::string text = "Comment";
    text += '\0';
    text += std::string(fiveMiB + 64, 'x');
    Bytes b = pngOf(1, 1, {pngChunk("tEXt", bytesOf(text))});
    return stretched(Png, b, 33 + 8 + 16, fiveMiB, 1);
}

}  // namespace

static SeedSet largeSeeds("large", [] {
    return Seeds{
        {"pdf_table_past_prefix", pdfTablePastPrefix()}, {"pdf_streams_past_prefix", pdfStreamsPastPrefix()},
        {"mp3_past_tag_limit", mp3PastTagLimit()},       {"mp3_large_cover", mp3LargeCover()},
        {"wav_data_past_limit", wavDataPastLimit()},     {"png_large_text", pngLargeText()},
    };
});
