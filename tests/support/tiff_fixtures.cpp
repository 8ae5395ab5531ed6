/*
 * Writes TIFF files from a list of directories and a list of data blobs, and uses that to imitate
 * the raw files of several camera makers. Directories and blobs are named by the index their add
 * call returned, and entries may point at them before any file position is known. build() first
 * works out where everything will lie, then writes the bytes in the same order, resolving the
 * indices to offsets. rawFile adds the directories, entries and blobs of one kind and calls
 * build(); the RAF kind is put together by hand, as its outer header is not a TIFF one.
 */
#include "support/tiff_fixtures.h"

#include "support/image_fixtures.h"
#include "support/jpeg_fixtures.h"

namespace fixtures {

TiffFileBuilder::TiffFileBuilder(bool littleEndian, bool big) : le_(littleEndian), big_(big), magic_(big ? 43 : 42) {}

// The index stays valid because directories are never removed. The first one added is the one the
// file header points at.
int TiffFileBuilder::addIfd() {
    ifds_.emplace_back();
    return static_cast<int>(ifds_.size()) - 1;
}

int TiffFileBuilder::addBlob(const Bytes& data) {
    blobs_.push_back(data);
    return static_cast<int>(blobs_.size()) - 1;
}

void TiffFileBuilder::put(Bytes& b, uint64_t v, int width) const {
    for (int k = 0; k < width; ++k) {
        // The shift picks the next byte in file order: 0x1234 in two bytes is 34 12 for
        // little-endian and 12 34 for big-endian. Bits above the width are dropped.
        const int shift = le_ ? 8 * k : 8 * (width - 1 - k);
        b.push_back(static_cast<uint8_t>(v >> shift));
    }
}

void TiffFileBuilder::ascii(int ifd, uint16_t tag, const std::string& text) {
    Bytes d = bytesOf(text);
    // The count includes the NUL, so "SONY" takes 5 bytes: too long for a classic entry's 4-byte
    // field, but inline in BigTIFF.
    d.push_back(0);
    raw(ifd, tag, 2, d.size(), d);
}

void TiffFileBuilder::shortValue(int ifd, uint16_t tag, uint16_t v) {
    Bytes d;
    put(d, v, 2);
    raw(ifd, tag, 3, 1, d);
}

void TiffFileBuilder::longValue(int ifd, uint16_t tag, uint32_t v) {
    Bytes d;
    put(d, v, 4);
    raw(ifd, tag, 4, 1, d);
}

// Data is copied to the file unchanged, so numbers in it must already be in the file's byte order,
// as shortValue and longValue make them. Entries keep the order of the calls, and count is not
// checked against the data. An unknown directory index throws from at().
void TiffFileBuilder::raw(int ifd, uint16_t tag, uint16_t type, uint64_t count, const Bytes& data) {
    ifds_.at(ifd).Entries.push_back({tag, type, count, data, {}, -1, -1, -1});
}

// Targets are kept as indices, so a directory may be named here while its position is still open;
// it must exist when build() runs.
void TiffFileBuilder::ifdOffsets(int ifd, uint16_t tag, const std::vector<int>& targets) {
    ifds_.at(ifd).Entries.push_back({tag, uint16_t(big_ ? 18 : 4), targets.size(), {}, targets, -1, -1, -1});
}

void TiffFileBuilder::blobOffset(int ifd, uint16_t tag, int blob) {
    ifds_.at(ifd).Entries.push_back({tag, 4, 1, {}, {}, blob, -1, -1});
}

void TiffFileBuilder::blobLength(int ifd, uint16_t tag, int blob) {
    ifds_.at(ifd).Entries.push_back({tag, 4, 1, {}, {}, -1, blob, -1});
}

// The count is the blob's size, read now, so the blob has to be added first. The offset and length
// entries look their blob up in build() instead.
void TiffFileBuilder::blobValue(int ifd, uint16_t tag, uint16_t type, int blob) {
    ifds_.at(ifd).Entries.push_back({tag, type, blobs_.at(blob).size(), {}, {}, -1, -1, blob});
}

void TiffFileBuilder::link(int from, int to) { ifds_.at(from).Next = to; }

// Gives the bytes the layout pass must reserve, so it has to agree with what build() writes for
// the same entry. A blob value counts as 0 because its bytes lie among the blobs, not behind the
// directory.
uint64_t TiffFileBuilder::valueSize(const Entry& e) const {
    if (!e.Ifds.empty()) return e.Ifds.size() * (big_ ? 8 : 4);
    if (e.BlobOffset >= 0 || e.BlobLength >= 0) return 4;
    if (e.BlobValue >= 0) return 0;
    return e.Data.size();
}

Bytes TiffFileBuilder::build() const {
    const uint64_t headerSize = (big_ ? 16 : 8) + extra_.size();
    const int countWidth = big_ ? 8 : 2, offsetWidth = big_ ? 8 : 4;
    std::vector<uint64_t> ifdAt(ifds_.size()), blobAt(blobs_.size());
    uint64_t at = headerSize;
    // Layout pass. In a classic file with no extra header bytes, a directory of two entries at 8
    // takes 2 + 2 * 12 + 4 = 30 bytes; one 5-byte text then lies at 38, is rounded up to 6, and
    // the next directory starts at 44.
    for (size_t i = 0; i < ifds_.size(); ++i) {
        ifdAt[i] = at;
        at += countWidth + ifds_[i].Entries.size() * entrySize() + offsetWidth;
        for (const Entry& e : ifds_[i].Entries)
            if (valueSize(e) > inlineSize()) at += (valueSize(e) + 1) & ~uint64_t{1};
    }
    for (size_t k = 0; k < blobs_.size(); ++k) {
        blobAt[k] = at;
        at += (blobs_[k].size() + 1) & ~uint64_t{1};
    }
    Bytes b{le_ ? uint8_t('I') : uint8_t('M'), le_ ? uint8_t('I') : uint8_t('M')};
    put(b, magic_, 2);
    // BigTIFF states its offset size, 8, and a zero word before the first directory's offset.
    if (big_) put(b, 8, 2), put(b, 0, 2);
    put(b, ifds_.empty() ? 0 : ifdAt[0], offsetWidth);
    append(b, extra_);
    for (size_t i = 0; i < ifds_.size(); ++i) {
        const Ifd& d = ifds_[i];
        put(b, d.Entries.size(), countWidth);
        // The directory's long values start right behind its next-directory link, where the layout
        // pass reserved room for them.
        uint64_t valuesAt = ifdAt[i] + countWidth + d.Entries.size() * entrySize() + offsetWidth;
        Bytes values;
        for (const Entry& e : d.Entries) {
            Bytes v = e.Data;
            if (!e.Ifds.empty()) {
                v.clear();
                for (int t : e.Ifds) put(v, ifdAt.at(t), big_ ? 8 : 4);
            }
            if (e.BlobOffset >= 0) v.clear(), put(v, blobAt.at(e.BlobOffset), 4);
            if (e.BlobLength >= 0) v.clear(), put(v, blobs_.at(e.BlobLength).size(), 4);
            put(b, e.Tag, 2);
            put(b, e.Type, 2);
            put(b, e.Count, big_ ? 8 : 4);
            // An offset is written whatever the blob's size. Readers take a value that fits the
            // field as inline, so the blob should be larger than inlineSize().
            if (e.BlobValue >= 0) {
                put(b, blobAt.at(e.BlobValue), offsetWidth);
            } else if (v.size() <= inlineSize()) {
                // Short values sit at the start of the field with zeros behind: a big-endian SHORT
                // of 8 becomes 00 08 00 00.
                v.resize(inlineSize(), 0);
                append(b, v);
            } else {
                put(b, valuesAt + values.size(), offsetWidth);
                append(values, v);
                // This padding and the one behind each blob must match the rounding in the layout
                // pass, or every later offset would be wrong.
                if (values.size() % 2 != 0) values.push_back(0);
            }
        }
        put(b, d.Next >= 0 ? ifdAt.at(d.Next) : 0, offsetWidth);
        append(b, values);
    }
    for (const Bytes& blob : blobs_) {
        append(b, blob);
        if (blob.size() % 2 != 0) b.push_back(0);
    }
    return b;
}

Bytes rawPreview() { return decodableJpeg(64, 48); }

namespace {

// A lossless JPEG frame (SOF3), as raw data inside JPEG streams is: never a preview.
Bytes losslessStream() { return jpegOf({jpegSegment(0xC3, frameHeader(6000, 4000))}); }

void image(TiffFileBuilder& t, int ifd, uint16_t width, uint16_t height, uint16_t compression, uint16_t photometric,
           int blob) {
    t.shortValue(ifd, tagImageWidth, width);
    t.shortValue(ifd, tagImageLength, height);
    // Photometric 32803 marks colour filter array data, which gets 14 bits a sample; other images
    // get 8.
    t.shortValue(ifd, tagBitsPerSample, photometric == 32803 ? 14 : 8);
    t.shortValue(ifd, tagCompression, compression);
    t.shortValue(ifd, tagPhotometric, photometric);
    t.blobOffset(ifd, tagStripOffsets, blob);
    t.blobLength(ifd, tagStripByteCounts, blob);
}

}  // namespace

// RAF ignores le, and DNG and CR2 ignore rawBytes because their raw data is the lossless JPEG
// stream.
Bytes rawFile(RawKind kind, bool le, uint64_t rawBytes) {
    const Bytes sensor(rawBytes, 0);
    const Bytes preview = rawPreview();
    const Bytes thumbnail = decodableJpeg(16, 16);
    if (kind == RawKind::Raf) {
        // The header (version, camera id, model), then the directory of offsets at 84.
        const Bytes exif = exifSegment([] {
            TiffBuilder e(false);
            const int ifd0 = e.addIfd();
            e.ascii(ifd0, 0x010F, "FUJIFILM");
            e.ascii(ifd0, 0x0110, "X-T5");
            e.shortValue(ifd0, 0x0112, 8);
            return e.build();
        }());
        const Bytes jpeg = decodableJpeg(64, 48, {exif});
        Bytes b = bytesOf("FUJIFILMCCD-RAW 0201FF383501X-T5");
        b.resize(84, 0);
        // The six numbers of the directory end at 84 + 24 = 108. The JPEG must start at or behind
        // that, since the resize below would otherwise cut them off.
        const uint32_t jpegAt = 160;
        putU32be(b, jpegAt);
        putU32be(b, static_cast<uint32_t>(jpeg.size()));
        putU32be(b, 0), putU32be(b, 0);
        putU32be(b, static_cast<uint32_t>(jpegAt + jpeg.size()));
        putU32be(b, static_cast<uint32_t>(sensor.size()));
        b.resize(jpegAt, 0);
        append(b, jpeg);
        append(b, sensor);
        return b;
    }
    TiffFileBuilder t(le, kind == RawKind::BigTiff);
    const int ifd0 = t.addIfd();
    switch (kind) {
    case RawKind::Tiff:
    case RawKind::BigTiff: {
        image(t, ifd0, 640, 480, 1, 2, t.addBlob(sensor));
        t.ascii(ifd0, 0x0131, "ImageMagick");
        const int page2 = t.addIfd();
        image(t, page2, 32, 24, 1, 2, t.addBlob(Bytes(64, 1)));
        t.link(ifd0, page2);
        break;
    }
    case RawKind::Dng: {
        const int rawIfd = t.addIfd(), previewIfd = t.addIfd();
        t.raw(ifd0, tagDngVersion, 1, 4, Bytes{1, 6, 0, 0});
        t.ascii(ifd0, 0x010F, "Google");
        t.ascii(ifd0, 0x0110, "Pixel 8");
        image(t, ifd0, 256, 171, 1, 2, t.addBlob(Bytes(256, 7)));
        // Both sub-directories use Compression 7; the photometric value and the JPEG frame type
        // tell the raw image from the preview.
        t.ifdOffsets(ifd0, tagSubIfds, {rawIfd, previewIfd});
        image(t, rawIfd, 4080, 3072, 7, 32803, t.addBlob(losslessStream()));
        image(t, previewIfd, 64, 48, 7, 6, t.addBlob(preview));
        break;
    }
    case RawKind::Cr2: {
        // CR2: "CR", version 2.0, the raw IFD's offset, behind the TIFF header.
        t.headerExtra(Bytes{'C', 'R', 2, 0, 0, 0, 0, 0});
        t.ascii(ifd0, 0x010F, "Canon");
        t.ascii(ifd0, 0x0110, "Canon EOS 5D Mark IV");
        image(t, ifd0, 6720, 4480, 6, 6, t.addBlob(preview));
        const int ifd1 = t.addIfd(), ifd2 = t.addIfd(), ifd3 = t.addIfd();
        t.link(ifd0, ifd1);
        t.link(ifd1, ifd2);
        t.link(ifd2, ifd3);
        const int thumb = t.addBlob(thumbnail);
        t.blobOffset(ifd1, tagJpegOffset, thumb);
        t.blobLength(ifd1, tagJpegLength, thumb);
        image(t, ifd2, 592, 395, 1, 2, t.addBlob(Bytes(128, 3)));
        // The raw data is a lossless JPEG stream with Compression 6.
        t.shortValue(ifd3, tagCompression, 6);
        const int rawData = t.addBlob(losslessStream());
        t.blobOffset(ifd3, tagStripOffsets, rawData);
        t.blobLength(ifd3, tagStripByteCounts, rawData);
        break;
    }
    case RawKind::Nef:
    case RawKind::Arw:
    case RawKind::Pef: {
        const char* make = kind == RawKind::Nef ? "NIKON CORPORATION" : kind == RawKind::Arw ? "SONY" : "PENTAX";
        const uint16_t compression = kind == RawKind::Nef ? 34713 : kind == RawKind::Arw ? 32767 : 65535;
        t.ascii(ifd0, 0x010F, make);
        t.ascii(ifd0, 0x0110, "Model");
        image(t, ifd0, 160, 120, 1, 2, t.addBlob(Bytes(160, 2)));
        const int previewIfd = t.addIfd(), rawIfd = t.addIfd();
        t.ifdOffsets(ifd0, tagSubIfds, {previewIfd, rawIfd});
        const int jpeg = t.addBlob(preview);
        t.blobOffset(previewIfd, tagJpegOffset, jpeg);
        t.blobLength(previewIfd, tagJpegLength, jpeg);
        image(t, rawIfd, 6048, 4024, compression, 32803, t.addBlob(sensor));
        break;
    }
    case RawKind::Rw2: {
        t.magic(0x55);
        t.ascii(ifd0, 0x010F, "Panasonic");
        t.ascii(ifd0, 0x0110, "DC-GH6");
        t.shortValue(ifd0, 0x0002, 5776);  // SensorWidth, Panasonic's own
        // The preview is the value of the entry itself, counted in bytes, rather than an offset
        // and length pair. addBlob runs before blobValue is entered, so the size lookup finds the
        // blob.
        t.blobValue(ifd0, 0x002E, 7, t.addBlob(preview));
        t.blobOffset(ifd0, tagStripOffsets, t.addBlob(sensor));
        break;
    }
    case RawKind::Orf: {
        t.magic(0x4F52);  // "RO" read in the file's order: IIRO, MMOR
        t.ascii(ifd0, 0x010F, "OLYMPUS CORPORATION");
        t.ascii(ifd0, 0x0110, "E-M1MarkII");
        image(t, ifd0, 5240, 3912, 1, 32803, t.addBlob(sensor));
        break;
    }
    // RAF has returned above; the case keeps the switch complete over RawKind.
    case RawKind::Raf: break;
    }
    return t.build();
}

}  // namespace fixtures
