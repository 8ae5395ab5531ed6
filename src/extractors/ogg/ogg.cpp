// The identification and comment headers of an Ogg stream and its play time
// from the last page's granule position. Vorbis: Vorbis I
// §4.2 (identification, comment and setup headers, each behind a type byte
// and "vorbis"); Opus: RFC 7845 §5 (OpusHead, OpusTags, 48 kHz granules less
// the pre-skip); FLAC in Ogg: the FLAC-to-Ogg mapping (0x7F "FLAC", a version,
// the header count, "fLaC" and STREAMINFO, then metadata blocks as packets);
// Speex and Theora by their own headers.
#include "extractors/ogg/ogg.h"

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "extractors/duration.h"
#include "extractors/flac/flac.h"
#include "extractors/framerate.h"
#include "extractors/ogg/oggpages.h"
#include "extractors/source/bytesource.h"
#include "extractors/vorbis/vorbiscomment.h"

namespace {

// The comment packet may carry a cover as base64, a third larger than the picture.
constexpr uint64_t maxHeaderBytes = maxPictureBytes / 3 * 4 + (1u << 20);

enum class Codec { None, Vorbis, Opus, Flac, Speex, Theora };

bool startsWith(const std::string& packet, std::string_view magic) {
    return packet.size() >= magic.size() && std::memcmp(packet.data(), magic.data(), magic.size()) == 0;
}

const std::string_view vorbisId("\x01vorbis", 7), vorbisComment("\x03vorbis", 7);
const std::string_view opusId("OpusHead", 8), opusComment("OpusTags", 8);
const std::string_view flacId(
    "\x7F"
    "FLAC",
    5);
const std::string_view speexId("Speex   ", 8);
const std::string_view theoraId("\x80theora", 7), theoraComment("\x81theora", 7);

Codec codecOf(const std::string& first) {
    if (startsWith(first, vorbisId)) return Codec::Vorbis;
    if (startsWith(first, opusId)) return Codec::Opus;
    if (startsWith(first, flacId)) return Codec::Flac;
    if (startsWith(first, speexId)) return Codec::Speex;
    if (startsWith(first, theoraId)) return Codec::Theora;
    return Codec::None;
}

ByteView viewOf(const std::string& s, size_t from = 0) {
    if (from > s.size()) from = s.size();
    return {reinterpret_cast<const uint8_t*>(s.data()) + from, s.size() - from};
}

std::string kbps(double bitsPerSecond) {
    return std::to_string(static_cast<uint64_t>(std::llround(bitsPerSecond / 1000))) + " kbps";
}

// What the identification header says the granule positions count.
struct Stream {
    Codec Kind = Codec::None;
    uint32_t Rate = 0;     // granules per second
    uint64_t PreSkip = 0;  // granules before the first sample (Opus)
    uint32_t Nominal = 0;  // bits per second, 0 when not given
};

// The comment packet: where its Vorbis comment block starts (FLAC's is a
// metadata block of type 4 behind its four-byte header).
bool commentBlock(const Stream& s, const std::string& packet, ByteView& block) {
    switch (s.Kind) {
    case Codec::Vorbis:
        if (!startsWith(packet, vorbisComment)) return false;
        block = viewOf(packet, vorbisComment.size());
        return true;
    case Codec::Opus:
        if (!startsWith(packet, opusComment)) return false;
        block = viewOf(packet, opusComment.size());
        return true;
    case Codec::Flac:
        if (packet.empty() || (packet[0] & 0x7F) != 4) return false;
        block = viewOf(packet, 4);
        return true;
    case Codec::Theora:
        if (!startsWith(packet, theoraComment)) return false;
        block = viewOf(packet, theoraComment.size());
        return true;
    case Codec::Speex: block = viewOf(packet); return true;
    default: return false;
    }
}

Stream identify(const std::string& id, Info& readable) {
    Stream s;
    s.Kind = codecOf(id);
    const ByteView v = viewOf(id);
    switch (s.Kind) {
    case Codec::Vorbis: {
        // §4.2.2: version, channels, rate, maximum, nominal and minimum bitrates.
        uint8_t channels;
        uint32_t nominal;
        if (!v.u8(11, channels) || !v.u32(12, false, s.Rate) || !v.u32(20, false, nominal)) break;
        readable["Format"] = "Ogg Vorbis audio";
        readable["Audio Codec"] = "Vorbis";
        readable["Channels"] = std::to_string(channels);
        readable["Sample Rate"] = std::to_string(s.Rate);
        if (nominal > 0 && nominal < 0x80000000u) s.Nominal = nominal;
        break;
    }
    case Codec::Opus: {
        // RFC 7845 §5.1: version, channels, pre-skip, input sample rate.
        uint8_t channels;
        uint16_t preSkip;
        uint32_t inputRate;
        if (!v.u8(9, channels) || !v.u16(10, false, preSkip) || !v.u32(12, false, inputRate)) break;
        readable["Format"] = "Opus audio";
        readable["Audio Codec"] = "Opus";
        readable["Channels"] = std::to_string(channels);
        // The rate the source had; Opus itself always decodes at 48 kHz.
        readable["Sample Rate"] = std::to_string(inputRate ? inputRate : 48000);
        s.Rate = 48000;
        s.PreSkip = preSkip;
        break;
    }
    case Codec::Flac: {
        // Mapping version (2 bytes), header count (2), "fLaC", STREAMINFO's
        // block header (4) and body.
        constexpr size_t streamInfoAt = 5 + 2 + 2 + 4 + 4;
        FlacStreamInfo info;
        if (!parseStreamInfo(viewOf(id, streamInfoAt), info)) break;
        readable["Format"] = "Ogg FLAC audio";
        readable["Audio Codec"] = "FLAC";
        writeStreamInfo(info, readable);
        s.Rate = info.SampleRate;
        break;
    }
    case Codec::Speex: {
        // speex_header: version string (20), version id, header size, rate,
        // mode, mode version, channels, bitrate.
        uint32_t channels, bitrate;
        if (!v.u32(36, false, s.Rate) || !v.u32(48, false, channels) || !v.u32(52, false, bitrate)) break;
        readable["Format"] = "Speex audio";
        readable["Audio Codec"] = "Speex";
        readable["Channels"] = std::to_string(channels);
        readable["Sample Rate"] = std::to_string(s.Rate);
        if (bitrate > 0 && bitrate < 0x80000000u) s.Nominal = bitrate;
        break;
    }
    case Codec::Theora: {
        // Theora I §6.2: picture width and height (24 bits each) and
        // the frame rate as a fraction.
        if (!v.has(0, 30)) break;
        const uint8_t* p = v.at(0);
        const uint32_t width = uint32_t{p[14]} << 16 | uint32_t{p[15]} << 8 | p[16];
        const uint32_t height = uint32_t{p[17]} << 16 | uint32_t{p[18]} << 8 | p[19];
        const uint32_t num = u32be(p + 22), den = u32be(p + 26);
        readable["Format"] = "Ogg Theora video";
        readable["Video Codec"] = "Theora";
        readable["Image Width"] = std::to_string(width);
        readable["Image Height"] = std::to_string(height);
        if (num && den) readable["Frame Rate"] = frameRateText(static_cast<double>(num) / den);
        break;
    }
    default: break;
    }
    if (!readable.count("Format")) s.Kind = Codec::None;
    return s;
}

}  // namespace

// Any Ogg page: a stream of a codec without a reader here is still named "Ogg".
bool recognisesOgg(Reader&, ByteView head) {
    return head.has(0, 5) && std::memcmp(head.at(0), "OggS", 4) == 0 && head.at(0)[4] == 0;
}

void parseOgg(Reader& r, Info& readable) {
    ByteSource src(r, r.size());
    const OggPackets headers = firstOggPackets(src, 2, maxHeaderBytes);
    const Stream s = headers.Packets.empty() ? Stream{} : identify(headers.Packets[0], readable);
    if (s.Kind == Codec::None) {
        readable["Format"] = "Ogg";
        return;
    }
    ByteView block;
    if (headers.Packets.size() > 1 && commentBlock(s, headers.Packets[1], block)) parseVorbisComments(block, readable);

    uint64_t granule;
    double seconds = 0;
    if (s.Rate > 0 && s.Kind != Codec::Theora && lastOggGranule(src, headers.Serial, granule) && granule >= s.PreSkip) {
        seconds = static_cast<double>(granule - s.PreSkip) / s.Rate;
        if (std::string text = durationText(seconds); !text.empty()) readable["Duration"] = std::move(text);
    }
    if (s.Nominal > 0)
        readable["Audio Bitrate"] = kbps(s.Nominal);
    else if (seconds > 0 && s.Kind != Codec::Theora)
        readable["Audio Bitrate"] = kbps(static_cast<double>(src.fileSize()) * 8 / seconds);
}

bool oggPicture(Reader& r, EmbeddedPicture& out) {
    ByteSource src(r, r.size());
    const OggPackets headers = firstOggPackets(src, 2, maxHeaderBytes);
    if (headers.Packets.size() < 2) return false;
    Info scratch;
    const Stream s = identify(headers.Packets[0], scratch);
    ByteView block;
    return commentBlock(s, headers.Packets[1], block) && vorbisCommentPicture(block, out);
}
