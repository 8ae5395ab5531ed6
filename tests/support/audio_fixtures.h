#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/fixtures.h"

namespace fixtures {

// A Vorbis comment block: vendor, count, then each "NAME=value" field.
Bytes vorbisComments(const std::string& vendor, const std::vector<std::string>& fields);
// A FLAC PICTURE block body (type 3, the front cover) holding data.
Bytes flacPictureBody(const std::string& mime, const Bytes& data);
// RFC 4648 base64.
std::string base64(const Bytes& b);

// FLAC: a STREAMINFO body, one metadata block, and a file of "fLaC", the
// blocks (the last one flagged) and audio bytes.
Bytes streamInfo(uint32_t rate, unsigned channels, unsigned bits, uint64_t samples);
Bytes flacBlock(uint8_t type, const Bytes& body, bool last = false);
Bytes flacFile(const std::vector<std::pair<uint8_t, Bytes>>& blocks, size_t audioBytes = 0);

// Ogg: one page holding the given segments' lacing (its body is the
// concatenation of the segments), with a correct CRC.
struct OggPageSpec {
    uint32_t Serial = 1;
    uint64_t Granule = 0;
    uint8_t HeaderType = 0;
    uint32_t Sequence = 0;
    std::vector<uint8_t> Lacing;
    Bytes Body;
};
Bytes oggPage(const OggPageSpec& p);
// The packets laid into pages of at most segmentsPerPage lacing values each
// (packets that continue across pages as RFC 3533 §5 does it); the last page
// carries lastGranule, the others none (-1) except pages that end a packet
// (granule 0).
Bytes oggStream(const std::vector<Bytes>& packets, size_t segmentsPerPage, uint64_t lastGranule, uint32_t serial = 1);
// Identification headers.
Bytes vorbisIdHeader(unsigned channels, uint32_t rate, uint32_t nominal);
Bytes vorbisCommentPacket(const Bytes& comments);
Bytes opusHead(unsigned channels, uint16_t preSkip, uint32_t inputRate);
Bytes opusTags(const Bytes& comments);

// AIFF: the 80-bit extended form of a rate, a COMM body, and a FORM of chunks
// (each padded to an even length).
Bytes extended80Of(double v);
Bytes commBody(uint16_t channels, uint32_t frames, uint16_t bits, double rate, const std::string& compression = "",
               const std::string& name = "");
Bytes iffChunk(const std::string& id, const Bytes& body);
Bytes aiffFile(const std::string& form, const std::vector<Bytes>& chunks);

// ADTS: one frame of frameLength bytes (header then zeros).
Bytes adtsFrame(unsigned profile, unsigned rateIndex, unsigned channels, uint32_t frameLength);

}  // namespace fixtures
