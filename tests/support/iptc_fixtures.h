#pragma once
#include <cstdint>
#include <string>

#include "support/fixtures.h"

namespace fixtures {

// One IIM dataset (IIM 4.2 §1.5): 0x1C, record, dataset, two-byte length.
Bytes iimDataset(uint8_t record, uint8_t dataset, const std::string& value);
// One Photoshop image resource ("8BIM", id, empty name, size, data padded to even).
Bytes imageResource(uint16_t id, const Bytes& data, const std::string& name = "");
// An APP13 segment: "Photoshop 3.0\0" and the resources.
Bytes photoshopSegment(const Bytes& resources);

}  // namespace fixtures
