#pragma once
#include <cstdint>

// What one file's compressed data may inflate to in all, whatever its format:
// every byte inflated counts, whether its stream ends well or not, since a
// stream cut short just before its end costs as much as a whole one.
inline constexpr uint64_t maxInflatedPerFile = 16 << 20;
