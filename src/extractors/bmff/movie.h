#pragma once
#include <cstdint>
#include <string>

#include "extractors/bmff/boxes.h"
#include "extractors/info.h"

namespace bmff {

// What the tracks say about the kind of the file.
struct MovieFacts {
    bool HasVideo = false;
    bool HasAudio = false;
};

// ISO/IEC 14496-12 §8.2 to §8.7: the movie header and each track's header,
// media header, handler and sample description. mediaBytes is the size of
// the file's media data, for the bitrate.
MovieFacts readMovie(Walker& w, const Box& moov, uint64_t mediaBytes, Info& readable);

// Seconds since 1904-01-01 00:00 UTC (§8.2.2.3) as "YYYY:MM:DD HH:MM:SS",
// the form of the readable reading's other dates; empty for 0, which writers leave
// where they know no time.
std::string date1904(uint64_t seconds);

}  // namespace bmff
