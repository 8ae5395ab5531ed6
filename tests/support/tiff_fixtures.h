#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/fixtures.h"

namespace fixtures {

// A TIFF file, classic or BigTIFF, in either byte order: the header (its magic
// replaceable, bytes of the maker's own behind it), the directories in the
// order added, each followed by its out-of-line values, then the blobs
// (image data, previews, embedded blocks) in the order added.
class TiffFileBuilder {
public:
    TiffFileBuilder(bool littleEndian, bool big = false);
    // The header's magic in place of 42 (43 for BigTIFF).
    void magic(uint16_t m) { magic_ = m; }
    // Bytes written behind the header, before IFD0 (CR2's "CR", version, raw IFD offset).
    void headerExtra(const Bytes& b) { extra_ = b; }

    int addIfd();
    int addBlob(const Bytes& data);
    void ascii(int ifd, uint16_t tag, const std::string& text);
    void shortValue(int ifd, uint16_t tag, uint16_t v);
    void longValue(int ifd, uint16_t tag, uint32_t v);
    void raw(int ifd, uint16_t tag, uint16_t type, uint64_t count, const Bytes& data);
    // Offsets of directories (a LONG array; IFD8 in BigTIFF): SubIFDs, or the Exif/GPS pointers.
    void ifdOffsets(int ifd, uint16_t tag, const std::vector<int>& targets);
    // The offset of a blob (LONG) and its length (LONG).
    void blobOffset(int ifd, uint16_t tag, int blob);
    void blobLength(int ifd, uint16_t tag, int blob);
    // An entry of count blob-size units of one byte whose value is the blob (an
    // embedded block: XMP, IPTC, a preview), stored among the blobs.
    void blobValue(int ifd, uint16_t tag, uint16_t type, int blob);
    // A directory's next-directory link.
    void link(int from, int to);

    Bytes build() const;

private:
    struct Entry {
        uint16_t Tag, Type;
        uint64_t Count;
        Bytes Data;
        std::vector<int> Ifds;
        int BlobOffset = -1, BlobLength = -1, BlobValue = -1;
    };
    struct Ifd {
        std::vector<Entry> Entries;
        int Next = -1;
    };
    uint64_t entrySize() const { return big_ ? 20 : 12; }
    uint64_t inlineSize() const { return big_ ? 8 : 4; }
    uint64_t valueSize(const Entry& e) const;
    void put(Bytes& b, uint64_t v, int width) const;

    bool le_, big_;
    uint16_t magic_;
    Bytes extra_;
    std::vector<Ifd> ifds_;
    std::vector<Bytes> blobs_;
};

// Tags the raw fixtures use.
enum : uint16_t {
    tagNewSubfileType = 0x00FE,
    tagImageWidth = 0x0100,
    tagImageLength = 0x0101,
    tagBitsPerSample = 0x0102,
    tagCompression = 0x0103,
    tagPhotometric = 0x0106,
    tagStripOffsets = 0x0111,
    tagStripByteCounts = 0x0117,
    tagSubIfds = 0x014A,
    tagJpegOffset = 0x0201,
    tagJpegLength = 0x0202,
    tagXmp = 0x02BC,
    tagIptc = 0x83BB,
    tagDngVersion = 0xC612,
};

// The raws each maker writes, reduced to the structure that tells them apart
// and where the size and the preview sit; image data of rawBytes bytes
// (zeros) stands for the sensor data. Previews are decodable JPEGs.
enum class RawKind { Tiff, BigTiff, Dng, Cr2, Nef, Arw, Pef, Rw2, Orf, Raf };
Bytes rawFile(RawKind kind, bool littleEndian = true, uint64_t rawBytes = 4096);
// The preview rawFile embeds (its largest JPEG).
Bytes rawPreview();

}  // namespace fixtures
