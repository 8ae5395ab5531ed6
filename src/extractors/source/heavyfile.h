#pragma once
#include <cstdint>

// Text past this is more than any ordinary file holds: property parts and
// PNG text chunks are a few KiB, XMP packets some tens.
inline constexpr uint64_t heavyFileBytes = 256 << 10;

// Lets one file at a time hold more than heavyFileBytes of text while it is
// read. Each worker has a file in progress, and a hostile file may hold up to
// its own bound (40 MiB of PNG text) until the record is cut to 1 MiB: with
// eight workers that alone took 320 MiB. Only such files wait for each other;
// what each file yields is unchanged. The holder never waits for anything
// else, so the wait always ends. Transient buffers count as well as kept
// text: a frame body, a chunk's data or an inflated cross-reference stream
// is asked for before it is read. Within one thread a permit already held
// by another object is shared, never waited for.
class HeavyFilePermit {
public:
    HeavyFilePermit() = default;
    HeavyFilePermit(const HeavyFilePermit&) = delete;
    HeavyFilePermit& operator=(const HeavyFilePermit&) = delete;
    ~HeavyFilePermit();

    // Called with what the file holds now; past heavyFileBytes it waits for
    // the one permit, which it keeps until it is destroyed.
    void holding(uint64_t bytes);

private:
    bool taken_ = false;
};

// The analysis of one file: a permit taken while the file is read is kept
// until the scope ends, when the record has been cut to its bound, since the
// text an extractor leaves in the record outlives the extractor until then.
// Nothing in the scope may wait for anything but the permit once it holds
// it (the PDF reader's prefix buffer is taken before any permit of its file).
class HeavyFileScope {
public:
    HeavyFileScope();
    HeavyFileScope(const HeavyFileScope&) = delete;
    HeavyFileScope& operator=(const HeavyFileScope&) = delete;
    ~HeavyFileScope();
};
