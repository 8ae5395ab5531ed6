#include "extractors/zip/zipreader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>
#include <zip.h>
#include <zlib.h>

#include "extractors/source/reader.h"
#include "platform/file.h"

// libzip reads the archive through this source instead of opening a file name
// of its own: the platform layer takes UTF-8 paths on every system, and the
// analysis hands over the file it has already opened.
struct ZipFileSource {
    platform::InputFile file;  // used only when the reader opened the path itself
    std::unique_ptr<FileReader> ownReader;
    Reader* reader = nullptr;
    uint64_t pos = 0;
    zip_error_t error;

    ZipFileSource() { zip_error_init(&error); }
    ~ZipFileSource() { zip_error_fini(&error); }
};

namespace {

zip_int64_t fileSourceCallback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto& s = *static_cast<ZipFileSource*>(userdata);
    const uint64_t size = s.reader->size();
    switch (cmd) {
    case ZIP_SOURCE_OPEN: s.pos = 0; return 0;
    case ZIP_SOURCE_READ: {
        if (s.pos >= size) return 0;
        const size_t want = static_cast<size_t>(std::min<uint64_t>(len, size - s.pos));
        // A short read is the end of the data, as everywhere else.
        const size_t got = s.reader->readAt(s.pos, static_cast<uint8_t*>(data), want);
        s.pos += got;
        return static_cast<zip_int64_t>(got);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &s.error);
        if (st == nullptr) return -1;
        zip_stat_init(st);
        st->size = size;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(*st);
    }
    case ZIP_SOURCE_SEEK: {
        const zip_int64_t to = zip_source_seek_compute_offset(s.pos, size, data, len, &s.error);
        if (to < 0) return -1;
        s.pos = static_cast<uint64_t>(to);
        return 0;
    }
    case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(s.pos);
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&s.error, data, len);
    case ZIP_SOURCE_FREE: return 0;          // the ZipReader owns the file
    case ZIP_SOURCE_ACCEPT_EMPTY: return 0;  // an empty file is no archive
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              ZIP_SOURCE_ACCEPT_EMPTY, ZIP_SOURCE_SUPPORTS, -1);
    default: zip_error_set(&s.error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

constexpr size_t chunk = 16384;

// APPNOTE 6.3.9 §4.3.16: the end of central directory record (22 bytes and a
// comment of up to 65,535), preceded in a ZIP64 archive by the ZIP64 locator
// (§4.3.15, 20 bytes), which gives the offset of the ZIP64 end record
// (§4.3.14, 56 bytes before its extensible data).
constexpr uint32_t endSignature = 0x06054b50;
constexpr uint32_t zip64LocatorSignature = 0x07064b50;
constexpr uint32_t zip64EndSignature = 0x06064b50;
constexpr size_t endSize = 22;
constexpr size_t zip64LocatorSize = 20;
constexpr size_t zip64EndSize = 56;
constexpr size_t maxComment = 0xFFFF;

uint16_t u16At(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t u32At(const uint8_t* p) { return uint32_t{u16At(p)} | uint32_t{u16At(p + 2)} << 16; }
uint64_t u64At(const uint8_t* p) { return uint64_t{u32At(p)} | uint64_t{u32At(p + 4)} << 32; }

// What libzip is about to parse, from the end records alone. libzip takes
// every end signature in the file's last 64 KiB as a candidate and reads the
// central directory of each that could be one, so every such candidate is
// counted. False when they list more than maxZipEntries entries or
// maxCentralDirectory bytes in all, or when the tail cannot be read.
bool centralDirectoryWithinBounds(Reader& reader) {
    const uint64_t size = reader.size();
    const size_t tailSize = static_cast<size_t>(std::min<uint64_t>(size, maxComment + endSize + zip64LocatorSize));
    const uint64_t tailAt = size - tailSize;
    // Not zero-filled: the read overwrites it, and most of it is a stored entry.
    const auto tail = std::make_unique_for_overwrite<uint8_t[]>(tailSize);
    if (reader.readAt(tailAt, tail.get(), tailSize) != tailSize) return false;

    uint64_t entries = 0, bytes = 0;
    for (size_t i = 0; i + endSize <= tailSize; ++i) {
        // Each candidate starts with 'P'; memchr passes over the rest fast.
        const void* p = std::memchr(&tail[i], 'P', tailSize - endSize + 1 - i);
        if (p == nullptr) break;
        i = static_cast<size_t>(static_cast<const uint8_t*>(p) - tail.get());
        if (u32At(&tail[i]) != endSignature) continue;
        const uint8_t* end = &tail[i];
        const uint64_t endAt = tailAt + i;
        uint64_t count = u16At(end + 10);
        uint64_t cdSize = u32At(end + 12);
        uint64_t cdOffset = u32At(end + 16);
        if (i >= zip64LocatorSize && u32At(end - zip64LocatorSize) == zip64LocatorSignature) {
            // libzip then takes the ZIP64 end record's figures, or skips the candidate.
            uint8_t rec[zip64EndSize];
            const uint64_t recAt = u64At(end - zip64LocatorSize + 8);
            if (recAt > size || size - recAt < zip64EndSize) continue;
            if (reader.readAt(recAt, rec, sizeof rec) != sizeof rec || u32At(rec) != zip64EndSignature) continue;
            count = u64At(rec + 32);
            cdSize = u64At(rec + 40);
            cdOffset = u64At(rec + 48);
        }
        // A directory that would run past its end record is no candidate to libzip either.
        if (cdOffset > endAt || cdSize > endAt - cdOffset) continue;
        entries += count;
        bytes += cdSize;
        if (entries > maxZipEntries || bytes > maxCentralDirectory) return false;
    }
    return true;
}

// A read error, the end of the entry's data or the limit ends reading.
void readStored(zip_file_t* file, size_t limit, std::string& out) {
    char buf[chunk];
    size_t taken = 0;
    while (taken < limit) {
        const zip_int64_t n = zip_fread(file, buf, std::min(sizeof buf, limit - taken));
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
        taken += static_cast<size_t>(n);
    }
}

// Raw deflate (RFC 1951), as ZIP stores it. A damaged stream, a stream cut
// short or the limit ends reading; what was inflated before stays.
void readDeflated(zip_file_t* file, size_t limit, std::string& out) {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return;
    unsigned char in[chunk];
    unsigned char buf[chunk];
    size_t taken = 0;
    while (taken < limit) {
        if (z.avail_in == 0) {
            const zip_int64_t n = zip_fread(file, in, sizeof in);
            if (n <= 0) break;
            z.next_in = in;
            z.avail_in = static_cast<uInt>(n);
        }
        z.next_out = buf;
        z.avail_out = static_cast<uInt>(std::min(sizeof buf, limit - taken));
        const int rc = inflate(&z, Z_NO_FLUSH);
        const size_t produced = static_cast<size_t>(z.next_out - buf);
        out.append(reinterpret_cast<const char*>(buf), produced);
        taken += produced;
        if (rc != Z_OK) break;  // the end of the stream, or a fault
    }
    inflateEnd(&z);
}

}  // namespace

ZipReader::ZipReader() = default;

ZipReader::~ZipReader() {
    // The archive reads through source_, so it goes first.
    if (archive_ != nullptr) zip_discard(archive_);
}

bool ZipReader::open(const std::string& path) {
    if (archive_ != nullptr) return false;
    source_ = std::make_unique<ZipFileSource>();
    if (!source_->file.open(path)) return false;
    source_->ownReader = std::make_unique<FileReader>(source_->file);
    return openSource(*source_->ownReader);
}

bool ZipReader::open(Reader& reader) {
    if (archive_ != nullptr) return false;
    source_ = std::make_unique<ZipFileSource>();
    return openSource(reader);
}

bool ZipReader::openSource(Reader& reader) {
    source_->reader = &reader;
    // libzip holds the whole central directory in memory, a few hundred bytes
    // an entry, and reads it before anything could stop it.
    if (!centralDirectoryWithinBounds(reader)) return false;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_function_create(fileSourceCallback, source_.get(), &error);
    if (src != nullptr) {
        archive_ = zip_open_from_source(src, ZIP_RDONLY, &error);
        // On success the archive owns src; on failure it is still ours.
        if (archive_ == nullptr) zip_source_free(src);
    }
    zip_error_fini(&error);
    return archive_ != nullptr;
}

uint64_t ZipReader::entryCount() const {
    if (archive_ == nullptr) return 0;
    const zip_int64_t n = zip_get_num_entries(archive_, 0);
    return n > 0 ? static_cast<uint64_t>(n) : 0;
}

std::string_view ZipReader::entryName(uint64_t index) const {
    if (archive_ == nullptr) return {};
    // Raw: no guessing of the code page and no name from a Unicode extra field.
    const char* name = zip_get_name(archive_, index, ZIP_FL_ENC_RAW);
    return name != nullptr ? std::string_view(name) : std::string_view();
}

// libzip would inflate too, but it drops what it inflated in the call that
// meets a damaged stream; inflating here keeps every byte before the fault.
// The checksum is not checked: a mismatch shows only after the last byte,
// when every byte is already taken.
bool ZipReader::readEntry(uint64_t index, size_t limit, std::string& out) {
    if (archive_ == nullptr) return false;
    zip_stat_t st;
    if (zip_stat_index(archive_, index, 0, &st) != 0) return false;
    if (!(st.valid & ZIP_STAT_COMP_METHOD) || !(st.valid & ZIP_STAT_ENCRYPTION_METHOD)) return false;
    if (st.encryption_method != ZIP_EM_NONE) return false;
    if (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE) return false;
    zip_file_t* file = zip_fopen_index(archive_, index, ZIP_FL_COMPRESSED);
    if (file == nullptr) return false;
    if (st.comp_method == ZIP_CM_STORE)
        readStored(file, limit, out);
    else
        readDeflated(file, limit, out);
    zip_fclose(file);
    return true;
}
