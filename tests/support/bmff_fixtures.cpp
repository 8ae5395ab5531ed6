/*
 * Builds ISO base media files in memory for tests: movies with tracks and tags, HEIF images and
 * Canon CR3 files. Boxes nest, and each states its size ahead of its content, so the code works
 * from the inside out: leaf payloads first, then box() or fullBox() around them, then container()
 * around those. trak() turns a TrackSpec into a whole track, heifFile() lays out item data and the
 * tables that locate it, and cr3File() combines a movie with Canon's own boxes. The canon
 * functions at the end make small TIFF blocks of camera tags.
 */
#include "support/bmff_fixtures.h"

#include <stdexcept>

#include "support/jpeg_fixtures.h"

namespace fixtures {

namespace {

void putType(Bytes& b, const std::string& type) {
    if (type.size() != 4) throw std::invalid_argument("a box type has four bytes");
    append(b, type);
}

void zeros(Bytes& b, size_t n) { b.insert(b.end(), n, 0); }

// Any size but 4 or 8 writes nothing; heifFile relies on this to leave out a field whose size is
// 0.
void putSized(Bytes& b, unsigned size, uint64_t v) {
    if (size == 4) putU32be(b, static_cast<uint32_t>(v));
    if (size == 8) putU64be(b, v);
}

// A matrix {a b u, c d v, x y w}: a to d in 16.16, u v w in 2.30 (§8.3.2).
void putMatrix(Bytes& b, int turn) {
    int32_t a = 1, bb = 0, c = 0, d = 1;
    // Folds any number of quarter turns into 0 to 3, negative ones too: -1 becomes 3.
    switch (((turn % 4) + 4) % 4) {
    case 1: a = 0, bb = 1, c = -1, d = 0; break;
    case 2: a = -1, bb = 0, c = 0, d = -1; break;
    case 3: a = 0, bb = -1, c = 1, d = 0; break;
    default: break;
    }
    // Multiplied, not shifted, because the factors can be negative. The last value is 1.0 in 2.30.
    for (int32_t v : {a * 65536, bb * 65536, 0, c * 65536, d * 65536, 0, 0, 0, 0x40000000})
        putU32be(b, static_cast<uint32_t>(v));
}

Bytes handler(const std::string& type) {
    Bytes p;
    putU32be(p, 0);
    putType(p, type);
    zeros(p, 12);
    p.push_back(0);
    return fullBox("hdlr", 0, 0, p);
}

// Nested descriptors, each a tag, a length and a body, so the inner one is built first. One length
// byte is enough as the bodies stay below 128: config has 17 bytes and es has 25. The bitrate is
// written twice, as maximum and as average.
Bytes esds(uint32_t avgBitrate) {
    Bytes config = {0x40, 0x15, 0, 0, 0};
    putU32be(config, avgBitrate);
    putU32be(config, avgBitrate);
    append(config, Bytes{0x05, 0x02, 0x12, 0x10});
    Bytes es = {0x00, 0x01, 0x00, 0x04, static_cast<uint8_t>(config.size())};
    append(es, config);
    append(es, Bytes{0x06, 0x01, 0x02});
    Bytes p = {0x03, static_cast<uint8_t>(es.size())};
    append(p, es);
    return fullBox("esds", 0, 0, p);
}

Bytes sampleEntry(const TrackSpec& t) {
    Bytes p;
    zeros(p, 6);
    // Points at data reference 1, the single one trak() writes.
    putU16be(p, 1);
    // "soun" gets the audio layout; every other handler gets the visual one.
    if (t.Handler == "soun") {
        zeros(p, 8);
        putU16be(p, t.Channels);
        putU16be(p, 16);
        zeros(p, 4);
        // The rate is 16.16 fixed point, so it must be below 65536: 48000 fits, 96000 would lose
        // its top bit.
        putU32be(p, t.SampleRate << 16);
        if (t.Codec == "mp4a") append(p, esds(t.AvgBitrate));
    } else {
        zeros(p, 16);
        putU16be(p, static_cast<uint16_t>(t.Width));
        putU16be(p, static_cast<uint16_t>(t.Height));
        // 72 dpi in 16.16, across and then down.
        putU32be(p, 0x00480000);
        putU32be(p, 0x00480000);
        zeros(p, 4);
        putU16be(p, 1);
        zeros(p, 32);
        putU16be(p, 0x18);
        putU16be(p, 0xFFFF);
    }
    return box(t.Codec, p);
}

}  // namespace

void putU64be(Bytes& b, uint64_t v) {
    putU32be(b, static_cast<uint32_t>(v >> 32));
    putU32be(b, static_cast<uint32_t>(v));
}

// The size includes the 8 bytes of size and type, so an empty box says 8. It has 32 bits;
// largeBox() has room for more.
Bytes box(const std::string& type, const Bytes& payload) {
    Bytes b;
    putU32be(b, static_cast<uint32_t>(payload.size() + 8));
    putType(b, type);
    append(b, payload);
    return b;
}

// A size of 1 tells the reader that the real one follows the type in 64 bits. The header then
// takes 16 bytes, which that size includes.
Bytes largeBox(const std::string& type, const Bytes& payload) {
    Bytes b;
    putU32be(b, 1);
    putType(b, type);
    putU64be(b, payload.size() + 16);
    append(b, payload);
    return b;
}

// Version and flags share one 32-bit word, the version in its top byte; the mask keeps flags out
// of it.
Bytes fullBox(const std::string& type, uint8_t version, uint32_t flags, const Bytes& payload) {
    Bytes p;
    putU32be(p, uint32_t{version} << 24 | (flags & 0xFFFFFF));
    append(p, payload);
    return box(type, p);
}

Bytes joined(const std::vector<Bytes>& parts) {
    Bytes b;
    for (const Bytes& p : parts) append(b, p);
    return b;
}

Bytes container(const std::string& type, const std::vector<Bytes>& children) { return box(type, joined(children)); }

// Taking the array by reference makes the compiler insist on exactly 16 bytes.
Bytes uuidBox(const uint8_t (&id)[16], const Bytes& payload) {
    Bytes p(id, id + 16);
    append(p, payload);
    return box("uuid", p);
}

Bytes ftyp(const std::string& major, const std::vector<std::string>& compatible) {
    Bytes p;
    putType(p, major);
    putU32be(p, 0);
    for (const std::string& c : compatible) putType(p, c);
    return box("ftyp", p);
}

// Version 1 widens the two times and the duration to 64 bits, but the timescale keeps its 32.
Bytes mvhd(uint8_t version, uint64_t created, uint64_t modified, uint32_t timescale, uint64_t duration) {
    Bytes p;
    const unsigned wide = version == 1 ? 8 : 4;
    putSized(p, wide, created);
    putSized(p, wide, modified);
    putU32be(p, timescale);
    putSized(p, wide, duration);
    putU32be(p, 0x00010000);
    putU16be(p, 0x0100);
    zeros(p, 10);
    putMatrix(p, 0);
    zeros(p, 24);
    putU32be(p, 3);
    return fullBox("mvhd", version, 0, p);
}

// The version sets the field widths of both tkhd and mdhd, and the same version goes into their
// boxes below; if the two disagreed, a reader would misplace the fields after the times.
Bytes trak(const TrackSpec& t) {
    const unsigned wide = t.Version == 1 ? 8 : 4;
    Bytes th;
    putSized(th, wide, 0);
    putSized(th, wide, 0);
    putU32be(th, 1);
    putU32be(th, 0);
    // The same number goes into mdhd below. This one counts in the movie's timescale and that one
    // in t.Timescale, so they mean the same length of time just when the two timescales agree.
    putSized(th, wide, t.Duration);
    zeros(th, 8);
    zeros(th, 4);
    putU16be(th, t.Handler == "soun" ? 0x0100 : 0);
    zeros(th, 2);
    putMatrix(th, t.Turn);
    const bool visual = t.Handler == "vide";
    // 16.16 fixed point, so each side must be below 65536.
    putU32be(th, visual ? t.Width << 16 : 0);
    putU32be(th, visual ? t.Height << 16 : 0);

    Bytes mh;
    putSized(mh, wide, 0);
    putSized(mh, wide, 0);
    putU32be(mh, t.Timescale);
    putSized(mh, wide, t.Duration);
    putU16be(mh, t.Language);
    putU16be(mh, 0);

    Bytes stsd;
    putU32be(stsd, 1);
    append(stsd, sampleEntry(t));
    Bytes stts;
    // A nonzero SampleDelta gives a constant rate in one entry. Zero asks for a variable rate: all
    // samples but one last 1000 units and the final one 2000, so 10 samples take 9 * 1000 + 2000 =
    // 11000. This needs at least one sample, because of the subtraction.
    if (t.SampleDelta != 0) {
        putU32be(stts, 1);
        putU32be(stts, t.Samples);
        putU32be(stts, t.SampleDelta);
    } else {
        putU32be(stts, 2);
        putU32be(stts, t.Samples - 1);
        putU32be(stts, 1000);
        putU32be(stts, 1);
        putU32be(stts, 2000);
    }
    Bytes stsz;
    // A nonzero common size means that no table of sizes follows, just the count.
    putU32be(stsz, 1000);
    putU32be(stsz, t.Samples);
    const Bytes stbl =
        container("stbl", {fullBox("stsd", 0, 0, stsd), fullBox("stts", 0, 0, stts), fullBox("stsz", 0, 0, stsz)});
    // One data reference, "in this file" (§8.7.2), as writers give every track.
    Bytes dref;
    putU32be(dref, 1);
    append(dref, fullBox("url ", 0, 1, {}));
    const Bytes minf = container("minf", {container("dinf", {fullBox("dref", 0, 0, dref)}), stbl});
    const Bytes mdia = container("mdia", {fullBox("mdhd", t.Version, 0, mh), handler(t.Handler), minf});
    std::vector<Bytes> kids;
    // With Header off the track has no tkhd, so its turn and display size are absent.
    if (t.Header) kids.push_back(fullBox("tkhd", t.Version, 3, th));
    kids.push_back(mdia);
    return container("trak", kids);
}

// The item is named by its code and holds one "data" box: the value's type, a locale of 0, then
// the value. Type 1, which ilstText uses, is UTF-8 text.
Bytes ilstItem(const std::string& code, uint32_t type, const Bytes& value) {
    Bytes d;
    putU32be(d, type);
    putU32be(d, 0);
    append(d, value);
    return box(code, box("data", d));
}

Bytes ilstText(const std::string& code, const std::string& text) { return ilstItem(code, 1, bytesOf(text)); }

Bytes ilstPair(const std::string& code, uint16_t n, uint16_t total) {
    Bytes v;
    putU16be(v, 0);
    putU16be(v, n);
    putU16be(v, total);
    // A track number pair has two more bytes at its end than the other pairs: 8 in all instead of
    // 6.
    if (code == "trkn") putU16be(v, 0);
    return ilstItem(code, 0, v);
}

Bytes itunesTags(const std::vector<Bytes>& items) {
    return container("udta", {fullBox("meta", 0, 0, joined({handler("mdir"), container("ilst", items)}))});
}

// Names and values sit in two separate boxes and are matched by position, so both must be filled
// in the same order. The meta box is a plain one here, while itunesTags writes it with version and
// flags.
Bytes quickTimeKeys(const std::vector<std::pair<std::string, std::string>>& keyValues) {
    Bytes keys;
    putU32be(keys, static_cast<uint32_t>(keyValues.size()));
    Bytes items;
    uint32_t index = 0;
    for (const auto& [key, value] : keyValues) {
        // The size covers itself and the "mdta" namespace, 8 bytes before the key's own text.
        putU32be(keys, static_cast<uint32_t>(key.size() + 8));
        append(keys, "mdta");
        append(keys, key);
        // The index starts at 1 and takes the place of the item's type, so the first item has the
        // type bytes 0, 0, 0, 1.
        const uint32_t i = ++index;
        // Built from single characters, because a C string would end at the first zero byte.
        std::string code{char(i >> 24), char(i >> 16), char(i >> 8), char(i)};
        append(items, ilstText(code, value));
    }
    return box("meta", joined({handler("mdta"), fullBox("keys", 0, 0, keys), box("ilst", items)}));
}

// The length counts the text alone, not the language code between them.
Bytes userText(const std::string& code, const std::string& text) {
    Bytes p;
    putU16be(p, static_cast<uint16_t>(text.size()));
    putU16be(p, 0x15C7);
    append(p, text);
    return box(code, p);
}

// With moovAtEnd a reader has to step over the media data to reach the movie box.
Bytes movieFile(const std::string& brand, const std::vector<Bytes>& moovChildren, size_t mdatBytes, bool moovAtEnd) {
    const Bytes head = ftyp(brand, {brand, "isom"});
    const Bytes moov = container("moov", moovChildren);
    const Bytes mdat = box("mdat", Bytes(mdatBytes, 0x5A));
    return moovAtEnd ? joined({head, mdat, moov}) : joined({head, moov, mdat});
}

Bytes ispe(uint32_t width, uint32_t height) {
    Bytes p;
    putU32be(p, width);
    putU32be(p, height);
    return fullBox("ispe", 0, 0, p);
}

Bytes irot(uint8_t quarterTurnsAnticlockwise) { return box("irot", Bytes{quarterTurnsAnticlockwise}); }
Bytes imir(uint8_t axis) { return box("imir", Bytes{axis}); }

Bytes exifItem(const Bytes& tiff) {
    Bytes p;
    // Counts from the end of this field to the TIFF header, over the 6 bytes of "Exif" and two
    // zeros.
    putU32be(p, 6);
    // The length is given because the literal contains zeros, at which a plain conversion would
    // stop.
    append(p, std::string("Exif\0\0", 6));
    append(p, tiff);
    return p;
}

Bytes heifFile(const HeifSpec& s) {
    const Bytes head = ftyp(s.Brand, {"mif1", s.Brand, "miaf"});
    // The media data comes first, so that its offsets are known when iloc is written.
    Bytes media, idat;
    std::vector<uint64_t> offsets;
    // The 8 is the header of the mdat box that follows ftyp directly; another box between them or
    // a 64-bit header would put the file offsets out. With three compatible brands ftyp has 28
    // bytes, so the first item starts at 36 and, if it has 100 bytes, the next at 136.
    const uint64_t mediaStart = head.size() + 8;
    for (const HeifItem& item : s.Items) {
        Bytes& into = item.InIdat ? idat : media;
        // Items in idat count from the start of that box's content, the others from the start of
        // the file.
        offsets.push_back(item.InIdat ? into.size() : mediaStart + into.size());
        append(into, item.Data);
    }
    const Bytes mdat = box("mdat", media);

    Bytes pitm;
    putU16be(pitm, static_cast<uint16_t>(s.Primary));
    Bytes iinf;
    putU16be(iinf, static_cast<uint16_t>(s.Items.size()));
    Bytes iref;
    for (const HeifItem& item : s.Items) {
        Bytes e;
        putU16be(e, static_cast<uint16_t>(item.Id));
        putU16be(e, 0);
        append(e, item.Type);
        e.push_back(0);
        if (item.Type == "mime") {
            append(e, item.ContentType);
            e.push_back(0);
        }
        append(iinf, fullBox("infe", 2, 0, e));
        // Metadata items refer to the primary image they describe. Without Iref the link is left
        // out, and then so is the whole iref box.
        if (s.Iref && (item.Type == "Exif" || item.Type == "mime")) {
            Bytes r;
            putU16be(r, static_cast<uint16_t>(item.Id));
            putU16be(r, 1);
            putU16be(r, static_cast<uint16_t>(s.Primary));
            append(iref, box("cdsc", r));
        }
    }
    Bytes iloc;
    // Two field sizes share each byte, the first in the high half: 4 and 4 give 0x44. The low half
    // of the next byte stays 0.
    iloc.push_back(static_cast<uint8_t>(s.OffsetSize << 4 | s.LengthSize));
    iloc.push_back(static_cast<uint8_t>(s.BaseOffsetSize << 4));
    // Version 2 widens the item count and the item numbers to 32 bits; both places have to follow
    // the version.
    if (s.IlocVersion < 2)
        putU16be(iloc, static_cast<uint16_t>(s.Items.size()));
    else
        putU32be(iloc, static_cast<uint32_t>(s.Items.size()));
    for (size_t i = 0; i < s.Items.size(); ++i) {
        const HeifItem& item = s.Items[i];
        if (s.IlocVersion < 2)
            putU16be(iloc, static_cast<uint16_t>(item.Id));
        else
            putU32be(iloc, item.Id);
        // Says whether the offset counts from idat or from the file. Version 0 has no such field,
        // so items in idat need version 1 or later.
        if (s.IlocVersion >= 1) putU16be(iloc, item.InIdat ? 1 : 0);
        putU16be(iloc, 0);
        // With a base offset the extent counts from it; without an offset field the base is all.
        const uint64_t base = s.BaseOffsetSize != 0 ? offsets[i] : 0;
        putSized(iloc, s.BaseOffsetSize, base);
        putU16be(iloc, 1);
        // Becomes 0 when there is a base offset, as the base already holds the whole position.
        putSized(iloc, s.OffsetSize, offsets[i] - base);
        putSized(iloc, s.LengthSize, item.Data.size());
    }
    Bytes ipma;
    putU32be(ipma, 1);
    putU16be(ipma, static_cast<uint16_t>(s.Primary));
    ipma.push_back(static_cast<uint8_t>(s.PrimaryProperties.size()));
    // One byte per property: the low seven bits are its place in s.Properties counted from 1, and
    // the top bit marks it essential. 0x81 is the first property, essential.
    for (uint16_t p : s.PrimaryProperties) ipma.push_back(static_cast<uint8_t>(p));

    std::vector<Bytes> meta = {handler("pict"), fullBox("pitm", 0, 0, pitm), fullBox("iinf", 0, 0, iinf)};
    if (!iref.empty()) meta.push_back(fullBox("iref", 0, 0, iref));
    meta.push_back(container("iprp", {container("ipco", s.Properties), fullBox("ipma", 0, 0, ipma)}));
    meta.push_back(fullBox("iloc", s.IlocVersion, 0, iloc));
    if (!idat.empty()) meta.push_back(box("idat", idat));
    // mdat has to stay right behind ftyp, where the offsets in iloc expect it.
    return joined({head, mdat, fullBox("meta", 0, 0, joined(meta))});
}

Bytes cr3File(const Bytes& cmt1, const Bytes& cmt2, const Bytes& cmt4, const Bytes& thumbnail, const Bytes& preview) {
    static const uint8_t canon[16] = {0x85, 0xC0, 0xB6, 0x87, 0x82, 0x0F, 0x11, 0xE0,
                                      0x81, 0x11, 0xF4, 0xCE, 0x46, 0x2B, 0x6A, 0x48};
    static const uint8_t previewId[16] = {0xEA, 0xF4, 0x2B, 0x5E, 0x1C, 0x98, 0x4B, 0x88,
                                          0xB9, 0xFB, 0xB7, 0xDC, 0x40, 0x6E, 0x4D, 0x16};
    // THMB: version and flags, width, height, the JPEG's length, 4 bytes, the JPEG.
    Bytes thmb;
    putU32be(thmb, 0);
    putU16be(thmb, 160);
    putU16be(thmb, 120);
    // The length follows the JPEG passed in, while the 160 by 120 above is fixed whatever the
    // picture's real size.
    putU32be(thmb, static_cast<uint32_t>(thumbnail.size()));
    putU32be(thmb, 0x00010000);
    append(thmb, thumbnail);
    // The maker note is a TIFF block too; the readers leave it alone.
    Bytes makerNote = {'I', 'I', 0x2A, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The three CMT blocks go in as given, without a check, so a test can pass any bytes. This box
    // belongs inside moov, while the preview's box stands at the top level.
    const Bytes canonBox =
        uuidBox(canon, joined({box("CNCV", bytesOf("CanonCR3_001/00.09.00/00.00.00")), box("CMT1", cmt1),
                               box("CMT2", cmt2), box("CMT3", makerNote), box("CMT4", cmt4), box("THMB", thmb)}));
    Bytes prvw;
    putU32be(prvw, 0);
    putU16be(prvw, 1);
    putU16be(prvw, 1620);
    putU16be(prvw, 1080);
    putU16be(prvw, 1);
    putU32be(prvw, static_cast<uint32_t>(preview.size()));
    append(prvw, preview);
    Bytes previewPayload;
    // Eight bytes stand before the PRVW box, so a reader can't take the payload as boxes from its
    // first byte.
    putU64be(previewPayload, 1);
    append(previewPayload, box("PRVW", prvw));
    // The first track holds the full-size JPEG, as the camera's first picture.
    TrackSpec full;
    full.Codec = "CRAW";
    full.Width = 6000, full.Height = 4000;
    // One sample with a nonzero delta keeps trak() on the constant-rate table.
    full.Timescale = 1, full.Duration = 1, full.Samples = 1, full.SampleDelta = 1;
    return joined({ftyp("crx ", {"crx ", "isom"}), container("moov", {canonBox, mvhd(0, 0, 0, 1, 1), trak(full)}),
                   uuidBox(previewId, previewPayload), box("mdat", Bytes(4096, 0x33))});
}

// Make and model are fixed; the orientation is the one value a test can vary.
Bytes canonIfd0(uint16_t orientation) {
    TiffBuilder t(true);
    const int ifd0 = t.addIfd();
    t.ascii(ifd0, tiffMake, "Canon");
    t.ascii(ifd0, tiffModel, "Canon EOS R5");
    t.shortValue(ifd0, tiffOrientation, orientation);
    return t.build();
}

// The Exif tags sit directly in the first directory of the block, with no pointer leading to them.
// The rationals give 1/500 s and 40/10, that is f/4.
Bytes canonExif() {
    TiffBuilder t(true);
    const int exif = t.addIfd();
    t.ascii(exif, tiffDateTimeOriginal, "2023:07:08 09:10:11");
    t.rationals(exif, 0x829A, {{1, 500}});
    t.rationals(exif, 0x829D, {{40, 10}});
    t.shortValue(exif, 0x8827, 400);
    t.ascii(exif, 0xA434, "RF24-105mm F4 L IS USM");
    return t.build();
}

// Degrees, minutes and seconds are stored without a sign, and the reference letters supply it: 33°
// 52' S is about -33.8667 and 151° 12' E is 151.2.
Bytes canonGps() {
    TiffBuilder t(true);
    const int gps = t.addIfd();
    t.ascii(gps, gpsLatitudeRef, "S");
    t.rationals(gps, gpsLatitude, {{33, 1}, {52, 1}, {0, 1}});
    t.ascii(gps, gpsLongitudeRef, "E");
    t.rationals(gps, gpsLongitude, {{151, 1}, {12, 1}, {0, 1}});
    return t.build();
}

}  // namespace fixtures
