#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/fixtures.h"

namespace fixtures {

// An entry that libzip writes, deflated or stored.
struct ZipEntry {
    std::string Name;
    std::string Data;
    bool Deflate = true;
};
// An archive written by libzip, in memory.
Bytes zipOf(const std::vector<ZipEntry>& entries);

// Methods of the ZIP format's local and central headers.
constexpr uint16_t zipStored = 0;
constexpr uint16_t zipDeflated = 8;

// An entry whose headers are written by hand, with whatever the test needs in
// them: a wrong checksum, an unknown method, sizes that do not match.
struct RawZipEntry {
    std::string Name;
    Bytes Data;  // as stored, i.e. already compressed for zipDeflated
    uint16_t Method = zipStored;
    uint32_t Crc = 0;
    uint32_t UncompressedSize = 0;
};
// Stored, with the right checksum and sizes.
RawZipEntry rawStored(const std::string& name, const std::string& data);
// Deflated by zlib, with the right checksum and sizes.
RawZipEntry rawDeflated(const std::string& name, const std::string& data);
// The local entries in order, then a central directory listing the local
// entries at the given positions (repeats allowed), in that order. An empty
// order lists every local entry once.
Bytes rawZipOf(const std::vector<RawZipEntry>& entries, const std::vector<size_t>& centralOrder = {});

// A raw deflate stream of the text.
Bytes deflateOf(const std::string& text);
// A deflated entry that inflates to prefix, then the last byte of prefix
// repeated runLength times, then suffix. The run costs 2 bits per 258 bytes,
// so a gigabyte fits in about a megabyte.
RawZipEntry inflationBomb(const std::string& name, const std::string& prefix, uint64_t runLength,
                          const std::string& suffix);

// Property parts with the namespaces Office writes, around the given children.
std::string corePropsXml(const std::string& children);
std::string appPropsXml(const std::string& children);

// A small word-processing document with both property parts, every field set.
Bytes buildDocx();

}  // namespace fixtures
