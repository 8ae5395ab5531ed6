// Files that change size while an extractor reads them: another program
// truncates or extends the file between the open and the reads.
#include <gtest/gtest.h>

#include <filesystem>

#include "extractors/extractors.h"
#include "extractors/source/reader.h"
#include "platform/file.h"
#include "support/fixtures.h"
#include "support/id3_fixtures.h"
#include "support/jpeg_fixtures.h"
#include "support/pdf_fixtures.h"
#include "support/png_fixtures.h"
#include "support/riff_fixtures.h"

using namespace fixtures;

namespace {

// Padded past the byte source's pages, so that the reads after the change
// land in parts of the file that are gone or new.
Bytes padded(Bytes b) {
    b.resize(b.size() + (256 << 10), 0x55);
    return b;
}

TEST(ChangingFile, TruncatedOrExtendedWhileReadEndsQuietly) {
    const struct {
        const char* Name;
        Bytes File;
        void (*Parse)(Reader&, Info&);
    } families[] = {
        {"jpeg", padded(buildCameraJpeg(true)), parseJPEG},
        {"png", padded(buildTextPng()), parsePNG},
        {"pdf", padded(infoDictPdf()), parsePDF},
        {"mp3", padded(taggedMp3(4)), parseMP3},
        {"wav", padded(pcmWav()), parseRIFF},
    };
    TempDir dir;
    for (const auto& f : families) {
        const uint64_t full = f.File.size();
        for (const uint64_t newSize : {uint64_t{0}, uint64_t{12}, uint64_t{100}, full / 2, full + (1 << 20)}) {
            SCOPED_TRACE(std::string(f.Name) + " resized to " + std::to_string(newSize));
            const std::string path = dir.path(f.Name);
            writeFile(path, f.File);
            platform::InputFile in;
            ASSERT_TRUE(in.open(path));
            FileReader reader(in);
            std::filesystem::resize_file(fsPath(path), newSize);
            Info info;
            f.Parse(reader, info);
            // Never more than the file held when it was opened.
            EXPECT_LE(reader.bytesFetched(), full);
        }
    }
}

}  // namespace
