/*
 * Builds Matroska bytes bottom-up: each builder returns a finished element, and a parent joins its
 * children first because its size field, written ahead of them, needs their total length. Nearly
 * everything passes through ebml(), which puts ID, size and body together; the Segment is
 * assembled by hand so that its size can also be the unknown one. The functions share no state, so
 * elements can be built in any order and nested by the caller.
 */
#include "support/matroska_fixtures.h"

#include <cstring>

namespace fixtures {

namespace {

Bytes be64(uint64_t v) {
    Bytes b;
    for (int shift = 56; shift >= 0; shift -= 8) b.push_back(uint8_t(v >> shift));
    return b;
}

}  // namespace

// Leading zero bytes are dropped, so 0x4286 gives 42 86; the length marker is already part of the
// number. The test for shift 0 makes an ID of 0 still give one byte.
Bytes ebmlId(uint32_t id) {
    Bytes b;
    bool started = false;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto byte = uint8_t(id >> shift);
        if (byte || started || shift == 0) {
            b.push_back(byte);
            started = true;
        }
    }
    return b;
}

// A nonzero sizeLength must be 1 to 8 and wide enough for size, as higher bits are not written.
// With 0 the length grows until size fits below the all-ones value: 126 gives FE, while 127 gives
// 40 7F.
Bytes ebmlSize(uint64_t size, unsigned sizeLength) {
    if (sizeLength == 0) {
        sizeLength = 1;
        // All value bits set is the unknown size: one byte more.
        while (sizeLength < 8 && size >= (uint64_t{1} << (7 * sizeLength)) - 1) ++sizeLength;
    }
    Bytes b;
    for (unsigned i = 0; i < sizeLength; ++i) b.push_back(uint8_t(size >> (8 * (sizeLength - 1 - i))));
    // The position of the first set bit tells a reader the length: 0x80 for one byte, 0x40 for
    // two, 0x01 for eight.
    b[0] |= uint8_t(0x80u >> (sizeLength - 1));
    return b;
}

Bytes ebmlUnknownSize(unsigned sizeLength) {
    Bytes b(sizeLength, 0xFF);
    // The marker followed by value bits that are all ones: FF for length 1, 01 and seven FF for
    // length 8.
    b[0] = uint8_t((0xFFu >> (sizeLength - 1)) & 0xFF);
    return b;
}

Bytes ebml(uint32_t id, const Bytes& body, unsigned sizeLength) {
    Bytes b = ebmlId(id);
    append(b, ebmlSize(body.size(), sizeLength));
    append(b, body);
    return b;
}

Bytes ebmlUint(uint32_t id, uint64_t v) {
    Bytes body;
    bool started = false;
    for (int shift = 56; shift >= 0; shift -= 8) {
        const auto byte = uint8_t(v >> shift);
        if (byte || started || shift == 0) {
            body.push_back(byte);
            started = true;
        }
    }
    return ebml(id, body);
}

Bytes ebmlFloat(uint32_t id, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    // The double's bit pattern is written high byte first, so the body is eight bytes whatever the
    // value.
    return ebml(id, be64(bits));
}

Bytes ebmlText(uint32_t id, const std::string& text) { return ebml(id, bytesOf(text)); }

Bytes ebmlJoin(const std::vector<Bytes>& parts) {
    Bytes b;
    for (const Bytes& p : parts) append(b, p);
    return b;
}

Bytes ebmlHeader(const std::string& docType) {
    // The declared limits, IDs of up to 4 bytes and sizes of up to 8, match the longest that
    // ebmlId and ebmlSize write.
    return ebml(0x1A45DFA3,
                ebmlJoin({ebmlUint(0x4286, 1), ebmlUint(0x42F7, 1), ebmlUint(0x42F2, 4), ebmlUint(0x42F3, 8),
                          ebmlText(0x4282, docType), ebmlUint(0x4287, 4), ebmlUint(0x4285, 2)}));
}

Bytes matroskaFile(const std::string& docType, const std::vector<Bytes>& topLevel, bool unknownSegmentSize) {
    Bytes b = ebmlHeader(docType);
    const Bytes body = ebmlJoin(topLevel);
    append(b, ebmlId(0x18538067));
    // Both forms take eight bytes, so the Segment's body starts at the same offset either way.
    append(b, unknownSegmentSize ? ebmlUnknownSize(8) : ebmlSize(body.size(), 8));
    append(b, body);
    return b;
}

// The timestamp scale is 1000000 ns, so duration counts milliseconds: 10000 is 10 s. An empty
// title or a dateUtc of 0 leaves its element out.
Bytes mkvInfo(double duration, const std::string& title, const std::string& writingApp, int64_t dateUtc) {
    std::vector<Bytes> parts = {ebmlUint(0x2AD7B1, 1000000), ebmlFloat(0x4489, duration), ebmlText(0x4D80, "libebml"),
                                ebmlText(0x5741, writingApp)};
    if (!title.empty()) parts.push_back(ebmlText(0x7BA9, title));
    if (dateUtc) parts.push_back(ebml(0x4461, be64(uint64_t(dateUtc))));
    return ebml(0x1549A966, ebmlJoin(parts));
}

// Always track number and UID 1, with audio using 2, so one of each can share a Tracks element.
// defaultDuration is nanoseconds per frame: 40000000 for 25 frames a second.
Bytes mkvVideoTrack(const std::string& codec, uint64_t width, uint64_t height, uint64_t defaultDuration) {
    return ebml(0xAE, ebmlJoin({ebmlUint(0xD7, 1), ebmlUint(0x83, 1), ebmlText(0x86, codec),
                                ebmlUint(0x23E383, defaultDuration),
                                ebml(0xE0, ebmlJoin({ebmlUint(0xB0, width), ebmlUint(0xBA, height)}))}));
}

Bytes mkvAudioTrack(const std::string& codec, uint64_t channels, double rate) {
    return ebml(0xAE, ebmlJoin({ebmlUint(0xD7, 2), ebmlUint(0x83, 2), ebmlText(0x86, codec),
                                ebml(0xE1, ebmlJoin({ebmlFloat(0xB5, rate), ebmlUint(0x9F, channels)}))}));
}

Bytes mkvTracks(const std::vector<Bytes>& entries) { return ebml(0x1654AE6B, ebmlJoin(entries)); }

Bytes mkvTag(const std::vector<std::pair<std::string, std::string>>& simpleTags, uint64_t targetType,
             uint64_t trackUid) {
    std::vector<Bytes> parts;
    if (targetType || trackUid) {
        Bytes targets;
        if (targetType) append(targets, ebmlUint(0x68CA, targetType));
        if (trackUid) append(targets, ebmlUint(0x63C5, trackUid));
        parts.push_back(ebml(0x63C0, targets));
    }
    for (const auto& [name, value] : simpleTags)
        parts.push_back(ebml(0x67C8, ebmlJoin({ebmlText(0x45A3, name), ebmlText(0x4487, value)})));
    return ebml(0x7373, ebmlJoin(parts));
}

Bytes mkvTags(const std::vector<Bytes>& tags) { return ebml(0x1254C367, ebmlJoin(tags)); }

Bytes mkvAttachment(const std::string& name, const std::string& mime, const Bytes& data) {
    return ebml(0x61A7,
                ebmlJoin({ebmlText(0x466E, name), ebmlText(0x4660, mime), ebml(0x465C, data), ebmlUint(0x46AE, 7)}));
}

Bytes mkvAttachments(const std::vector<Bytes>& files) { return ebml(0x1941A469, ebmlJoin(files)); }

Bytes mkvCluster(size_t bytes) {
    return ebml(0x1F43B675, ebmlJoin({ebmlUint(0xE7, 0), ebml(0xA3, Bytes(bytes, 0x55))}));
}

Bytes mkvSeekHead(const std::vector<std::pair<uint32_t, uint64_t>>& entries) {
    std::vector<Bytes> seeks;
    for (const auto& [id, position] : entries) {
        // The target's ID is stored as its raw ID bytes, not as an integer element.
        seeks.push_back(ebml(0x4DBB, ebmlJoin({ebml(0x53AB, ebmlId(id)), ebml(0x53AC, be64(position))})));
    }
    return ebml(0x114D9B74, ebmlJoin(seeks));
}

}  // namespace fixtures
