#include "extractors/gif/gif.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "extractors/duration.h"
#include "extractors/source/bytesource.h"
#include "extractors/text/textdecode.h"
#include "extractors/xmp/xmp.h"

namespace {

// Frames are counted by walking the image data's sub-blocks, 255 bytes at
// most each, so the walk reads the whole file. Past this many bytes or
// blocks it stops, and a count that did not reach the trailer is not given.
constexpr uint64_t gifReadLimit = 64ull << 20;
constexpr uint64_t maxBlocks = 1ull << 22;
// §24 says comments are 7-bit ASCII; writers put UTF-8 or their code page
// there, read as EXIF's texts are. A comment longer than this is cut: a person reads the start.
constexpr size_t maxCommentBytes = 64 << 10;
// An XMP packet larger than this is left out.
constexpr uint64_t maxXmpBytes = 4ull << 20;

// GIF89a §17-18: "GIF87a" or "GIF89a", then the logical screen descriptor:
// width, height (little-endian), packed fields, background colour index,
// pixel aspect ratio.
constexpr uint64_t screenAt = 6;
constexpr uint64_t screenSize = 7;
// §18: a global colour table follows when the packed field's top bit is set,
// of 3 x 2^(N+1) bytes for its low three bits N.
constexpr uint8_t colourTableFlag = 0x80;

// §15, §20, §23-26: block introducers and extension labels.
constexpr uint8_t imageSeparator = 0x2C;
constexpr uint8_t extensionIntroducer = 0x21;
constexpr uint8_t trailer = 0x3B;
constexpr uint8_t graphicControlLabel = 0xF9;
constexpr uint8_t commentLabel = 0xFE;
constexpr uint8_t applicationLabel = 0xFF;

uint64_t colourTableSize(uint8_t packed) { return (packed & colourTableFlag) ? 3ull << ((packed & 7) + 1) : 0; }

class GifWalk {
public:
    GifWalk(ByteSource& src, Info& readable) : src_(src), readable_(readable) {}

    void run() {
        uint8_t screen[screenSize];
        if (!src_.read(screenAt, screen, sizeof screen)) return;
        readable_["Image Width"] = std::to_string(u16le(screen));
        readable_["Image Height"] = std::to_string(u16le(screen + 2));
        // §18 "Size of Global Color Table" gives the bits per pixel.
        readable_["Bit Depth"] = std::to_string((screen[4] & 7) + 1);
        uint64_t pos = screenAt + screenSize + colourTableSize(screen[4]);
        bool ended = false;
        while (!ended) {
            uint8_t introducer = 0;
            if (!src_.u8(pos, introducer)) break;
            ++pos;
            if (introducer == trailer) {
                ended = true;
            } else if (introducer == imageSeparator) {
                if (!image(pos)) break;
            } else if (introducer == extensionIntroducer) {
                if (!extension(pos)) break;
            } else {
                break;
            }
        }
        // A count that stopped short of the trailer would understate the frames.
        if (ended) {
            readable_["Frame Count"] = std::to_string(frames_);
            if (frames_ > 1 && delayHundredths_ > 0)
                readable_["Duration"] = durationText(static_cast<double>(delayHundredths_) / 100);
        }
        if (!comment_.empty()) readable_["Comment"] = decode::utf8OrWindows1252(comment_);
        if (haveXmp_) parseXMP(xmp_, readable_);
    }

private:
    // §15 data sub-blocks: a size byte, that many bytes, up to a zero size.
    // Calls take(offset, size) for each; pos ends after the terminator.
    template <typename Take>
    bool subBlocks(uint64_t& pos, Take take) {
        for (;;) {
            uint8_t size = 0;
            if (++blocks_ > maxBlocks || !src_.u8(pos, size)) return false;
            ++pos;
            if (size == 0) return true;
            if (!src_.has(pos, size)) return false;
            take(pos, size);
            pos += size;
        }
    }

    // §20 image descriptor: position and size (8 bytes), packed fields; the
    // local colour table; §22 the LZW minimum code size; the data.
    bool image(uint64_t& pos) {
        uint8_t packed = 0;
        if (!src_.u8(pos + 8, packed)) return false;
        pos += 9 + colourTableSize(packed) + 1;
        ++frames_;
        return subBlocks(pos, [](uint64_t, uint8_t) {});
    }

    bool extension(uint64_t& pos) {
        uint8_t label = 0;
        if (!src_.u8(pos, label)) return false;
        ++pos;
        if (label == graphicControlLabel) {
            // §23: block size 4, packed fields, delay time in hundredths of a second.
            bool first = true;
            return subBlocks(pos, [&](uint64_t at, uint8_t size) {
                uint16_t delay = 0;
                if (first && size >= 3 && src_.u16le(at + 1, delay)) delayHundredths_ += delay;
                first = false;
            });
        }
        if (label == commentLabel) {
            std::vector<uint8_t> part;
            return subBlocks(pos, [&](uint64_t at, uint8_t size) {
                if (comment_.size() >= maxCommentBytes || !src_.bytes(at, size, part)) return;
                comment_.append(reinterpret_cast<const char*>(part.data()),
                                std::min<size_t>(part.size(), maxCommentBytes - comment_.size()));
            });
        }
        if (label == applicationLabel) return application(pos);
        return subBlocks(pos, [](uint64_t, uint8_t) {});
    }

    // §26 application extension: an 11-byte block of identifier and
    // authentication code. Adobe's XMP, part 3 §1.1.2, stores
    // the packet under "XMP DataXMP" as raw bytes followed by a 258-byte
    // "magic trailer" that makes the sub-block walk land on its end.
    bool application(uint64_t& pos) {
        uint8_t id[12];
        const bool xmp = src_.read(pos, id, sizeof id) && id[0] == 11 && std::memcmp(id + 1, "XMP DataXMP", 11) == 0;
        // The first packet counts, as in the other formats; a second is not read.
        if (xmp && !haveXmp_) xmpPacket(pos + sizeof id);
        return subBlocks(pos, [](uint64_t, uint8_t) {});
    }

    void xmpPacket(uint64_t from) {
        // The packet ends where the magic trailer begins: 0x01, then 0xFF
        // down to 0x00.
        const std::vector<uint8_t> bytes = src_.prefix(from, static_cast<size_t>(maxXmpBytes));
        static constexpr uint8_t trailerStart[] = {0x01, 0xFF, 0xFE, 0xFD};
        const auto end = std::search(bytes.begin(), bytes.end(), std::begin(trailerStart), std::end(trailerStart));
        if (end == bytes.end()) return;
        xmp_.assign(bytes.begin(), end);
        haveXmp_ = true;
    }

    ByteSource& src_;
    Info& readable_;
    uint64_t blocks_ = 0;
    uint64_t frames_ = 0;
    uint64_t delayHundredths_ = 0;
    std::string comment_;
    std::string xmp_;
    bool haveXmp_ = false;
};

}  // namespace

bool recognisesGIF(Reader&, ByteView head) {
    return head.has(0, 6) && (std::memcmp(head.at(0), "GIF87a", 6) == 0 || std::memcmp(head.at(0), "GIF89a", 6) == 0);
}

void parseGIF(Reader& r, Info& readable) {
    readable["Format"] = "GIF image";
    ByteSource src(r, gifReadLimit);
    GifWalk(src, readable).run();
}
