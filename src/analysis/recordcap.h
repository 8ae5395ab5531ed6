#pragma once
#include <cstddef>

#include "extractors/info.h"

// What the keys and values of one record may hold in all. Every record stays
// until the run ends, and a few KiB of compressed text can inflate to
// megabytes, so without this a folder of small files fills the memory.
// Ordinary metadata is a few KiB.
constexpr size_t maxRecordBytes = size_t{1} << 20;

// Keeps info's keys, in key order, while their keys and values fit in limit
// bytes: the value that would pass it is cut there (never inside a UTF-8
// character), and every key after it is dropped. A key that does not fit
// itself is dropped with the rest.
void capRecord(Info& info, size_t limit = maxRecordBytes);

// Holds a record's two readings to maxRecordBytes together: when their keys
// and values pass it, each reading keeps half, by the rule above.
void capReadings(Info& raw, Info& decoded);
