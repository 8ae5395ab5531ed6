/*
 * Builds small ID3v2 tags in memory and checks whether locateMp3Picture finds the picture inside
 * or refuses it. The helpers assemble a picture frame's body, wrap it for version 2.2 or alter a
 * flag byte, and the shared fixtures add the later frame headers and the tag around it. The
 * finished bytes go through a memory reader, and what comes back is a MIME type with an offset and
 * length into those same bytes.
 */
#include <gtest/gtest.h>

#include "extractors/mp3/mp3picture.h"
#include "support/id3_fixtures.h"

using namespace fixtures;

namespace {

constexpr size_t tagHeaderBytes = 10;
const Bytes jpegData = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4, 0xFF, 0xD9};
const Bytes pngData = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};

// An APIC body: encoding, MIME type, picture type 3 (front cover), the
// description with its terminator, the data.
Bytes apicBody(const std::string& mime, const Bytes& data, uint8_t encoding = 0, const std::string& desc = "") {
    Bytes b{encoding};
    append(b, mime);
    b.push_back(0);
    b.push_back(3);
    append(b, desc);
    b.push_back(0);
    // Encodings 1 and 2 are UTF-16, whose terminator is two zero bytes. The description is
    // appended as given, so the caller must pass it already encoded.
    if (encoding == 1 || encoding == 2) b.push_back(0);
    append(b, data);
    return b;
}

// A 2.2 frame header is a three-letter id and a 24-bit size, high byte first, with no flags. A
// body of 300 bytes gives the size bytes 0, 1, 44.
Bytes frame22(const char* id, const Bytes& body) {
    Bytes f;
    append(f, id);
    f.insert(f.end(), {uint8_t(body.size() >> 16), uint8_t(body.size() >> 8), uint8_t(body.size())});
    append(f, body);
    return f;
}

// Offset 9 is the last header byte, after four of id, four of size and the first flag byte. The
// frame is taken by value, so a shared one stays unchanged.
Bytes withFlags(Bytes frame, uint8_t second) {
    frame[9] = second;
    return frame;
}

struct Found {
    bool Ok = false;
    PictureLocation At;
};

Found locate(const Bytes& file) {
    MemoryReader r(file);
    Found f;
    f.Ok = locateMp3Picture(r, f.At);
    return f;
}

}  // namespace

TEST(Mp3Picture, Located) {
    const Bytes title = id3Frame("TIT2", id3Text(0, "Song"), 3);
    // The length 6 is explicit because the literal starts with a zero byte and would otherwise end
    // there. A 2.2 picture has a fixed three-letter format in place of a terminated MIME type.
    const Bytes pic22 = bytesOf(std::string("\0JPG\3\0", 6));
    Bytes pic22Body = pic22;
    append(pic22Body, jpegData);
    // Four bytes that the flag 0x01 announces before the real body. They must be skipped, or the
    // encoding byte would be read from the wrong place.
    Bytes dataLength = {0, 0, 0, 0};
    append(dataLength, apicBody("image/png", pngData));
    const struct {
        const char* What;
        Bytes File;
        const char* Mime;
        size_t DataSize;
    } cases[] = {
        {"2.3 JPEG behind a text frame",
         id3Tag({3, {}, {title, id3Frame("APIC", apicBody("image/jpeg", jpegData), 3)}}), "image/jpeg",
         jpegData.size()},
        {"2.4 PNG, UTF-16 description",
         id3Tag(
             {4, {}, {id3Frame("APIC", apicBody("image/png", pngData, 1, std::string("\xFF\xFEH\0i\0", 6)), 4)}, 64}),
         "image/png", pngData.size()},
        {"2.4 data length indicator", id3Tag({4, {}, {withFlags(id3Frame("APIC", dataLength, 4), 0x01)}}), "image/png",
         pngData.size()},
        {"MIME type in capitals, jpg", id3Tag({3, {}, {id3Frame("APIC", apicBody("IMAGE/JPG", jpegData), 3)}}),
         "image/jpeg", jpegData.size()},
        {"2.2 PIC", id3Tag({2, {}, {frame22("TT2", id3Text(0, "Old")), frame22("PIC", pic22Body)}}), "image/jpeg",
         jpegData.size()},
    };
    for (const auto& c : cases) {
        const Found f = locate(c.File);
        ASSERT_TRUE(f.Ok) << c.What;
        EXPECT_EQ(f.At.Mime, c.Mime) << c.What;
        ASSERT_EQ(f.At.Length, c.DataSize) << c.What;
        // Stops the test before std::equal could read beyond the file's bytes.
        ASSERT_LE(f.At.Offset + f.At.Length, c.File.size()) << c.What;
        const Bytes& data = std::string(c.Mime) == "image/png" ? pngData : jpegData;
        EXPECT_TRUE(std::equal(data.begin(), data.end(), c.File.begin() + long(f.At.Offset))) << c.What;
    }
}

TEST(Mp3Picture, NoneFound) {
    const Bytes jpeg = id3Frame("APIC", apicBody("image/jpeg", jpegData), 3);
    Bytes unsynchronised = id3Tag({3, {}, {jpeg}});
    unsynchronised[5] |= 0x80;
    Bytes pastTheTag = id3Tag({3, {}, {jpeg}});
    // Offset 7 in the frame is the low byte of its size. The body is 24 bytes, so 24 becomes 25
    // without a carry, one byte more than the tag holds.
    pastTheTag[tagHeaderBytes + 7] += 1;  // the frame's size
    Bytes tagPastTheFile = id3Tag({3, {}, {jpeg}});
    tagPastTheFile[9] += 1;
    Bytes noTerminator = {0};
    append(noTerminator, "image/jpeg");
    Bytes large = apicBody("image/jpeg", jpegData);
    // The data keeps its JPEG start and is now jpegData.size() bytes over the limit, so only its
    // size can rule it out.
    large.resize(large.size() + maxPictureBytes, 0);
    const struct {
        const char* What;
        Bytes File;
    } cases[] = {
        {"no tag", jpegData},
        {"no picture", id3Tag({3, {}, {id3Frame("TIT2", id3Text(0, "Song"), 3)}})},
        {"only the first picture counts",
         id3Tag({3, {}, {id3Frame("APIC", apicBody("image/bmp", {'B', 'M'}), 3), jpeg}})},
        {"JPEG type, other data", id3Tag({3, {}, {id3Frame("APIC", apicBody("image/jpeg", pngData), 3)}})},
        {"PNG type, JPEG data", id3Tag({3, {}, {id3Frame("APIC", apicBody("image/png", jpegData), 3)}})},
        {"no data", id3Tag({3, {}, {id3Frame("APIC", apicBody("image/jpeg", {}), 3)}})},
        {"link in place of data", id3Tag({3, {}, {id3Frame("APIC", apicBody("-->", bytesOf("http://x/a.jpg")), 3)}})},
        {"MIME type without terminator", id3Tag({3, {}, {id3Frame("APIC", noTerminator, 3)}})},
        {"unsynchronised tag", unsynchronised},
        {"compressed 2.3 frame", id3Tag({3, {}, {withFlags(jpeg, 0x80)}})},
        {"encrypted 2.3 frame", id3Tag({3, {}, {withFlags(jpeg, 0x40)}})},
        {"unsynchronised 2.4 frame",
         id3Tag({4, {}, {withFlags(id3Frame("APIC", apicBody("image/jpeg", jpegData), 4), 0x02)}})},
        {"compressed 2.4 frame",
         id3Tag({4, {}, {withFlags(id3Frame("APIC", apicBody("image/jpeg", jpegData), 4), 0x08)}})},
        {"frame past the tag's end", pastTheTag},
        {"tag past the file's end", tagPastTheFile},
        {"over the size limit", id3Tag({3, {}, {id3Frame("APIC", large, 3)}})},
        {"2.2 PIC of a BMP", id3Tag({2, {}, {frame22("PIC", bytesOf(std::string("\0BMP\3\0BM", 8)))}})},
    };
    for (const auto& c : cases) EXPECT_FALSE(locate(c.File).Ok) << c.What;

    // At the limit exactly, the picture is located.
    Bytes atLimit = apicBody("image/jpeg", jpegData);
    // The limit applies to the picture data, not to the frame body: 10 bytes of JPEG plus
    // maxPictureBytes - 10 zeros make exactly maxPictureBytes.
    atLimit.resize(atLimit.size() + maxPictureBytes - jpegData.size(), 0);
    const Found f = locate(id3Tag({3, {}, {id3Frame("APIC", atLimit, 3)}}));
    EXPECT_TRUE(f.Ok);
    EXPECT_EQ(f.At.Length, maxPictureBytes);
}
