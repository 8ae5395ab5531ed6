/*
 * Builds TIFF blocks and wraps them in JPEG segments and streams for metadata tests. TiffBuilder
 * only records directories and entries; build then writes them in one pass, taking the offsets of
 * directories still to come from offsetOf. Both must therefore compute the same layout. Numbers
 * are put into the block's byte order when they are added, while directory offsets are resolved in
 * build. A finished block passes through exifSegment and jpegSegment, and jpegOf joins the
 * segments into a stream.
 */
#include "support/jpeg_fixtures.h"

#include <stdexcept>

namespace fixtures {

namespace {

// Two bytes of byte order, two for the number 42 and four for the first directory's offset.
constexpr uint32_t headerSize = 8;

}  // namespace

int TiffBuilder::addIfd() {
    ifds_.emplace_back();
    return static_cast<int>(ifds_.size()) - 1;
}

void TiffBuilder::put16(Bytes& b, uint16_t v) const { le_ ? putU16le(b, v) : putU16be(b, v); }
void TiffBuilder::put32(Bytes& b, uint32_t v) const { le_ ? putU32le(b, v) : putU32be(b, v); }

// The count includes the NUL: "Canon" has count 6, which no longer fits the four-byte value field
// and goes out of line.
void TiffBuilder::ascii(int ifd, uint16_t tag, const std::string& text) {
    Bytes data = bytesOf(text);
    data.push_back(0);
    raw(ifd, tag, 2, static_cast<uint32_t>(data.size()), data);
}

void TiffBuilder::shortValue(int ifd, uint16_t tag, uint16_t v) {
    Bytes data;
    put16(data, v);
    raw(ifd, tag, 3, 1, data);
}

void TiffBuilder::shorts(int ifd, uint16_t tag, const std::vector<uint16_t>& values) {
    Bytes data;
    for (uint16_t v : values) put16(data, v);
    raw(ifd, tag, 3, static_cast<uint32_t>(values.size()), data);
}

void TiffBuilder::longValue(int ifd, uint16_t tag, uint32_t v) {
    Bytes data;
    put32(data, v);
    raw(ifd, tag, 4, 1, data);
}

void TiffBuilder::rationals(int ifd, uint16_t tag, const std::vector<std::pair<uint32_t, uint32_t>>& parts) {
    Bytes data;
    // Each pair takes eight bytes, so even a single rational is stored out of line.
    for (const auto& [num, den] : parts) put32(data, num), put32(data, den);
    raw(ifd, tag, 5, static_cast<uint32_t>(parts.size()), data);
}

// data must already be in the block's byte order, and count is stored as given without being
// compared with its size. An unknown directory index makes at() throw.
void TiffBuilder::raw(int ifd, uint16_t tag, uint16_t type, uint32_t count, const Bytes& data) {
    ifds_.at(ifd).Entries.push_back({tag, type, count, data});
}

// The number is written as it stands, even if it reads as an offset, and no out-of-line space is
// reserved for it. This allows entries that point anywhere.
void TiffBuilder::field(int ifd, uint16_t tag, uint16_t type, uint32_t count, uint32_t valueField) {
    Entry e{tag, type, count, {}};
    e.Fixed = true;
    e.ValueField = valueField;
    ifds_.at(ifd).Entries.push_back(e);
}

// Only the target's index is kept, because its offset can still move while entries are being added
// to directories before it.
void TiffBuilder::pointer(int ifd, uint16_t tag, int target) {
    Entry e{tag, 4, 1, {}};
    e.Target = target;
    ifds_.at(ifd).Entries.push_back(e);
}

void TiffBuilder::link(int from, int to) { ifds_.at(from).Next = to; }
// Changes only the stored number; the layout still follows the entries really present.
void TiffBuilder::claimCount(int ifd, uint16_t count) { ifds_.at(ifd).ClaimedCount = count; }

uint32_t TiffBuilder::outOfLineSize(const Ifd& d) {
    uint32_t n = 0;
    // This condition must match the last branch in build, which is the one that writes out-of-line
    // data. If they differ, later directories no longer start where offsetOf says.
    for (const Entry& e : d.Entries)
        if (e.Target < 0 && !e.Fixed && e.Data.size() > 4) n += static_cast<uint32_t>(e.Data.size());
    return n;
}

// Adds up the directories before ifd: a two-byte count, 12 bytes an entry, a four-byte link and
// the out-of-line values. If IFD0 holds one entry with six bytes of text, it takes 2 + 12 + 4 + 6
// = 24 bytes, so the next directory is at 32.
uint32_t TiffBuilder::offsetOf(int ifd) const {
    uint32_t off = headerSize;
    for (int k = 0; k < ifd; ++k)
        off += 2 + 12 * static_cast<uint32_t>(ifds_[k].Entries.size()) + 4 + outOfLineSize(ifds_[k]);
    return off;
}

Bytes TiffBuilder::build() const {
    Bytes b;
    append(b, le_ ? "II" : "MM");
    put16(b, 42);
    // An offset set by the caller wins, even if no directory is there; a block without directories
    // stores 0.
    put32(b, firstOffset_ >= 0 ? static_cast<uint32_t>(firstOffset_) : (ifds_.empty() ? 0 : offsetOf(0)));
    for (size_t k = 0; k < ifds_.size(); ++k) {
        const Ifd& d = ifds_[k];
        const uint32_t start = offsetOf(static_cast<int>(k));
        // Offsets already written for this directory came from offsetOf, so a mismatch would leave
        // them pointing at the wrong place.
        if (b.size() != start) throw std::logic_error("TIFF layout out of step");
        put16(b, d.ClaimedCount >= 0 ? static_cast<uint16_t>(d.ClaimedCount) : static_cast<uint16_t>(d.Entries.size()));
        // Out-of-line values start right after the link field. The true entry count is used here,
        // not a claimed one.
        uint32_t extra = start + 2 + 12 * static_cast<uint32_t>(d.Entries.size()) + 4;
        Bytes values;
        for (const Entry& e : d.Entries) {
            put16(b, e.Tag);
            put16(b, e.Type);
            put32(b, e.Count);
            if (e.Target >= 0) {
                put32(b, offsetOf(e.Target));
            } else if (e.Fixed) {
                put32(b, e.ValueField);
            } else if (e.Data.size() <= 4) {
                Bytes field = e.Data;
                // Short values are padded at the end in both byte orders, so a big-endian short 6
                // is stored as 00 06 00 00.
                field.resize(4, 0);
                append(b, field);
            } else {
                put32(b, extra);
                extra += static_cast<uint32_t>(e.Data.size());
                append(values, e.Data);
            }
        }
        put32(b, d.Next >= 0 ? offsetOf(d.Next) : 0);
        // The values were collected apart because the link field has to come between the entries
        // and them.
        append(b, values);
    }
    return b;
}

Bytes jpegSegment(uint8_t marker, const Bytes& payload) {
    Bytes b{0xFF, marker};
    // The length counts its own two bytes but not the marker, so a payload can have at most 65533
    // bytes.
    putU16be(b, static_cast<uint16_t>(payload.size() + 2));
    append(b, payload);
    return b;
}

Bytes exifSegment(const Bytes& tiff) {
    // Offsets in the TIFF block count from the block's own first byte, after these six bytes.
    Bytes payload{'E', 'x', 'i', 'f', 0, 0};
    append(payload, tiff);
    return jpegSegment(0xE1, payload);
}

Bytes frameHeader(uint16_t width, uint16_t height) {
    Bytes p{8};
    putU16be(p, height);
    putU16be(p, width);
    p.push_back(3);
    // Component 1 is sampled 2x2 with quantisation table 0, the other two 1x1 with table 1.
    for (uint8_t c = 1; c <= 3; ++c) append(p, Bytes{c, uint8_t(c == 1 ? 0x22 : 0x11), uint8_t(c == 1 ? 0 : 1)});
    return p;
}

Bytes jpegOf(const std::vector<Bytes>& segments) {
    Bytes b{0xFF, 0xD8};
    for (const Bytes& s : segments) append(b, s);
    append(b, jpegSegment(0xDA, Bytes{1, 1, 0x00, 0x00, 0x3F, 0x00}));
    // The stuffed FF 00 and the restart marker FF D0 both belong to the scan, so a reader looking
    // for its end has to pass over them.
    append(b, Bytes{0x12, 0x34, 0xFF, 0x00, 0x56, 0xFF, 0xD0, 0x78});
    append(b, Bytes{0xFF, 0xD9});
    return b;
}

Bytes cameraTiff(bool littleEndian) {
    TiffBuilder t(littleEndian);
    // The directories are added first because pointer and link take their indexes; this order is
    // also their order in the block.
    const int ifd0 = t.addIfd();
    const int exif = t.addIfd();
    const int gps = t.addIfd();
    const int ifd1 = t.addIfd();
    t.ascii(ifd0, tiffMake, "Canon");
    t.ascii(ifd0, tiffModel, "Canon EOS 5D Mark IV");
    t.shortValue(ifd0, tiffOrientation, 1);
    t.ascii(ifd0, tiffSoftware, "Firmware Version 1.0.4");
    t.ascii(ifd0, tiffDateTime, "2024:05:01 10:00:00");
    t.pointer(ifd0, tiffExifPointer, exif);
    t.pointer(ifd0, tiffGpsPointer, gps);
    t.link(ifd0, ifd1);
    t.ascii(exif, tiffDateTimeOriginal, "2024:05:01 09:59:58");
    t.raw(gps, 0, 1, 4, Bytes{2, 3, 0, 0});  // GPSVersionID
    t.ascii(gps, gpsLatitudeRef, "N");
    t.rationals(gps, gpsLatitude, {{51, 1}, {30, 1}, {18, 1}});
    t.ascii(gps, gpsLongitudeRef, "W");
    // The seconds are stored as 3900/100, so a reader has to divide to get 39.
    t.rationals(gps, gpsLongitude, {{0, 1}, {7, 1}, {3900, 100}});
    t.shortValue(ifd1, tiffOrientation, 6);
    t.longValue(ifd1, 0x0201, 0);  // JPEGInterchangeFormat: no thumbnail stored
    return t.build();
}

Bytes buildCameraJpeg(bool littleEndian) {
    Bytes dqt{0x00};
    for (uint8_t k = 0; k < 64; ++k) dqt.push_back(uint8_t(1 + k));
    return jpegOf({
        exifSegment(cameraTiff(littleEndian)),
        jpegSegment(0xDB, dqt),
        jpegSegment(0xC0, frameHeader(640, 480)),
        jpegSegment(0xC4, Bytes{0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00}),
    });
}

Bytes photoThumbnail() { return jpegOf({jpegSegment(0xC0, frameHeader(16, 12))}); }

Bytes photoTiff(bool littleEndian) {
    const Bytes thumbnail = photoThumbnail();
    // The thumbnail goes behind the block, whose size the first build tells.
    auto build = [&](uint32_t thumbnailAt) {
        TiffBuilder t(littleEndian);
        const int ifd0 = t.addIfd(), exif = t.addIfd(), gps = t.addIfd(), ifd1 = t.addIfd();
        t.ascii(ifd0, tiffMake, "Nikon");
        // The accented letter takes two UTF-8 bytes, and the stored count is in bytes: 10 with the
        // NUL.
        t.ascii(ifd0, 0x013B, "Ren\xC3\xA9 Doe");  // Artist
        t.ascii(ifd0, 0x8298, "(c) 2024 R. Doe");  // Copyright
        t.pointer(ifd0, tiffExifPointer, exif);
        t.pointer(ifd0, tiffGpsPointer, gps);
        t.link(ifd0, ifd1);
        t.rationals(exif, 0x829A, {{1, 250}});           // ExposureTime
        t.rationals(exif, 0x829D, {{56, 10}});           // FNumber
        t.shortValue(exif, 0x8827, 200);                 // ISO
        t.rationals(exif, 0x920A, {{35, 1}});            // FocalLength
        t.ascii(exif, 0xA434, "NIKKOR Z 35mm f/1.8 S");  // LensModel
        t.ascii(gps, gpsLatitudeRef, "N");
        // 29.6 seconds, stored as 296/10.
        t.rationals(gps, gpsLatitude, {{48, 1}, {51, 1}, {296, 10}});
        t.ascii(gps, gpsLongitudeRef, "E");
        t.rationals(gps, gpsLongitude, {{2, 1}, {17, 1}, {402, 10}});
        t.raw(gps, 5, 1, 1, Bytes{0});           // GPSAltitudeRef
        t.rationals(gps, 6, {{355, 10}});        // GPSAltitude
        t.shortValue(ifd1, 0x0103, 6);           // Compression: JPEG
        t.longValue(ifd1, 0x0201, thumbnailAt);  // JPEGInterchangeFormat
        t.longValue(ifd1, 0x0202, static_cast<uint32_t>(thumbnail.size()));
        return t.build();
    };
    // Both builds have the same size because the thumbnail's offset is an inline value. The size
    // of the first is thus the offset at which the thumbnail is appended.
    Bytes tiff = build(static_cast<uint32_t>(build(0).size()));
    append(tiff, thumbnail);
    return tiff;
}

}  // namespace fixtures
