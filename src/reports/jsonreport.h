#pragma once
#include <string>

#include "analysis/meta.h"
#include "platform/fileattr.h"
#include "reports/sink.h"

// The JSON Lines report: one object per record and line, written as each
// record is ready so that a long run streams. Fields:
//   path, name        the record's path and name (lossless, see below)
//   size              bytes, a number; null when the file could not be examined
//   sizeText          the size as shown ("1.50 KB")
//   modified          ISO 8601 local time with its UTC offset; null as size
//                     and for a time outside the years 0 to 9999
//   modifiedText      the time as shown
//   type, mime, status
//   error             why the record says Error; only on such records
//   metadata          key to value as text (ill-formed UTF-8 becomes U+FFFD)
//   raw               [{"key": K, "value": V}] in key order, both lossless
// Lossless: a JSON string where the bytes are valid UTF-8, otherwise
// {"base64": "..."} holding the bytes. Strings escape every control character,
// DEL and C1 so that a line never carries a raw terminal control.
std::string jsonRecord(const Meta& m);

// Writes jsonRecord(m) and a line feed, then flushes so the line is out
// before the next file is read. False when the write or the flush failed.
bool writeJsonRecord(const Meta& m, Sink& out);

// "YYYY-MM-DDThh:mm:ss+hh:mm" in local time ("Z" when no local time is known);
// empty for a time outside the years 0 to 9999.
std::string isoDateTime(platform::UnixTime t);
