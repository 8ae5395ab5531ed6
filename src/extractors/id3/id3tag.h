#pragma once
#include <cstddef>
#include <cstdint>

#include "extractors/source/bytesource.h"

// The structure of an ID3 version 2 tag, shared by the tag reader and the
// cover locator.

// ID3v2.4 structure §3.1: "ID3", version, revision, flags, synchsafe size.
constexpr size_t tagHeaderSize = 10;
constexpr uint8_t flagUnsynchronisation = 0x80;
constexpr uint8_t flagExtendedHeader = 0x40;
// ID3v2.4 structure §4: identifier, size, flags.
constexpr size_t frameHeaderSize = 10;

// Four upper-case letters or digits.
bool isFrameId(const uint8_t* id);

// Where the first frame starts: behind the header, and behind the extended
// header when the flags announce one. Returns false when that does not fit.
bool firstFrameOffset(ByteSource& src, uint8_t major, uint8_t flags, uint64_t tagEnd, uint64_t& off);

// Frame sizes of a 2.4 tag are synchsafe, but iTunes and others wrote plain
// 32-bit sizes under that version for years. As the mature readers do, the
// form is decided once per tag: plain only when the synchsafe walk breaks and
// the plain one gets through.
bool plainSizesIn24(ByteSource& src, uint64_t off, uint64_t tagEnd);
