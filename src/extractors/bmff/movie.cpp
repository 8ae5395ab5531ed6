#include "extractors/bmff/movie.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "extractors/duration.h"
#include "extractors/exif/exifvalues.h"

namespace bmff {

namespace {

using exifvalue::decimal;

// Tracks one file's moov may describe that are read; a phone's video has
// two to five.
constexpr unsigned maxTracks = 64;

// §8.4.3 handler types of the media a user names.
constexpr uint32_t handlerVideo = fourcc("vide");
constexpr uint32_t handlerSound = fourcc("soun");

struct Codec {
    const char* Code;
    const char* Name;
};

// Sample entry codes (§8.5.2 and the codec mappings of ISO/IEC 14496-15,
// ISO/IEC 14496-14, ETSI TS 102 366, the AV1, VP9, Opus and FLAC bindings,
// and QuickTime's sound and video codes) by the names readers give them.
constexpr Codec codecs[] = {
    {"avc1", "H.264"},       {"avc3", "H.264"},       {"hvc1", "HEVC"},        {"hev1", "HEVC"},
    {"dvh1", "HEVC"},        {"dvhe", "HEVC"},        {"av01", "AV1"},         {"mp4v", "MPEG-4 Visual"},
    {"vp08", "VP8"},         {"vp09", "VP9"},         {"s263", "H.263"},       {"h263", "H.263"},
    {"jpeg", "Motion JPEG"}, {"mjpa", "Motion JPEG"}, {"mjpb", "Motion JPEG"}, {"apch", "ProRes"},
    {"apcn", "ProRes"},      {"apcs", "ProRes"},      {"apco", "ProRes"},      {"ap4h", "ProRes"},
    {"ap4x", "ProRes"},      {"mp4a", "AAC"},         {"ac-3", "AC-3"},        {"ec-3", "E-AC-3"},
    {"ac-4", "AC-4"},        {"alac", "ALAC"},        {"Opus", "Opus"},        {"fLaC", "FLAC"},
    {"lpcm", "PCM"},         {"sowt", "PCM"},         {"twos", "PCM"},         {"in24", "PCM"},
    {"in32", "PCM"},         {"fl32", "PCM"},         {"fl64", "PCM"},         {"ipcm", "PCM"},
    {"fpcm", "PCM"},         {"raw ", "PCM"},         {"ulaw", "mu-law"},      {"alaw", "A-law"},
    {"samr", "AMR"},         {"sawb", "AMR-WB"},      {".mp3", "MP3"},         {"mp4s", "MPEG-4 Systems"},
};

// ISO/IEC 14496-1 §7.2.6.6.2, objectTypeIndication, for 'mp4a' entries that carry other audio.
const char* audioObjectName(uint8_t oti) {
    switch (oti) {
    case 0x40:
    case 0x66:
    case 0x67:
    case 0x68: return "AAC";
    case 0x69:
    case 0x6B: return "MP3";
    case 0xA5: return "AC-3";
    case 0xA6: return "E-AC-3";
    case 0xA9: return "DTS";
    case 0xAD: return "Opus";
    case 0xDD: return "Vorbis";
    default: return nullptr;
    }
}

std::string codecName(uint32_t code) {
    std::string text = fourccText(code);
    for (const Codec& c : codecs)
        if (text == c.Code) return c.Name;
    return text;
}

struct Track {
    uint32_t Handler = 0;
    bool HasSize = false;
    uint32_t Width = 0, Height = 0;  // after the matrix's turn
    uint32_t Timescale = 0;
    uint64_t Duration = 0;
    std::string Language;
    uint32_t Codec = 0;
    uint32_t EntryWidth = 0, EntryHeight = 0;
    uint16_t Channels = 0;
    double SampleRate = 0;
    uint8_t ObjectType = 0;
    uint32_t AvgBitrate = 0;
    uint64_t SampleCount = 0;
    bool HasSampleCount = false;
    uint32_t SingleDelta = 0;  // the one sample duration of a single-entry stts
};

struct Movie {
    uint32_t Timescale = 0;
    uint64_t Duration = 0;
    uint64_t Created = 0, Modified = 0;
};

// A 16.16 fixed-point number's whole part, as the matrix and sizes hold them.
int32_t fixed1616(uint32_t v) { return static_cast<int32_t>(v) / 65536; }

// §8.2.2, MovieHeaderBox: version 1 has 64-bit times and duration.
void readMvhd(Walker& w, const Box& b, Movie& m) {
    uint8_t version = 0;
    uint32_t flags = 0;
    if (!fullBox(w, b, version, flags)) return;
    const unsigned wide = version == 1 ? 8 : 4;
    uint64_t timescale = 0;
    if (!w.field(b, 4, wide, m.Created) || !w.field(b, 4 + wide, wide, m.Modified) ||
        !w.field(b, 4 + 2 * wide, 4, timescale) || !w.field(b, 8 + 2 * wide, wide, m.Duration))
        return;
    m.Timescale = static_cast<uint32_t>(timescale);
    // All ones means an unknown duration (§8.2.2.3).
    if (m.Duration == (version == 1 ? UINT64_MAX : UINT32_MAX)) m.Duration = 0;
}

// §8.3.2, TrackHeaderBox: the transformation matrix {a b u, c d v, x y w}
// and the visual size; a quarter turn swaps width and height for display.
void readTkhd(Walker& w, const Box& b, Track& t) {
    uint8_t version = 0;
    uint32_t flags = 0;
    if (!fullBox(w, b, version, flags)) return;
    const uint64_t matrix = 4 + (version == 1 ? 32 : 20) + 16;
    uint32_t a = 0, bb = 0, width = 0, height = 0;
    if (!w.u32(b, matrix, a) || !w.u32(b, matrix + 4, bb) || !w.u32(b, matrix + 36, width) ||
        !w.u32(b, matrix + 40, height))
        return;
    const bool quarterTurn = fixed1616(a) == 0 && (fixed1616(bb) == 1 || fixed1616(bb) == -1);
    t.Width = static_cast<uint32_t>(fixed1616(quarterTurn ? height : width));
    t.Height = static_cast<uint32_t>(fixed1616(quarterTurn ? width : height));
    t.HasSize = t.Width != 0 && t.Height != 0;
}

// §8.4.2.3: three letters of ISO 639-2/T, 5 bits each, offset by 0x60.
// QuickTime keeps Macintosh language numbers below 0x400 in the same
// field; those, and "und" (no language given), are left out.
std::string languageCode(uint16_t packed) {
    if (packed < 0x400) return {};
    std::string code;
    for (int shift = 10; shift >= 0; shift -= 5) {
        const unsigned letter = (packed >> shift) & 0x1F;
        if (letter == 0 || letter > 26) return {};
        code += static_cast<char>(0x60 + letter);
    }
    return code == "und" ? std::string() : code;
}

// §8.4.2, MediaHeaderBox.
void readMdhd(Walker& w, const Box& b, Track& t) {
    uint8_t version = 0;
    uint32_t flags = 0;
    if (!fullBox(w, b, version, flags)) return;
    const unsigned wide = version == 1 ? 8 : 4;
    uint64_t timescale = 0;
    if (!w.field(b, 4 + 2 * wide, 4, timescale) || !w.field(b, 8 + 2 * wide, wide, t.Duration)) return;
    t.Timescale = static_cast<uint32_t>(timescale);
    if (t.Duration == (version == 1 ? UINT64_MAX : UINT32_MAX)) t.Duration = 0;
    if (uint16_t packed = 0; w.u16(b, 8 + 3 * wide, packed)) t.Language = languageCode(packed & 0x7FFF);
}

// ISO/IEC 14496-1 §8.3.3: a descriptor's size is up to four bytes of seven bits.
bool descriptor(Walker& w, const Box& b, uint64_t& off, uint8_t& tag, uint64_t& size) {
    if (!w.u8(b, off++, tag)) return false;
    size = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t c = 0;
        if (!w.u8(b, off++, c)) return false;
        size = size << 7 | (c & 0x7F);
        if (!(c & 0x80)) return true;
    }
    return true;
}

// ISO/IEC 14496-14 §5.6, the ES descriptor box: its DecoderConfigDescriptor
// (ISO/IEC 14496-1 §7.2.6.6) names the audio object type and average bitrate.
void readEsds(Walker& w, const Box& b, Track& t) {
    uint64_t off = 4, size = 0;
    uint8_t tag = 0, flags = 0;
    if (!descriptor(w, b, off, tag, size) || tag != 0x03) return;
    // ES_ID, then flags that announce optional fields (§7.2.6.5).
    if (!w.u8(b, off + 2, flags)) return;
    off += 3;
    if (flags & 0x80) off += 2;
    if (flags & 0x40) {
        uint8_t urlLength = 0;
        if (!w.u8(b, off, urlLength)) return;
        off += 1 + urlLength;
    }
    if (flags & 0x20) off += 2;
    if (!descriptor(w, b, off, tag, size) || tag != 0x04) return;
    w.u8(b, off, t.ObjectType);
    w.u32(b, off + 9, t.AvgBitrate);
}

// §8.5.2, the first sample entry: a VisualSampleEntry's size (§12.1.3) or
// an AudioSampleEntry's channels and rate (§12.2.3; QuickTime's sound
// description version 2 moves them behind the version 0 fields).
void readStsd(Walker& w, const Box& b, Track& t) {
    Box entry;
    if (!Boxes(w, b, 8).next(entry)) return;
    t.Codec = entry.Type;
    if (t.Handler == handlerVideo) {
        uint16_t width = 0, height = 0;
        if (w.u16(entry, 24, width) && w.u16(entry, 26, height)) t.EntryWidth = width, t.EntryHeight = height;
    } else if (t.Handler == handlerSound) {
        uint16_t version = 0, channels = 0;
        uint32_t rate = 0;
        if (!w.u16(entry, 8, version) || !w.u16(entry, 16, channels) || !w.u32(entry, 24, rate)) return;
        uint64_t childrenAt = 28;
        if (version == 2) {
            uint64_t bits = 0;
            uint32_t channels32 = 0;
            if (!w.u64(entry, 32, bits) || !w.u32(entry, 40, channels32)) return;
            double r = 0;
            static_assert(sizeof r == sizeof bits);
            std::memcpy(&r, &bits, sizeof r);
            if (std::isfinite(r) && r > 0 && r < 1e7) t.SampleRate = r;
            t.Channels = channels32 > 0xFFFF ? 0 : static_cast<uint16_t>(channels32);
            childrenAt = 64;
        } else {
            t.Channels = channels;
            t.SampleRate = rate >> 16;
            if (version == 1) childrenAt = 44;
        }
        Box esds;
        if (child(w, entry, fourcc("esds"), esds, childrenAt)) readEsds(w, esds, t);
    }
}

// §8.6.1.2 and §8.7.3: the sample count from a table's header, and the one
// sample duration of a time-to-sample table with a single entry; the
// tables themselves are not read.
void readStbl(Walker& w, const Box& stbl, Track& t) {
    Box b;
    for (Boxes kids(w, stbl); kids.next(b);) {
        uint32_t v = 0;
        switch (b.Type) {
        case fourcc("stsd"): readStsd(w, b, t); break;
        case fourcc("stsz"):
        case fourcc("stz2"):
            if (w.u32(b, 8, v)) t.SampleCount = v, t.HasSampleCount = true;
            break;
        case fourcc("stts"): {
            uint32_t count = 0, samples = 0, delta = 0;
            if (w.u32(b, 4, count) && count == 1 && w.u32(b, 8, samples) && w.u32(b, 12, delta)) t.SingleDelta = delta;
            break;
        }
        default: break;
        }
    }
}

Track readTrak(Walker& w, const Box& trak) {
    Track t;
    Box b, mdia;
    if (child(w, trak, fourcc("tkhd"), b)) readTkhd(w, b, t);
    if (!child(w, trak, fourcc("mdia"), mdia)) return t;
    for (Boxes kids(w, mdia); kids.next(b);) {
        if (b.Type == fourcc("mdhd")) readMdhd(w, b, t);
        // §8.4.3, HandlerBox: pre_defined (QuickTime's component type), then the handler type.
        if (b.Type == fourcc("hdlr")) w.u32(b, 8, t.Handler);
    }
    Box minf, stbl;
    if (child(w, mdia, fourcc("minf"), minf) && child(w, minf, fourcc("stbl"), stbl)) readStbl(w, stbl, t);
    return t;
}

// A number with at most three decimals, trailing zeros dropped: "25", "29.97".
std::string rateText(double v) {
    std::string s = exifvalue::fixed(std::round(v * 1000) / 1000, 3);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

std::string kbps(double bitsPerSecond) {
    return decimal(static_cast<uint64_t>(std::llround(bitsPerSecond / 1000))) + " kbps";
}

double seconds(uint64_t duration, uint32_t timescale) {
    return timescale == 0 ? -1 : static_cast<double>(duration) / timescale;
}

// Days since 1970-01-01 to a civil date (the proleptic Gregorian calendar).
void civil(int64_t days, int64_t& y, unsigned& m, unsigned& d) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
}

std::string twoDigits(unsigned v) { return std::string{char('0' + v / 10 % 10), char('0' + v % 10)}; }

}  // namespace

std::string date1904(uint64_t seconds) {
    // Past the year 9999 no writer meant the value.
    constexpr uint64_t unixFrom1904 = 2082844800;
    constexpr uint64_t latest = 253402300799ull + unixFrom1904;
    if (seconds == 0 || seconds > latest) return {};
    const auto unix = static_cast<int64_t>(seconds) - static_cast<int64_t>(unixFrom1904);
    const int64_t days = (unix >= 0 ? unix : unix - 86399) / 86400;
    const auto rest = static_cast<unsigned>(unix - days * 86400);
    int64_t y = 0;
    unsigned m = 0, d = 0;
    civil(days, y, m, d);
    return decimal(static_cast<uint64_t>(y)) + ":" + twoDigits(m) + ":" + twoDigits(d) + " " + twoDigits(rest / 3600) +
           ":" + twoDigits(rest / 60 % 60) + ":" + twoDigits(rest % 60);
}

MovieFacts readMovie(Walker& w, const Box& moov, uint64_t mediaBytes, Info& readable) {
    MovieFacts facts;
    Movie movie;
    Track video, audio;
    unsigned tracks = 0;
    uint64_t longest = 0;
    uint32_t longestScale = 0;
    Box b;
    for (Boxes kids(w, moov); kids.next(b);) {
        if (b.Type == fourcc("mvhd")) readMvhd(w, b, movie);
        if (b.Type != fourcc("trak") || ++tracks > maxTracks) continue;
        const Track t = readTrak(w, b);
        if (t.Timescale != 0 && seconds(t.Duration, t.Timescale) > seconds(longest, longestScale))
            longest = t.Duration, longestScale = t.Timescale;
        if (t.Handler == handlerVideo && !facts.HasVideo) facts.HasVideo = true, video = t;
        if (t.Handler == handlerSound && !facts.HasAudio) facts.HasAudio = true, audio = t;
    }
    // A movie header without a duration (a fragmented file's) leaves the longest track's.
    double length = seconds(movie.Duration, movie.Timescale);
    if (!(length > 0)) length = seconds(longest, longestScale);
    if (std::string text = durationText(length); !text.empty() && length > 0) readable["Duration"] = std::move(text);
    if (std::string d = date1904(movie.Created); !d.empty()) readable["Create Date"] = std::move(d);
    if (std::string d = date1904(movie.Modified); !d.empty()) readable["Modify Date"] = std::move(d);

    if (facts.HasVideo) {
        // A track without a header (or with a zero size) still has its sample entry's size.
        const bool sized = video.HasSize;
        const uint32_t width = sized ? video.Width : video.EntryWidth,
                       height = sized ? video.Height : video.EntryHeight;
        if (width != 0 && height != 0) {
            readable["Image Width"] = decimal(width);
            readable["Image Height"] = decimal(height);
        }
        if (video.Codec != 0) readable["Video Codec"] = codecName(video.Codec);
        double rate = 0;
        if (video.SingleDelta != 0 && video.Timescale != 0)
            rate = static_cast<double>(video.Timescale) / video.SingleDelta;
        else if (video.HasSampleCount && video.Duration != 0 && video.Timescale != 0)
            rate = static_cast<double>(video.SampleCount) * video.Timescale / static_cast<double>(video.Duration);
        if (rate > 0 && rate < 1e6) readable["Frame Rate"] = rateText(rate);
        if (length > 0 && mediaBytes != 0) readable["Avg Bitrate"] = kbps(static_cast<double>(mediaBytes) * 8 / length);
    }
    if (facts.HasAudio) {
        if (audio.Codec != 0) {
            const char* named = audio.Codec == fourcc("mp4a") ? audioObjectName(audio.ObjectType) : nullptr;
            readable["Audio Codec"] = named ? named : codecName(audio.Codec);
        }
        if (audio.Channels != 0) readable["Channels"] = decimal(audio.Channels);
        // Rates above 65,535 Hz do not fit the entry's 16.16 field; the media's timescale is the rate then.
        const double rate = audio.SampleRate >= 1 ? audio.SampleRate : audio.Timescale;
        if (rate >= 1) readable["Sample Rate"] = rateText(rate);
        // A file of sound alone: its media data over its duration, as for an
        // MP3. Beside a video: the rate the audio's decoder configuration declares.
        if (!facts.HasVideo && length > 0 && mediaBytes != 0)
            readable["Audio Bitrate"] = kbps(static_cast<double>(mediaBytes) * 8 / length);
        else if (audio.AvgBitrate != 0)
            readable["Audio Bitrate"] = kbps(audio.AvgBitrate);
    }
    // The language of what is heard, else of what is seen.
    const std::string& language = facts.HasAudio && !audio.Language.empty() ? audio.Language : video.Language;
    if (!language.empty()) readable["Media Language Code"] = language;
    return facts;
}

}  // namespace bmff
