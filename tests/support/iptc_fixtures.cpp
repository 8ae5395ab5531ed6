/*
 * Builds IPTC test bytes from the inside out: datasets can be joined into a resource's data, and
 * resources into the payload of an APP13 segment.
 */
#include "support/iptc_fixtures.h"

#include "support/jpeg_fixtures.h"

namespace fixtures {

Bytes iimDataset(uint8_t record, uint8_t dataset, const std::string& value) {
    Bytes b{0x1C, record, dataset};
    putU16be(b, static_cast<uint16_t>(value.size()));
    append(b, value);
    return b;
}

Bytes imageResource(uint16_t id, const Bytes& data, const std::string& name) {
    Bytes b = bytesOf("8BIM");
    putU16be(b, id);
    b.push_back(static_cast<uint8_t>(name.size()));
    append(b, name);
    // The length byte counts towards the even total: an empty name takes two bytes, a three-letter
    // name no pad.
    if ((name.size() + 1) % 2 != 0) b.push_back(0);
    putU32be(b, static_cast<uint32_t>(data.size()));
    append(b, data);
    if (data.size() % 2 != 0) b.push_back(0);
    return b;
}

Bytes photoshopSegment(const Bytes& resources) {
    Bytes payload = bytesOf(std::string("Photoshop 3.0\0", 14));
    append(payload, resources);
    return jpegSegment(0xED, payload);
}

}  // namespace fixtures
