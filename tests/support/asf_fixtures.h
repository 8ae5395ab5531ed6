#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/fixtures.h"

namespace fixtures {

// The object GUIDs as stored.
extern const Bytes asfHeaderGuid, asfFilePropertiesGuid, asfStreamPropertiesGuid, asfContentDescriptionGuid,
    asfExtendedContentGuid, asfCodecListGuid, asfHeaderExtensionGuid, asfMetadataLibraryGuid, asfDataGuid;

// An object: GUID, 64-bit size (sizeField replaces it when given), body.
Bytes asfObject(const Bytes& guid, const Bytes& body, uint64_t sizeField = 0);
// The Header Object of the given objects, then a Data Object of dataBytes.
Bytes asfFile(const std::vector<Bytes>& objects, size_t dataBytes = 64, uint64_t headerSizeField = 0);
Bytes asfFileProperties(uint64_t playDuration100ns, uint64_t prerollMs, uint64_t filetime, uint32_t maxBitrate,
                        uint32_t flags = 2);
Bytes asfAudioStream(uint16_t codecId, uint16_t channels, uint32_t rate, uint32_t bytesPerSecond, uint16_t bits);
Bytes asfVideoStream(uint32_t width, uint32_t height, const std::string& fourcc);
// Title, author, copyright, description, rating.
Bytes asfContentDescription(const std::vector<std::string>& fields);
// An attribute: its name, then a text (type 0), a DWORD (3) or bytes (1).
struct AsfAttribute {
    std::string Name;
    uint16_t Type = 0;
    Bytes Value;
};
AsfAttribute asfText(const std::string& name, const std::string& value);
AsfAttribute asfDword(const std::string& name, uint32_t value);
AsfAttribute asfPicture(const std::string& mime, const Bytes& data);
Bytes asfExtendedContent(const std::vector<AsfAttribute>& attributes);
// A Header Extension holding a Metadata Library of the attributes (stream 0).
Bytes asfHeaderExtension(const std::vector<AsfAttribute>& library);
// A Codec List of (type: 1 video, 2 audio; name) entries.
Bytes asfCodecList(const std::vector<std::pair<uint16_t, std::string>>& codecs);
Bytes utf16le(const std::string& ascii, bool terminated = true);

}  // namespace fixtures
