#pragma once
#include <string>
#include <utility>
#include <vector>

#include "support/fixtures.h"

// Seeds for the fuzz targets, made by the same builders as the unit tests'
// fixtures. Each seeds_NAME.cpp registers the seeds of fuzz_NAME:
//   static SeedSet jpegSeeds("jpeg", [] { return Seeds{{"camera", cameraJpeg()}}; });
// Each format also has seeds larger than the production reader's opening page
// (16 KiB), with the metadata behind a large block, so that campaigns start
// from files whose reads leave the opening page and cross the pages behind it.
using Seeds = std::vector<std::pair<std::string, fixtures::Bytes>>;

struct SeedSet {
    SeedSet(const char* target, Seeds (*make)());
};
