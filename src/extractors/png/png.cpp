#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "extractors/exif/exif.h"
#include "extractors/exif/tiffwalk.h"
#include "extractors/extractors.h"
#include "extractors/source/bytesource.h"
#include "extractors/source/heavyfile.h"
#include "extractors/source/inflatebudget.h"
#include "extractors/text/textdecode.h"
#include "extractors/xmp/xmp.h"

namespace {

// Text chunks sit before the image data in practice; this bound keeps a huge
// file from being walked to its end.
constexpr uint64_t pngReadLimit = 16ull << 20;

// PNG (ISO/IEC 15948) §5.2 signature, then IHDR (§11.2.2), whose width and
// height are the first two fields of its data.
constexpr uint64_t firstChunkAt = 8;
constexpr uint64_t widthAt = 16;
constexpr uint64_t heightAt = 20;
constexpr uint64_t minPngSize = 24;
// §11.2.2 IHDR data: width, height, bit depth, colour type, compression
// method, filter method, interlace method.
constexpr uint8_t typeIHDR[4] = {'I', 'H', 'D', 'R'};
constexpr uint32_t ihdrDataSize = 13;
constexpr uint64_t bitDepthAt = 24;

// §5.3 chunk layout: length, type, data, CRC (never verified here).
constexpr uint64_t chunkOverhead = 12;
constexpr uint64_t chunkDataAt = 8;
constexpr uint8_t typeTEXt[4] = {'t', 'E', 'X', 't'};
constexpr uint8_t typeITXt[4] = {'i', 'T', 'X', 't'};
// PNG third edition §11.3.3.6 eXIf: a TIFF header and its directories, as in
// JPEG's APP1 without "Exif\0\0". No camera writes a block larger than this.
constexpr uint8_t typeEXIf[4] = {'e', 'X', 'I', 'f'};
constexpr uint32_t maxExifChunk = 4 << 20;

// §11.3.4.5 iTXt: compression flag 1 means a zlib stream follows.
constexpr uint8_t iTXtCompressed = 1;
// A value longer than this is cut. The whole file's inflated text is bounded
// too (maxInflatedPerFile), so that many small compressed chunks cannot fill
// the memory.
constexpr size_t maxInflatedValue = 1 << 20;
// What the text keys and values of one file may hold while it is read: a
// file of a million tiny chunks under distinct keywords would otherwise cost
// a map node each. A key is charged its bytes and about what a node costs.
// Both readings count. The bound leaves room for the whole inflation budget
// in both and some plain text.
constexpr uint64_t maxTextHeldPerFile = 40 << 20;
constexpr uint64_t keyOverhead = 96;

const std::string keyPrefix = "PNG ";

// §11.2.2 Table 11.1 colour types and §8.1 interlace methods, by the names
// exiftool gives them; a value the standard does not define stays a number.
std::string colourTypeName(uint8_t t) {
    switch (t) {
    case 0: return "Grayscale";
    case 2: return "RGB";
    case 3: return "Palette";
    case 4: return "Grayscale with Alpha";
    case 6: return "RGB with Alpha";
    default: return std::to_string(t);
    }
}

std::string interlaceName(uint8_t m) {
    switch (m) {
    case 0: return "Noninterlaced";
    case 1: return "Adam7 Interlace";
    default: return std::to_string(m);
    }
}

// The image's sample layout, for the decoded reading only, when the first
// chunk is a whole IHDR.
void imageHeader(ByteSource& src, Info& decoded) {
    uint32_t length = 0;
    uint8_t type[4];
    uint8_t fields[5];
    if (!src.u32be(firstChunkAt, length) || length < ihdrDataSize || !src.read(firstChunkAt + 4, type, sizeof type) ||
        std::memcmp(type, typeIHDR, sizeof type) != 0 || !src.read(bitDepthAt, fields, sizeof fields))
        return;
    decoded["Bit Depth"] = std::to_string(fields[0]);
    decoded["Color Type"] = colourTypeName(fields[1]);
    decoded["Interlace"] = interlaceName(fields[4]);
}

std::string textOf(const std::vector<uint8_t>& d, size_t from, size_t to) {
    if (from >= to) return {};
    return std::string(reinterpret_cast<const char*>(d.data()) + from, to - from);
}

// Text chunks into both readings. Decoded, keywords and tEXt texts are
// ISO-8859-1 (§11.3.4.3) and iTXt texts UTF-8 (§11.3.4.5).
class TextChunks {
public:
    TextChunks(Info& info, Info& decoded) : info_(info), decoded_(decoded) {}
    ~TextChunks() {
        if (zsReady_) inflateEnd(&zs_);
    }
    TextChunks(const TextChunks&) = delete;
    TextChunks& operator=(const TextChunks&) = delete;

    // Asked before a chunk of length bytes is read: its data, the text taken
    // from it and that text decoded (up to twice as long) exist at once.
    void reading(uint64_t length) { permit_.holding(held_ + 4 * length); }

    // §11.3.4.3 tEXt: keyword, NUL, text. An empty keyword gives nothing.
    void tEXt(const std::vector<uint8_t>& d) {
        const auto nul = std::find(d.begin(), d.end(), uint8_t{0});
        if (nul == d.end() || nul == d.begin()) return;
        const size_t k = static_cast<size_t>(nul - d.begin());
        put(textOf(d, 0, k), textOf(d, k + 1, d.size()), Text::Latin1);
    }

    // §11.3.4.5 iTXt: keyword, NUL, compression flag, method, language tag,
    // NUL, translated keyword, NUL, text. Uncompressed, the text is what
    // follows the last NUL; only the first and the last NUL are looked for,
    // so a chunk full of NULs costs one pass.
    void iTXt(const std::vector<uint8_t>& d) {
        const auto first = std::find(d.begin(), d.end(), uint8_t{0});
        if (first == d.end()) return;
        const size_t k = static_cast<size_t>(first - d.begin());
        const std::string keyword = textOf(d, 0, k);
        if (k + 1 < d.size() && d[k + 1] == iTXtCompressed) {
            compressed(d, k, keyword);
            return;
        }
        const size_t last =
            d.size() - 1 - static_cast<size_t>(std::find(d.rbegin(), d.rend(), uint8_t{0}) - d.rbegin());
        put(keyword, textOf(d, last + 1, d.size()), Text::Utf8);
    }

    // True once the file's text has filled what it may hold: no later chunk counts.
    bool full() const { return full_; }

private:
    enum class Text { Latin1, Utf8 };

    void compressed(const std::vector<uint8_t>& d, size_t keywordEnd, const std::string& keyword) {
        // Flag and method, then the language tag and the translated keyword, each ending in NUL.
        const size_t languageAt = keywordEnd + 3;
        if (languageAt > d.size()) return;
        const auto languageEnd = std::find(d.begin() + static_cast<std::ptrdiff_t>(languageAt), d.end(), uint8_t{0});
        if (languageEnd == d.end()) return;
        const auto translatedEnd = std::find(languageEnd + 1, d.end(), uint8_t{0});
        if (translatedEnd == d.end()) return;
        if (inflated_ >= maxInflatedPerFile) return;
        const size_t streamAt = static_cast<size_t>(translatedEnd - d.begin()) + 1;
        const size_t room = static_cast<size_t>(std::min<uint64_t>(maxInflatedValue, maxInflatedPerFile - inflated_));
        std::string value;
        const bool whole = inflateValue(d.data() + streamAt, d.size() - streamAt, room, value);
        inflated_ += value.size();
        if (whole) put(keyword, std::move(value), Text::Utf8);
    }

    // A complete zlib stream into out, cut at room bytes. False when the
    // stream is damaged or ends early; out holds what was inflated anyway.
    // One inflater serves the whole file, so a file of many tiny streams
    // costs no allocation per stream.
    bool inflateValue(const uint8_t* in, size_t len, size_t room, std::string& out) {
        if (!zsReady_) {
            if (inflateInit(&zs_) != Z_OK) return false;
            zsReady_ = true;
        } else if (inflateReset(&zs_) != Z_OK) {
            return false;
        }
        zs_.next_in = const_cast<Bytef*>(in);
        zs_.avail_in = static_cast<uInt>(len);  // a chunk lies inside the 16 MiB bound
        out.clear();
        int rc = Z_OK;
        char buf[16384];
        while (rc == Z_OK && out.size() < room) {
            const size_t take = std::min(sizeof buf, room - out.size());
            zs_.next_out = reinterpret_cast<Bytef*>(buf);
            zs_.avail_out = static_cast<uInt>(take);
            rc = inflate(&zs_, Z_NO_FLUSH);
            out.append(buf, take - zs_.avail_out);
        }
        return rc == Z_STREAM_END || (rc == Z_OK && out.size() >= room);
    }

    // Sets the keyword's value in both readings unless that would take the
    // file's text past what it may hold; from then on nothing more is taken.
    void put(const std::string& keyword, std::string value, Text text) {
        if (full_) return;
        std::string key = keyPrefix + keyword;
        std::string decodedKey = keyPrefix + decode::latin1(keyword);
        std::string decodedValue = text == Text::Latin1 ? decode::latin1(value) : decode::utf8(value);
        const auto it = info_.find(key);
        const auto dt = decoded_.find(decodedKey);
        const uint64_t freed =
            (it == info_.end() ? 0 : it->second.size()) + (dt == decoded_.end() ? 0 : dt->second.size());
        const uint64_t added = value.size() + decodedValue.size() + (it == info_.end() ? key.size() + keyOverhead : 0) +
                               (dt == decoded_.end() ? decodedKey.size() + keyOverhead : 0);
        if (held_ - freed + added > maxTextHeldPerFile) {
            full_ = true;
            return;
        }
        held_ = held_ - freed + added;
        permit_.holding(held_);
        info_[std::move(key)] = std::move(value);
        decoded_[std::move(decodedKey)] = std::move(decodedValue);
    }

    Info& info_;
    Info& decoded_;
    uint64_t inflated_ = 0;
    uint64_t held_ = 0;
    HeavyFilePermit permit_;
    bool full_ = false;
    z_stream zs_{};
    bool zsReady_ = false;
};

}  // namespace

void parsePNG(Reader& r, Info& info) {
    Info decoded;
    parsePNG(r, info, decoded);
}

void parsePNG(Reader& r, Info& info, Info& decoded) {
    ByteSource src(r, pngReadLimit);
    if (src.size() < minPngSize) return;
    uint32_t width = 0, height = 0;
    if (!src.u32be(widthAt, width) || !src.u32be(heightAt, height)) return;
    info["Image Width"] = std::to_string(width);
    info["Image Height"] = std::to_string(height);
    decoded["Image Width"] = info["Image Width"];
    decoded["Image Height"] = info["Image Height"];
    imageHeader(src, decoded);

    // Every chunk that lies wholly inside the bound is walked, IEND or not.
    TextChunks text(info, decoded);
    uint64_t i = firstChunkAt;
    std::vector<uint8_t> data, exif;
    bool haveExif = false;
    while (src.has(i, chunkOverhead)) {
        uint32_t length = 0;
        uint8_t type[4];
        if (!src.u32be(i, length) || !src.read(i + 4, type, sizeof type)) break;
        if (!src.has(i, chunkOverhead + uint64_t{length})) break;
        const bool isText = std::memcmp(type, typeTEXt, 4) == 0;
        const bool isIText = std::memcmp(type, typeITXt, 4) == 0;
        if ((isText || isIText) && !text.full()) {
            text.reading(length);
            if (!src.bytes(i + chunkDataAt, length, data)) break;
            if (isText)
                text.tEXt(data);
            else
                text.iTXt(data);
        }
        if (std::memcmp(type, typeEXIf, 4) == 0 && !haveExif && length <= maxExifChunk)
            haveExif = src.bytes(i + chunkDataAt, length, exif);
        i += chunkOverhead + uint64_t{length};
    }
    // The readable reading alone takes eXIf's fields, before XMP's, which only fill what EXIF left empty.
    if (haveExif) {
        Info exact;
        parseEXIF(ByteView{exif.data(), exif.size()}, exact, decoded);
    }
    // XMP Part 3 §1.1.5: the packet is the iTXt text under this keyword.
    const auto xmp = decoded.find(keyPrefix + "XML:com.adobe.xmp");
    if (xmp != decoded.end()) parseXMP(xmp->second, decoded);
    settleXPTags(decoded);
}
