#pragma once
#include <string>
#include <utility>
#include <vector>

#include "support/fixtures.h"

// Seeds for the fuzz targets, made by the same builders as the unit tests'
// fixtures. Each seeds_NAME.cpp registers the seeds of fuzz_NAME:
//   static SeedSet jpegSeeds("jpeg", [] { return Seeds{{"camera", cameraJpeg()}}; });
using Seeds = std::vector<std::pair<std::string, fixtures::Bytes>>;

struct SeedSet {
    SeedSet(const char* target, Seeds (*make)());
};
