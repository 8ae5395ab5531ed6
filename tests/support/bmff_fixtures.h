#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/fixtures.h"

namespace fixtures {

// ISO base media boxes, written as ISO/IEC 14496-12 §4.2 lays them out.
// Types are four bytes; "\xA9nam" spells QuickTime's ©nam.
Bytes box(const std::string& type, const Bytes& payload);
// The same with size 1 and a 64-bit largesize.
Bytes largeBox(const std::string& type, const Bytes& payload);
Bytes fullBox(const std::string& type, uint8_t version, uint32_t flags, const Bytes& payload);
Bytes container(const std::string& type, const std::vector<Bytes>& children);
Bytes uuidBox(const uint8_t (&id)[16], const Bytes& payload);
Bytes ftyp(const std::string& major, const std::vector<std::string>& compatible);
Bytes joined(const std::vector<Bytes>& parts);
void putU64be(Bytes& b, uint64_t v);

// A track as its writer describes it.
struct TrackSpec {
    std::string Handler = "vide";
    std::string Codec = "avc1";
    uint32_t Width = 1920, Height = 1080;
    // Quarter turns clockwise in the track header's matrix.
    int Turn = 0;
    uint32_t Timescale = 30000;
    uint64_t Duration = 300300;  // 10.01 s
    uint32_t Samples = 300;
    uint32_t SampleDelta = 1001;  // one stts entry; 0 writes two entries
    uint16_t Channels = 2;
    uint32_t SampleRate = 48000;
    uint32_t AvgBitrate = 128000;  // of an mp4a entry's esds
    uint8_t Version = 0;           // of tkhd and mdhd
    uint16_t Language = 0x55C4;    // mdhd's packed code: "und"
    bool Header = true;            // a tkhd at all
};
Bytes mvhd(uint8_t version, uint64_t created, uint64_t modified, uint32_t timescale, uint64_t duration);
Bytes trak(const TrackSpec& t);

// iTunes metadata: an item holding one data box of the given well-known type.
Bytes ilstItem(const std::string& code, uint32_t type, const Bytes& value);
Bytes ilstText(const std::string& code, const std::string& text);
// Track or disc number and total.
Bytes ilstPair(const std::string& code, uint16_t n, uint16_t total);
// moov/udta/meta (a full box with an 'mdir' handler) around an ilst.
Bytes itunesTags(const std::vector<Bytes>& items);
// QuickTime's moov/meta (a plain box) with keys and an ilst whose items name them by index.
Bytes quickTimeKeys(const std::vector<std::pair<std::string, std::string>>& keyValues);
// QuickTime user data text: length, language, text.
Bytes userText(const std::string& code, const std::string& text);

// A video: ftyp, moov (mvhd 600 s at 1000 per second, then the tracks and
// more), then an mdat of mdatBytes. moovAtEnd puts the mdat first.
Bytes movieFile(const std::string& brand, const std::vector<Bytes>& moovChildren, size_t mdatBytes = 1000,
                bool moovAtEnd = false);

// HEIF: a file with a meta box of the given items and properties.
struct HeifItem {
    uint32_t Id;
    std::string Type;  // "hvc1", "Exif", "mime", "grid", ...
    std::string ContentType;
    Bytes Data;  // stored in the mdat (or idat when InIdat)
    bool InIdat = false;
};
struct HeifSpec {
    std::string Brand = "heic";
    uint32_t Primary = 1;
    std::vector<HeifItem> Items;
    // Properties in ipco and the primary's associations (1-based indices).
    std::vector<Bytes> Properties;
    std::vector<uint16_t> PrimaryProperties;
    uint8_t IlocVersion = 1;
    uint8_t OffsetSize = 4, LengthSize = 4, BaseOffsetSize = 0;
    bool Iref = true;  // cdsc from each Exif and mime item to the primary
};
Bytes heifFile(const HeifSpec& file);
Bytes ispe(uint32_t width, uint32_t height);
Bytes irot(uint8_t quarterTurnsAnticlockwise);
Bytes imir(uint8_t axis);
// The payload of an Exif item: the offset 6, "Exif\0\0", then the TIFF block.
Bytes exifItem(const Bytes& tiff);

// Canon CR3 as the cameras lay it out: ftyp 'crx ', moov holding Canon's
// uuid box (CNCV, CMT1 to CMT4, THMB), mvhd and a 6000x4000 CRAW track, the
// preview uuid box with PRVW, then the mdat.
Bytes cr3File(const Bytes& cmt1, const Bytes& cmt2, const Bytes& cmt4, const Bytes& thumbnail, const Bytes& preview);
// The TIFF blocks of an EOS R5's CMT1 (IFD0), CMT2 (the Exif directory
// alone) and CMT4 (the GPS directory alone), little-endian as the camera writes them.
Bytes canonIfd0(uint16_t orientation);
Bytes canonExif();
Bytes canonGps();

}  // namespace fixtures
