#pragma once
#include <cstddef>
#include <string>

#include "analysis/meta.h"
#include "analysis/queuedfile.h"

// The complete record of one file. Expected failures (no attributes, cannot be
// opened or read) are reported in Status; anything else throws.
Meta analyzeFile(const std::string& p);
// The same for a file of the queue, opened through the folders the walk listed.
Meta analyzeQueued(const QueuedFile& f);

// The 16-byte head and the extension choose the family (exposed for tests).
enum class Family { JPEG, PNG, PDF, MP3, RIFF, ZIP, Other };
Family recognise(const unsigned char* head, size_t n, const std::string& ext);
// Whether a file of this family may be of a format that only the readable
// reading knows (a WebP is RIFF, an OpenDocument file ZIP, a FLAC file may
// start with an ID3 tag); its exact record stays the family's.
bool readableMayRecognise(Family exact);

// Two lower-case hexadecimal digits per byte, no separators.
std::string hexSignature(const unsigned char* head, size_t n);
