// Audio Interchange File Format 1.3 (Apple, 1989) and AIFF-C (draft of
// 1991): an IFF "FORM" of big-endian chunks, each padded to an even length.
// COMM holds the channels, sample frames, sample size and the sample rate as
// an 80-bit extended number, AIFF-C adds the compression type and name; NAME,
// AUTH, "(c) " and ANNO are text; an "ID3 " chunk holds an ID3 version 2 tag.
// The sound data chunk is stepped over by its length.
#include "extractors/aiff/aiff.h"

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "extractors/duration.h"
#include "extractors/id3/id3picture.h"
#include "extractors/id3/id3reader.h"
#include "extractors/source/bytesource.h"
#include "extractors/text/textdecode.h"
#include "platform/text.h"

namespace {

constexpr uint64_t formHeaderSize = 12;
constexpr uint64_t chunkHeaderSize = 8;
// A file has a few chunks; more is not a file worth reading on.
constexpr unsigned maxChunks = 1024;
// Text chunks longer than this are cut: a title is a line.
constexpr uint32_t maxTextBytes = 64 << 10;

struct TextChunk {
    const char* Id;
    const char* Key;
};
// AIFF 1.3 §§ "Name Chunk", "Author Chunk", "Copyright Chunk", "Annotation Chunk".
constexpr TextChunk textChunks[] = {
    {"NAME", "Title"},
    {"AUTH", "Artist"},
    {"(c) ", "Copyright"},
    {"ANNO", "Comment"},
};

struct Chunk {
    uint8_t Id[4];
    uint64_t Body = 0;
    uint32_t Size = 0;
};

bool isId(const Chunk& c, const char* id) { return std::memcmp(c.Id, id, 4) == 0; }

// The chunks of the form, each whose header the file holds; a body that runs
// past the form's end is cut to it. Returns whether the form is AIFF-C.
template <class Visit>
void walkChunks(ByteSource& src, Visit visit) {
    uint8_t h[formHeaderSize];
    if (!src.read(0, h, formHeaderSize)) return;
    // The form size counts from the form type on.
    const uint64_t end = std::min<uint64_t>(src.size(), 8 + uint64_t{u32be(h + 4)});
    uint64_t off = formHeaderSize;
    for (unsigned n = 0; n < maxChunks && off <= end && chunkHeaderSize <= end - off; ++n) {
        uint8_t ch[chunkHeaderSize];
        if (!src.read(off, ch, chunkHeaderSize)) return;
        Chunk c;
        std::memcpy(c.Id, ch, 4);
        c.Body = off + chunkHeaderSize;
        c.Size = static_cast<uint32_t>(std::min<uint64_t>(u32be(ch + 4), end - c.Body));
        if (!visit(c)) return;
        const uint64_t declared = u32be(ch + 4);
        off = c.Body + declared + (declared & 1);
    }
}

// AIFF-C's compression types with the names the draft gives them.
std::string compressionName(std::string_view type, std::string_view name) {
    if (type == "NONE" || type == "twos") return "PCM";
    if (type == "sowt") return "PCM (little-endian)";
    if (type == "fl32" || type == "FL32") return "IEEE float";
    if (type == "fl64" || type == "FL64") return "IEEE float";
    if (type == "ulaw" || type == "ULAW") return "\xC2\xB5-law";
    if (type == "alaw" || type == "ALAW") return "A-law";
    if (type == "ima4") return "IMA ADPCM";
    std::string n = platform::trimSpace(decode::latin1(name));
    return n.empty() ? platform::trimSpace(decode::latin1(type)) : n;
}

void parseComm(ByteSource& src, const Chunk& c, bool aifc, Info& readable) {
    // numChannels, numSampleFrames, sampleSize, sampleRate.
    constexpr uint32_t commSize = 18;
    uint8_t b[commSize + 4 + 256];
    const auto n = static_cast<size_t>(std::min<uint64_t>(c.Size, sizeof b));
    if (n < commSize || !src.read(c.Body, b, n)) return;
    const uint16_t channels = u16be(b);
    const uint32_t frames = u32be(b + 2);
    const uint16_t bits = u16be(b + 6);
    const double rate = extended80(b + 8);
    readable["Channels"] = std::to_string(channels);
    readable["Bits Per Sample"] = std::to_string(bits);
    if (rate >= 1 && rate < 1e9) {
        readable["Sample Rate"] = std::to_string(static_cast<uint64_t>(std::lround(rate)));
        if (std::string d = durationText(frames / rate); !d.empty()) readable["Duration"] = std::move(d);
        if (!aifc) {
            const double kbps = rate * channels * bits / 1000;
            readable["Audio Bitrate"] = std::to_string(static_cast<uint64_t>(std::llround(kbps))) + " kbps";
        }
    }
    if (!aifc) {
        readable["Audio Codec"] = "PCM";
        return;
    }
    // AIFF-C: compressionType, then compressionName as a Pascal string.
    if (n < commSize + 4) return;
    const std::string_view type(reinterpret_cast<const char*>(b + commSize), 4);
    std::string_view name;
    if (n > commSize + 4) {
        const size_t length = b[commSize + 4];
        if (length <= n - commSize - 5)
            name = std::string_view(reinterpret_cast<const char*>(b + commSize + 5), length);
    }
    readable["Audio Codec"] = compressionName(type, name);
}

bool isId3Chunk(const Chunk& c) { return isId(c, "ID3 ") || isId(c, "id3 "); }

// AIFF 1.3 "Comments Chunk": a count, then comments of a time stamp, a
// marker, a length and the text, each padded to an even length. The texts
// join the annotations.
void parseComments(ByteSource& src, const Chunk& c, std::vector<std::string>& out) {
    std::vector<uint8_t> body;
    if (!src.bytes(c.Body, std::min(c.Size, maxTextBytes), body) || body.size() < 2) return;
    const ByteView v{body.data(), body.size()};
    uint16_t count;
    v.u16(0, true, count);
    uint64_t off = 2;
    for (unsigned i = 0; i < count; ++i) {
        uint16_t length;
        if (!v.u16(off + 6, true, length) || !v.has(off + 8, length)) return;
        std::string text = platform::trimSpace(
            decode::utf8OrWindows1252(std::string_view(reinterpret_cast<const char*>(v.at(off + 8)), length)));
        if (!text.empty()) out.push_back(std::move(text));
        off += 8 + uint64_t{length} + (length & 1);
    }
}

}  // namespace

double extended80(const uint8_t b[10]) {
    const int exponent = (b[0] & 0x7F) << 8 | b[1];
    uint64_t mantissa = 0;
    for (int i = 2; i < 10; ++i) mantissa = mantissa << 8 | b[i];
    if (exponent == 0x7FFF) return std::nan("");
    if (mantissa == 0) return 0;
    // value = mantissa * 2^(exponent - 16383 - 63); far outside a double's range is NaN.
    const int shift = exponent - 16383 - 63;
    if (shift > 1000 || shift < -1100) return std::nan("");
    const double v = std::ldexp(static_cast<double>(mantissa), shift);
    return (b[0] & 0x80) ? -v : v;
}

bool recognisesAIFF(Reader&, ByteView head) {
    return head.has(0, 12) && std::memcmp(head.at(0), "FORM", 4) == 0 &&
           (std::memcmp(head.at(8), "AIFF", 4) == 0 || std::memcmp(head.at(8), "AIFC", 4) == 0);
}

void parseAIFF(Reader& r, Info& readable) {
    ByteSource src(r, r.size());
    uint8_t form[4];
    if (!src.read(8, form, 4)) return;
    const bool aifc = std::memcmp(form, "AIFC", 4) == 0;
    readable["Format"] = aifc ? "AIFF-C audio" : "AIFF audio";
    Info tagged;
    std::vector<std::string> comments;
    walkChunks(src, [&](const Chunk& c) {
        if (isId(c, "COMM")) {
            parseComm(src, c, aifc, readable);
        } else if (isId(c, "COMT")) {
            parseComments(src, c, comments);
        } else if (isId3Chunk(c)) {
            Info raw;
            readId3v2(src, c.Body, c.Body + std::min<uint64_t>(c.Size, id3ReadLimit), raw, tagged);
        } else {
            for (const TextChunk& t : textChunks) {
                if (!isId(c, t.Id)) continue;
                std::vector<uint8_t> body;
                if (!src.bytes(c.Body, std::min(c.Size, maxTextBytes), body)) break;
                std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
                text = text.substr(0, text.find('\0'));
                std::string value = platform::trimSpace(decode::utf8OrWindows1252(text));
                if (!value.empty()) readable[t.Key] = std::move(value);
            }
        }
        return true;
    });
    if (!comments.empty() && !readable.count("Comment")) {
        std::string joined;
        for (const std::string& t : comments) joined += (joined.empty() ? "" : "; ") + t;
        readable["Comment"] = std::move(joined);
    }
    // The ID3 tag is the fuller and the later: its values win.
    for (auto& [key, value] : tagged)
        if (!value.empty()) readable[key] = std::move(value);
}

bool aiffPicture(Reader& r, EmbeddedPicture& out) {
    ByteSource src(r, r.size());
    bool found = false;
    walkChunks(src, [&](const Chunk& c) {
        if (!isId3Chunk(c)) return true;
        PictureLocation at;
        std::vector<uint8_t> data;
        if (locateId3Picture(src, c.Body, c.Body + c.Size, at) &&
            src.bytes(at.Offset, static_cast<size_t>(at.Length), data)) {
            out.Bytes.assign(data.begin(), data.end());
            found = true;
        }
        return false;
    });
    return found;
}
