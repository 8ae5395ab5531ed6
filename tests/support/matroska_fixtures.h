#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/fixtures.h"

namespace fixtures {

// EBML: an element ID as its bytes (the marker kept), a size of sizeLength
// bytes (0: the shortest), and the unknown size of that length.
Bytes ebmlId(uint32_t id);
Bytes ebmlSize(uint64_t size, unsigned sizeLength = 0);
Bytes ebmlUnknownSize(unsigned sizeLength = 1);
Bytes ebml(uint32_t id, const Bytes& body, unsigned sizeLength = 0);
Bytes ebmlUint(uint32_t id, uint64_t v);
Bytes ebmlFloat(uint32_t id, double v);
Bytes ebmlText(uint32_t id, const std::string& text);
Bytes ebmlJoin(const std::vector<Bytes>& parts);

// A Matroska file: the EBML header of docType, then a Segment of the given
// top-level elements (its size known or unknown).
Bytes ebmlHeader(const std::string& docType);
Bytes matroskaFile(const std::string& docType, const std::vector<Bytes>& topLevel, bool unknownSegmentSize = false);
// Top-level elements of a Segment.
Bytes mkvInfo(double duration, const std::string& title, const std::string& writingApp, int64_t dateUtc = 0);
Bytes mkvVideoTrack(const std::string& codec, uint64_t width, uint64_t height, uint64_t defaultDuration);
Bytes mkvAudioTrack(const std::string& codec, uint64_t channels, double rate);
Bytes mkvTracks(const std::vector<Bytes>& entries);
// A Tag of SimpleTags (name, value) for a target type (0: no Targets).
Bytes mkvTag(const std::vector<std::pair<std::string, std::string>>& simpleTags, uint64_t targetType = 0,
             uint64_t trackUid = 0);
Bytes mkvTags(const std::vector<Bytes>& tags);
Bytes mkvAttachment(const std::string& name, const std::string& mime, const Bytes& data);
Bytes mkvAttachments(const std::vector<Bytes>& files);
Bytes mkvCluster(size_t bytes);
// A SeekHead of (element ID, position from the Segment's body) entries,
// positions written as 8 bytes so that its own size does not depend on them.
Bytes mkvSeekHead(const std::vector<std::pair<uint32_t, uint64_t>>& entries);

}  // namespace fixtures
