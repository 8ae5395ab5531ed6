// AVI (Microsoft's AVI RIFF File Reference, and OpenDML's AVI File Format
// Extensions): RIFF "AVI " holding LIST "hdrl" (avih, then one LIST "strl"
// of strh and strf for each stream, and the odml list), LIST "INFO", LIST
// "movi" with the samples and the idx1 index. OpenDML files go on in further
// RIFF "AVIX" forms that hold only samples. The walk reads the headers and
// steps over movi by its length; it never leaves the first form.
#include "extractors/avi/avi.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "extractors/duration.h"
#include "extractors/framerate.h"
#include "extractors/riff/riffchunks.h"
#include "extractors/source/bytesource.h"
#include "platform/text.h"

namespace {

constexpr uint64_t formHeaderSize = 12;
// A file has a handful of lists and streams; more is not read.
constexpr unsigned maxChunks = 1024;
constexpr uint32_t maxDateBytes = 256;

// AVIMAINHEADER less its chunk header: dwMicroSecPerFrame at 0, dwTotalFrames
// at 16, dwWidth and dwHeight at 32 and 36.
constexpr size_t mainHeaderSize = 40;
// AVISTREAMHEADER: fccType, fccHandler, ..., dwScale at 20, dwRate at 24,
// dwLength at 32.
constexpr size_t streamHeaderSize = 36;
// BITMAPINFOHEADER to biCompression, and WAVEFORMATEX to wBitsPerSample.
constexpr size_t bitmapHeaderSize = 20;
constexpr size_t waveFormatSize = 16;

struct Stream {
    uint8_t Type[4] = {};
    uint8_t Handler[4] = {};
    uint32_t Scale = 0, Rate = 0, Length = 0;
    // The format's first bytes: a WAVEFORMATEX needs 16, a BITMAPINFOHEADER 20.
    size_t FormatLength = 0;
    uint8_t Format[bitmapHeaderSize] = {};
};

struct Headers {
    bool HasMain = false;
    uint32_t MicroSecPerFrame = 0, TotalFrames = 0, Width = 0, Height = 0;
    std::vector<Stream> Streams;
    std::string Date;
};

// The children of the list whose body is [begin, end), list type included.
template <class Visit>
void eachChunk(ByteSource& src, uint64_t begin, uint64_t end, Visit visit) {
    RiffChunk c;
    uint64_t off = begin;
    for (unsigned n = 0; n < maxChunks && readRiffChunk(src, off, end, c); ++n, off = nextRiffChunk(off, c))
        visit(c, off + riffChunkHeaderSize);
}

bool listType(ByteSource& src, const RiffChunk& c, uint64_t body, const char* type) {
    uint8_t t[4];
    return isRiffId(c, riffList) && c.Size >= 4 && src.read(body, t, 4) && std::memcmp(t, type, 4) == 0;
}

// A FourCC as text: printable ASCII, trailing spaces and NULs dropped.
std::string fourCC(const uint8_t* p) {
    std::string s;
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) break;
        if (p[i] < 0x20 || p[i] > 0x7E) return {};
        s += static_cast<char>(p[i]);
    }
    return platform::trimSpace(s);
}

void readDate(ByteSource& src, const RiffChunk& c, uint64_t body, Headers& h) {
    std::vector<uint8_t> b;
    if (!h.Date.empty() || !src.bytes(body, std::min(c.Size, maxDateBytes), b)) return;
    h.Date = aviDateText(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

void readStreamList(ByteSource& src, uint64_t begin, uint64_t end, Headers& h) {
    Stream s;
    bool hasHeader = false;
    eachChunk(src, begin, end, [&](const RiffChunk& c, uint64_t body) {
        uint8_t b[streamHeaderSize];
        if (isRiffId(c, "strh") && c.Size >= streamHeaderSize && src.read(body, b, streamHeaderSize)) {
            std::memcpy(s.Type, b, 4);
            std::memcpy(s.Handler, b + 4, 4);
            s.Scale = u32le(b + 20);
            s.Rate = u32le(b + 24);
            s.Length = u32le(b + 32);
            hasHeader = true;
        } else if (isRiffId(c, "strf") && s.FormatLength == 0) {
            const size_t n = std::min<size_t>(c.Size, bitmapHeaderSize);
            if (src.read(body, s.Format, n)) s.FormatLength = n;
        }
    });
    if (hasHeader) h.Streams.push_back(s);
}

void readHeaderList(ByteSource& src, uint64_t begin, uint64_t end, Headers& h) {
    eachChunk(src, begin, end, [&](const RiffChunk& c, uint64_t body) {
        uint8_t b[mainHeaderSize];
        if (isRiffId(c, "avih") && c.Size >= mainHeaderSize && src.read(body, b, mainHeaderSize)) {
            h.HasMain = true;
            h.MicroSecPerFrame = u32le(b);
            h.TotalFrames = u32le(b + 16);
            h.Width = u32le(b + 32);
            h.Height = u32le(b + 36);
        } else if (listType(src, c, body, "strl") && h.Streams.size() < maxChunks) {
            readStreamList(src, body + 4, body + c.Size, h);
        } else if (isRiffId(c, "IDIT")) {
            readDate(src, c, body, h);
        }
    });
}

// Format tags that AVI files carry beyond those of WAVE files (RFC 2361).
std::string audioCodecName(uint16_t tag) {
    switch (tag) {
    case 0x0050: return "MPEG Layer 2";
    case 0x00FF: return "AAC";
    case 0x0161: return "WMA";
    case 0x2000: return "AC-3";
    case 0x2001: return "DTS";
    default: return waveFormatName(tag);
    }
}

void writeVideo(const Headers& h, const Stream& s, Info& readable) {
    const bool bitmap = s.FormatLength >= bitmapHeaderSize;
    std::string codec = fourCC(s.Handler);
    if (codec.empty() && bitmap) codec = fourCC(s.Format + 16);
    // biCompression 0 is BI_RGB, uncompressed.
    if (codec.empty() && bitmap && u32le(s.Format + 16) == 0) codec = "RGB";
    if (!codec.empty()) readable["Video Codec"] = codec;
    uint32_t width = h.Width, height = h.Height;
    if ((!width || !height) && bitmap) {
        width = u32le(s.Format + 4);
        // A negative height is a top-down picture of that height.
        const auto signedHeight = static_cast<int32_t>(u32le(s.Format + 8));
        height = signedHeight < 0 ? 0u - static_cast<uint32_t>(signedHeight) : static_cast<uint32_t>(signedHeight);
    }
    if (width) readable["Image Width"] = std::to_string(width);
    if (height) readable["Image Height"] = std::to_string(height);
    double fps = 0;
    if (s.Rate && s.Scale)
        fps = static_cast<double>(s.Rate) / s.Scale;
    else if (h.MicroSecPerFrame)
        fps = 1e6 / h.MicroSecPerFrame;
    if (std::string text = frameRateText(fps); !text.empty()) readable["Frame Rate"] = std::move(text);
    // The stream's length counts frames over all of an OpenDML file's forms.
    const uint64_t frames = s.Length ? s.Length : h.TotalFrames;
    if (fps > 0 && frames) {
        if (std::string d = durationText(static_cast<double>(frames) / fps); !d.empty())
            readable["Duration"] = std::move(d);
    }
}

void writeAudio(const Stream& s, Info& readable) {
    if (s.FormatLength < waveFormatSize) return;
    const uint8_t* f = s.Format;
    readable["Audio Codec"] = audioCodecName(u16le(f));
    readable["Channels"] = std::to_string(u16le(f + 2));
    readable["Sample Rate"] = std::to_string(u32le(f + 4));
    const uint32_t bytesPerSecond = u32le(f + 8);
    if (bytesPerSecond)
        readable["Audio Bitrate"] = std::to_string((uint64_t{bytesPerSecond} * 8 + 500) / 1000) + " kbps";
    if (const uint16_t bits = u16le(f + 14)) readable["Bits Per Sample"] = std::to_string(bits);
}

}  // namespace

std::string aviDateText(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    std::string trimmed = platform::trimSpace(text);
    std::string_view t(trimmed);
    auto digits = [](std::string_view s) {
        for (char c : s)
            if (c < '0' || c > '9') return false;
        return !s.empty();
    };
    // "2027:01:04 18:02:20", as cameras write it.
    if (t.size() == 19 && t[4] == ':' && t[7] == ':' && t[10] == ' ' && digits(t.substr(0, 4)))
        return std::string(t.substr(0, 4)) + "-" + std::string(t.substr(5, 2)) + "-" + std::string(t.substr(8, 2)) +
               std::string(t.substr(10));
    // "Mon Jan 04 18:02:20 2027": weekday, month, day, time, year.
    static constexpr std::array<const char*, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (t.size() >= 24 && t[3] == ' ' && t[7] == ' ' && t[10] == ' ' && t[13] == ':' && t[16] == ':' && t[19] == ' ') {
        const std::string_view month = t.substr(4, 3), day = t.substr(8, 2), time = t.substr(11, 8),
                               year = t.substr(20, 4);
        for (size_t m = 0; m < months.size(); ++m) {
            if (month != months[m] || !digits(year)) continue;
            std::string d(day);
            if (d[0] == ' ') d[0] = '0';
            if (!digits(d)) break;
            char mm[3] = {static_cast<char>('0' + (m + 1) / 10), static_cast<char>('0' + (m + 1) % 10), 0};
            return std::string(year) + "-" + mm + "-" + d + " " + std::string(time);
        }
    }
    return trimmed;
}

bool recognisesAVI(Reader&, ByteView head) {
    return head.has(0, formHeaderSize) && std::memcmp(head.at(0), "RIFF", 4) == 0 &&
           std::memcmp(head.at(8), "AVI ", 4) == 0;
}

void parseAVI(Reader& r, Info& readable) {
    ByteSource src(r, r.size());
    uint8_t form[formHeaderSize];
    if (!src.read(0, form, formHeaderSize)) return;
    readable["Format"] = "AVI video";
    // The form's size counts from its type on; a writer that never came back
    // to fill it in leaves the file's end.
    const uint64_t declared = 8 + uint64_t{u32le(form + 4)};
    const uint64_t end = declared > 8 + 4 && declared <= src.size() ? declared : src.size();
    Headers h;
    Info exactScratch;
    eachChunk(src, formHeaderSize, end, [&](const RiffChunk& c, uint64_t body) {
        if (listType(src, c, body, "hdrl")) {
            readHeaderList(src, body + 4, body + c.Size, h);
        } else if (listType(src, c, body, riffListInfo)) {
            parseRIFFInfo(src, body + 4, c.Size - 4, exactScratch, readable, true);
        } else if (isRiffId(c, "IDIT")) {
            readDate(src, c, body, h);
        }
    });
    const Stream* video = nullptr;
    const Stream* audio = nullptr;
    for (const Stream& s : h.Streams) {
        if (!video && std::memcmp(s.Type, "vids", 4) == 0) video = &s;
        if (!audio && std::memcmp(s.Type, "auds", 4) == 0) audio = &s;
    }
    if (video) {
        writeVideo(h, *video, readable);
    } else if (h.HasMain) {
        if (h.Width) readable["Image Width"] = std::to_string(h.Width);
        if (h.Height) readable["Image Height"] = std::to_string(h.Height);
    }
    if (audio) writeAudio(*audio, readable);
    if (!h.Date.empty()) readable["Create Date"] = h.Date;
}
