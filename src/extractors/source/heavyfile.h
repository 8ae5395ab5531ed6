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
// else, so the wait always ends.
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
