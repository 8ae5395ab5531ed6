#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "extractors/source/bytesource.h"

// Ogg pages (RFC 3533 §6): "OggS", version 0, header type, 64-bit granule
// position, serial number, page sequence number, CRC, the segment count and
// the lacing table; a packet ends at the first lacing value below 255.
struct OggPage {
    uint64_t Offset = 0;
    uint8_t HeaderType = 0;
    uint64_t Granule = 0;
    uint32_t Serial = 0;
    uint64_t BodyOff = 0;
    uint32_t BodySize = 0;
    uint8_t Segments = 0;
    uint8_t Lacing[255] = {};
};
constexpr size_t oggPageHeaderSize = 27;
constexpr uint64_t noGranule = ~uint64_t{0};

// The page at off, whose body the data holds whole.
bool readOggPage(ByteSource& src, uint64_t off, OggPage& out);

// The first packets of the logical stream of the file's first page, in order,
// each reassembled across pages: at most count packets, maxBytes in all (a
// packet cut there is kept as far as it came, and marked in cut) and
// maxPages pages visited.
struct OggPackets {
    uint32_t Serial = 0;
    std::vector<std::string> Packets;
    bool Cut = false;
};
constexpr unsigned maxHeaderPages = 8192;
OggPackets firstOggPackets(ByteSource& src, size_t count, uint64_t maxBytes);

// The granule position of the stream's last page, looked for in the last
// bytes of the file (a page holds at most 65307 bytes) by its capture
// pattern, serial number and CRC. False when none is found there.
bool lastOggGranule(ByteSource& src, uint32_t serial, uint64_t& granule);
