// The preview beside the detail pane: each kind of picture decoded by the
// system's imaging component, none for files without one or for pictures
// that declare too many pixels, and the map of a photo's position.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "app/opener.h"
#include "app/preview.h"
#include "app/previewworker.h"
#include "app/sessionrows.h"
#include "app/table.h"
#include "app/window.h"
#include "support/id3_fixtures.h"
#include "support/image_fixtures.h"
#include "support/jpeg_fixtures.h"
#include "support/office_fixtures.h"
#include "support/png_fixtures.h"
#include "win/support/window.h"
#include "winapi/com.h"
#include "winapi/winapi.h"

using namespace fixtures;

namespace {

// Programs passed to startProgram while the fixture's recorder is installed. SetUp empties the
// list, so each test counts only its own launches.
std::vector<std::string> started;

void selectRow(int row);

// The row of a file by its name, wherever the table put it.
void selectFile(const std::string& name) {
    // Takes the first row whose first column matches, so the files of one test need distinct
    // names. Without a match the failure is recorded and the selection stays as it was.
    for (int r = 0; r < rowCount(); ++r)
        if (cell(r, 0) == name) return selectRow(r);
    ADD_FAILURE() << name << " is not in the table";
}

void selectRow(int row) {
    LVITEMW item{};
    // Only the bits in stateMask are changed. With state still zero and row -1, which stands for
    // all items, the first message clears selection and focus everywhere; otherwise a list that
    // allows several selected rows would keep the earlier one.
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    send(mainList(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    send(mainList(), LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// Runs the window's loop until the preview asked for last has come back.
bool waitForPreview(DWORD timeoutMs = 20000) {
    // The deadline is looked at only between messages, so a handler that blocks can stretch the
    // wait beyond it.
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (!mainPreview()->settled()) {
        if (GetTickCount64() > end) return false;
        // Sleeping only when pumpOne returns false drains waiting messages at full speed and still
        // avoids a busy loop.
        if (!pumpOne()) Sleep(5);
    }
    return true;
}

// Body of an ID3 picture frame: a zero text encoding byte, the MIME type with its terminator,
// picture type 3 (front cover), an empty description's terminator, then the image. In Bytes{0, 3,
// 0} the first zero ends the MIME type and the last one the description.
Bytes apic(const std::string& mime, const Bytes& data) {
    Bytes b{0};
    append(b, mime);
    append(b, Bytes{0, 3, 0});
    append(b, data);
    return b;
}

// The tag is followed by 256 zero bytes where the audio would be, so the picture is all that such
// a file has to offer.
Bytes mp3With(const Bytes& body) {
    Bytes file = id3Tag({3, {}, {id3Frame("APIC", body, 3)}, 16});
    append(file, Bytes(256, 0));
    return file;
}

// One file to write and the size its preview must have. The fixture's analyze reads only the name
// and the bytes, so tests that check sizes themselves pass 0, 0.
struct Case {
    const char* Name;
    Bytes File;
    int Width;  // of the picture shown; 0: none shown
    int Height;
};

// Runs each test against a real main window. The order is fixed: analyze fills the table,
// selectFile asks for a preview, and waitForPreview must succeed before mainPreview() is read,
// because the picture arrives through the message loop.
class Preview : public ::testing::Test {
protected:
    void SetUp() override {
        started.clear();
        // Records the program instead of starting it, so that no browser opens during the tests.
        // The hook is global, which is why TearDown puts shellStartProgram back.
        startProgram = [](const std::string& program, const std::string&) { started.push_back(program); };
        hwnd = openMainWindow();
        ASSERT_NE(hwnd, nullptr);
    }
    void TearDown() override {
        closeMainWindow(hwnd);
        startProgram = shellStartProgram;
    }
    void analyze(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            writeFile(dir.path(c.Name), c.File);
            addPath(queue(), dir.path(c.Name));
        }
        // addPath fills only the queue; the table is brought in line with it here, before the run
        // starts.
        showQueueInTable(mainState());
        ASSERT_TRUE(analyzeAndWait());
        ASSERT_EQ(rowCount(), static_cast<int>(cases.size()));
    }

    HWND hwnd = nullptr;
    // Members are destroyed after TearDown, so the window is already closed when the folder object
    // goes.
    TempDir dir;
};

TEST_F(Preview, ShowsEachKindOfPictureAndNoneWithoutOne) {
    const Bytes thumbnail = decodableJpeg(40, 32);
    const Bytes png = decodablePng(30, 20);
    // Declares 100,000 by 100,000 pixels, ten thousand million, over 64 KiB of zeros that deflate
    // to very little: a small file with a huge declared picture.
    const Bytes pngBomb = pngOf(100000, 100000, {pngChunk("IDAT", zlibOf(std::string(1 << 16, '\0'))), iendChunk()});
    // An embedded thumbnail is preferred to the image itself: thumb.jpg is 64x48 but shows its
    // 40x32 thumbnail. Orientations 6 and 8 turn by a quarter, so the sides swap: 64x48 becomes
    // 48x64, and the 40x32 thumbnail 32x40.
    const std::vector<Case> cases = {
        {"thumb.jpg", decodableJpeg(64, 48, {exifThumbnailSegment(thumbnail)}), 40, 32},
        {"small.jpg", decodableJpeg(64, 48), 64, 48},
        {"upright.jpg", decodableJpeg(64, 48, {exifThumbnailSegment({}, 6)}), 48, 64},  // turned as its EXIF says
        {"uprightthumb.jpg", decodableJpeg(64, 48, {exifThumbnailSegment(thumbnail, 8)}), 32, 40},
        {"image.png", png, 30, 20},
        {"song.mp3", mp3With(apic("image/png", png)), 30, 20},
        {"letter.docx",
         zipOf({{"_rels/.rels", ""}, {"docProps/thumbnail.jpeg", std::string(thumbnail.begin(), thumbnail.end())}}), 40,
         32},
        {"plain.jpg", jpegOf({jpegSegment(0xC0, frameHeader(64, 48))}), 0, 0},  // declares a frame it lacks
        {"plain.png", pngOf(16, 16, {iendChunk()}), 0, 0},
        {"quiet.mp3", mp3With(apic("image/gif", bytesOf("GIF89a"))), 0, 0},
        {"plain.docx", buildDocx(), 0, 0},
        {"notes.txt", bytesOf("no picture"), 0, 0},
        {"bomb.png", pngBomb, 0, 0},
        {"bomb.jpg", jpegOf({jpegSegment(0xC0, frameHeader(65535, 65535))}), 0, 0},
        {"bombcover.mp3", mp3With(apic("image/png", pngBomb)), 0, 0},
        {"damaged.png",
         [&] {
             Bytes b = png;
             // Takes away the closing IEND chunk, 12 bytes, and the 18 bytes before it.
             b.resize(b.size() - 30);
             return b;
         }(),
         0, 0},
    };
    analyze(cases);
    for (size_t i = 0; i < cases.size(); ++i) {
        selectFile(cases[i].Name);
        ASSERT_TRUE(waitForPreview()) << cases[i].Name;
        const PreviewBitmap* shown = mainPreview()->picture();
        if (cases[i].Width == 0) {
            EXPECT_EQ(shown, nullptr) << cases[i].Name;
            EXPECT_FALSE(IsWindowVisible(mainPreview()->pictureWindow())) << cases[i].Name;
            continue;
        }
        // Not fatal, so one failing picture does not hide the results of the cases after it.
        if (!shown) {
            ADD_FAILURE() << cases[i].Name << " shows no preview";
            continue;
        }
        EXPECT_EQ(shown->Width, cases[i].Width) << cases[i].Name;
        EXPECT_EQ(shown->Height, cases[i].Height) << cases[i].Name;
        EXPECT_TRUE(IsWindowVisible(mainPreview()->pictureWindow())) << cases[i].Name;
    }
    // No error box came up on the way: the window is still the active one.
    EXPECT_TRUE(IsWindowEnabled(hwnd));
}

TEST_F(Preview, ALargeImageIsScaledDownToFitThePaneAndTheTextMovesBeside) {
    analyze({{"large.jpg", decodableJpeg(1600, 1200), 0, 0}, {"notes.txt", bytesOf("text"), 0, 0}});
    RECT full;
    // The text file has no picture, so the pane is measured first at its full width, to compare
    // with the width left beside a picture.
    selectFile("notes.txt");
    ASSERT_TRUE(waitForPreview());
    GetWindowRect(mainPane(), &full);
    selectFile("large.jpg");
    ASSERT_TRUE(waitForPreview());
    const PreviewBitmap* shown = mainPreview()->picture();
    ASSERT_NE(shown, nullptr);
    RECT box;
    RECT text;
    GetWindowRect(mainPreview()->pictureWindow(), &box);
    GetWindowRect(mainPane(), &text);
    EXPECT_LE(shown->Width, box.right - box.left);
    EXPECT_LE(shown->Height, box.bottom - box.top);
    // 1600x1200 is 4:3, so width times 3 equals height times 4. The tolerance of 4 allows for a
    // height rounded by one pixel: 200x149 gives 600 against 596.
    EXPECT_NEAR(shown->Width * 3, shown->Height * 4, 4);  // the picture's proportions kept
    EXPECT_GE(text.left, box.right);
    EXPECT_LT(text.right - text.left, full.right - full.left);
}

TEST_F(Preview, APhotosPositionOpensOnTheMapThroughTheOpener) {
    analyze({{"camera.jpg", buildCameraJpeg(true), 0, 0}, {"notes.txt", bytesOf("text"), 0, 0}});
    selectFile("camera.jpg");
    ASSERT_TRUE(waitForPreview());
    EXPECT_TRUE(IsWindowVisible(mainPreview()->mapButton()));
    // The same message a click on the button sends, with the notification code in the high word
    // and the button's handle as the last parameter.
    send(hwnd, WM_COMMAND, MAKEWPARAM(cmdOpenMap, BN_CLICKED), reinterpret_cast<LPARAM>(mainPreview()->mapButton()));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], "https://www.openstreetmap.org/?mlat=51.505000&mlon=-0.127500#map=15/51.505000/-0.127500");
    selectFile("notes.txt");
    ASSERT_TRUE(waitForPreview());
    EXPECT_FALSE(IsWindowVisible(mainPreview()->mapButton()));
    // The button is hidden but the command can still arrive. Without a position it must start
    // nothing, so the count stays at 1.
    send(hwnd, WM_COMMAND, MAKEWPARAM(cmdOpenMap, 0), 0);
    EXPECT_EQ(started.size(), 1u);
}

TEST_F(Preview, AFileChangedSinceItsPreviewShowsItsNewPicture) {
    analyze({{"photo.jpg", decodableJpeg(64, 48), 0, 0}, {"notes.txt", bytesOf("text"), 0, 0}});
    selectFile("photo.jpg");
    ASSERT_TRUE(waitForPreview());
    ASSERT_NE(mainPreview()->picture(), nullptr);
    EXPECT_EQ(mainPreview()->picture()->Width, 64);
    writeFile(dir.path("photo.jpg"), decodableJpeg(32, 24));
    ASSERT_TRUE(analyzeAndWait());
    // Going to another file and back asks for the preview anew. A picture remembered by path alone
    // would still be 64 wide.
    selectFile("notes.txt");
    ASSERT_TRUE(waitForPreview());
    selectFile("photo.jpg");
    ASSERT_TRUE(waitForPreview());
    ASSERT_NE(mainPreview()->picture(), nullptr);
    EXPECT_EQ(mainPreview()->picture()->Width, 32);
}

TEST(PreviewMap, UrlOnlyForTwoDecimalNumbers) {
    EXPECT_EQ(mapUrlFor("51.504167, -0.127500"),
              "https://www.openstreetmap.org/?mlat=51.504167&mlon=-0.127500#map=15/51.504167/-0.127500");
    // Each entry breaks the form in one way: no second number, no space after the comma, letters,
    // text after the number that would add a URL parameter, or a sign without digits.
    for (const char* bad : {"", "51.5", "51.5,0.1", "a, b", "51.5, 0.1&x=1", "-, 1"})
        EXPECT_EQ(mapUrlFor(bad), "") << bad;
}

// A black RGBA PNG of 16-bit samples, deflated row by row: a large one is a
// few hundred KiB that a decoder turns into 8 bytes a pixel.
Bytes blackPng16(uint32_t width, uint32_t height) {
    // A zero filter byte, then four samples of two bytes for each pixel: 48,001 bytes for a width
    // of 6000.
    const std::string row(1 + size_t{width} * 8, '\0');
    z_stream zs{};
    deflateInit(&zs, 6);
    Bytes idat;
    std::vector<unsigned char> buf(1 << 16);
    // One pass more than there are rows: the last has no input and ends the stream with Z_FINISH.
    // A height of 16 makes 17 passes.
    for (uint32_t y = 0; y <= height; ++y) {
        const bool last = y == height;
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
        zs.avail_in = last ? 0 : static_cast<uInt>(row.size());
        // A completely filled buffer means that deflate may hold more output, so it is called
        // again until some space is left over.
        do {
            zs.next_out = buf.data();
            zs.avail_out = static_cast<uInt>(buf.size());
            deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
            idat.insert(idat.end(), buf.data(), buf.data() + (buf.size() - zs.avail_out));
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);
    return pngChunks({ihdrChunk(width, height, 16, 6, 0), pngChunk("IDAT", idat), iendChunk()});
}

TEST(PreviewDecode, APictureIsDecodedOnlyWithinItsByteBound) {
    const ComApartment com;
    const Bytes small = blackPng16(16, 16);
    // Shows that 16-bit samples are accepted as such, so the refusal of the large picture below
    // comes from its size.
    EXPECT_NE(decodePreview(std::string(small.begin(), small.end()), {100, 100}), nullptr);
    // 36 Mpx pass the pixel limit, but at 8 bytes a pixel the decoder would
    // take 288 MB before scaling.
    const Bytes large = blackPng16(6000, 6000);
    EXPECT_EQ(decodePreview(std::string(large.begin(), large.end()), {100, 100}), nullptr);
}

TEST(PreviewDecode, BytesThatAreNoPictureDecodeToNothing) {
    const ComApartment com;
    EXPECT_EQ(decodePreview("", {100, 100}), nullptr);
    EXPECT_EQ(decodePreview("\xFF\xD8\xFF garbage", {100, 100}), nullptr);
    const Bytes png = decodablePng(8, 8);
    EXPECT_NE(decodePreview(std::string(png.begin(), png.end()), {100, 100}), nullptr);
    // The same bytes decoded a line earlier, so it is the empty target size that yields nothing.
    EXPECT_EQ(decodePreview(std::string(png.begin(), png.end()), {0, 0}), nullptr);
}

}  // namespace
