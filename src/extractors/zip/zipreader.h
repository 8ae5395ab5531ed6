#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct zip;
class Reader;
struct ZipFileSource;

// An archive whose central directory is larger than this, or lists more
// entries, does not open: an office document lists a few dozen parts in a few
// KiB, and the largest ordinary archives stay far below, while libzip would
// spend about 250 bytes of memory and several microseconds per entry.
constexpr uint64_t maxCentralDirectory = uint64_t{16} << 20;
constexpr uint64_t maxZipEntries = 100000;

// A ZIP archive opened read-only through the platform's file layer, so that a
// path is never narrowed and other programs may use the file meanwhile.
// Entries are numbered in the order of the archive's central directory.
class ZipReader {
public:
    ZipReader();
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // False when the file cannot be opened or its central directory is missing,
    // damaged or beyond the bounds above.
    bool open(const std::string& path);
    // The same over a file already open; the reader must outlive this.
    bool open(Reader& reader);
    uint64_t entryCount() const;
    // The name as the central directory stores it, byte for byte.
    std::string_view entryName(uint64_t index) const;
    // Appends up to limit uncompressed bytes of the entry to out. Stored and
    // deflated entries open; false for any other method, an encrypted entry
    // or a damaged local header. A read error or a damaged stream ends
    // reading: the bytes read before it stay in out.
    bool readEntry(uint64_t index, size_t limit, std::string& out);

private:
    bool openSource(Reader& reader);

    std::unique_ptr<ZipFileSource> source_;
    zip* archive_ = nullptr;
};
