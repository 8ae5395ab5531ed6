#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "extractors/bmff/boxes.h"
#include "extractors/info.h"

namespace bmff {

// Where a cover picture lies in the file.
struct CoverAt {
    bool Found = false;
    uint64_t Offset = 0;
    uint64_t Length = 0;
};

// The tags of a movie: QuickTime's user data (moov/udta: ©xyz, ©mak, ...,
// and 3GPP's titl, perf, ...), iTunes' list (moov/udta/meta/ilst) and
// QuickTime's metadata (moov/meta with keys and ilst). Writes them into
// readable and finds the first cover.
void readMovieTags(Walker& w, const Box& moov, Info& readable, CoverAt& cover);

// An ISO 6709 point ("+37.7749-122.4194+010.000/", degrees or degrees and
// minutes and seconds) as "GPS Position" in the signed form of the EXIF
// reader, and its height as "GPS Altitude" and "GPS Altitude Ref".
void iso6709(std::string_view text, Info& readable);

}  // namespace bmff
