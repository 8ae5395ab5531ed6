/*
 * Builds small FLAC, Ogg, AIFF and ADTS files and their parts in memory for tests. Parts are made
 * from the inside out: a comment block goes into vorbisCommentPacket or opusTags, the packets go
 * into oggStream, and that cuts them into pages written by oggPage. FLAC and AIFF fields are
 * big-endian while Ogg, Vorbis and Opus fields are little-endian, so the choice of put helper
 * matters in each builder.
 */
#include "support/audio_fixtures.h"

#include <cmath>

namespace fixtures {

namespace {

// The top byte of v is dropped, so values must stay below 2^24.
void putU24be(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v >> 16));
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

void putU64le(Bytes& b, uint64_t v) {
    for (int i = 0; i < 8; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// Ogg's CRC starts at 0, takes the highest bit first and isn't inverted at the end, so the common
// zlib CRC-32 can't stand in for it.
uint32_t oggCrc(const Bytes& page) {
    uint32_t crc = 0;
    for (uint8_t byte : page) {
        crc ^= uint32_t{byte} << 24;
        for (int k = 0; k < 8; ++k) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

}  // namespace

// Ends without a framing bit, as FLAC and Opus want it; vorbisCommentPacket adds the one Vorbis
// needs.
Bytes vorbisComments(const std::string& vendor, const std::vector<std::string>& fields) {
    Bytes b;
    putU32le(b, uint32_t(vendor.size()));
    append(b, vendor);
    putU32le(b, uint32_t(fields.size()));
    for (const std::string& f : fields) {
        putU32le(b, uint32_t(f.size()));
        append(b, f);
    }
    return b;
}

Bytes flacPictureBody(const std::string& mime, const Bytes& data) {
    Bytes b;
    putU32be(b, 3);
    putU32be(b, uint32_t(mime.size()));
    append(b, mime);
    putU32be(b, 0);  // description
    // Width, height, depth and colour count, all left at 0.
    for (int i = 0; i < 4; ++i) putU32be(b, 0);
    putU32be(b, uint32_t(data.size()));
    append(b, data);
    return b;
}

// Takes three bytes as 24 bits and writes them as four 6-bit digits. Missing bytes count as 0 and
// their digits become '=': the single byte 0x41 gives "QQ==".
std::string base64(const Bytes& b) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < b.size(); i += 3) {
        const uint32_t v =
            uint32_t{b[i]} << 16 | (i + 1 < b.size() ? uint32_t{b[i + 1]} << 8 : 0) | (i + 2 < b.size() ? b[i + 2] : 0);
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += i + 1 < b.size() ? alphabet[v >> 6 & 63] : '=';
        out += i + 2 < b.size() ? alphabet[v & 63] : '=';
    }
    return out;
}

// Packs 20 bits of rate, 3 of channels - 1, 5 of bits - 1 and 36 of samples across byte borders.
// 44100 Hz, 2 channels, 16 bits and few samples give 0A C4 42 F0 and then the low 32 bits of the
// count. Channels and bits must be at least 1, because of the subtraction.
Bytes streamInfo(uint32_t rate, unsigned channels, unsigned bits, uint64_t samples) {
    Bytes b;
    putU16be(b, 4096);
    putU16be(b, 4096);
    putU24be(b, 0);
    putU24be(b, 0);
    b.push_back(uint8_t(rate >> 12));
    b.push_back(uint8_t(rate >> 4));
    b.push_back(uint8_t((rate & 0x0F) << 4 | (channels - 1) << 1 | (bits - 1) >> 4));
    b.push_back(uint8_t(((bits - 1) & 0x0F) << 4 | (samples >> 32 & 0x0F)));
    putU32be(b, uint32_t(samples));
    b.insert(b.end(), 16, 0);  // MD5
    return b;
}

Bytes flacBlock(uint8_t type, const Bytes& body, bool last) {
    Bytes b{uint8_t(type | (last ? 0x80 : 0))};
    putU24be(b, uint32_t(body.size()));
    append(b, body);
    return b;
}

// The last flag follows from the position, so callers don't set it; with no blocks none is
// written.
Bytes flacFile(const std::vector<std::pair<uint8_t, Bytes>>& blocks, size_t audioBytes) {
    Bytes b = bytesOf("fLaC");
    for (size_t i = 0; i < blocks.size(); ++i)
        append(b, flacBlock(blocks[i].first, blocks[i].second, i + 1 == blocks.size()));
    // Audio frames begin with the frame sync 0xFFF8.
    for (size_t i = 0; i < audioBytes; ++i) b.push_back(i == 0 ? 0xFF : i == 1 ? 0xF8 : 0);
    return b;
}

Bytes oggPage(const OggPageSpec& p) {
    Bytes b = bytesOf("OggS");
    b.push_back(0);
    b.push_back(p.HeaderType);
    putU64le(b, p.Granule);
    putU32le(b, p.Serial);
    putU32le(b, p.Sequence);
    // The CRC is computed with its own field at zero and written in afterwards.
    putU32le(b, 0);
    b.push_back(uint8_t(p.Lacing.size()));
    append(b, p.Lacing);
    append(b, p.Body);
    const uint32_t crc = oggCrc(b);
    // Offset 22 is the 4-byte mark, version, type, 8-byte granule, serial and sequence: 4 + 1 + 1
    // + 8 + 4 + 4.
    for (int i = 0; i < 4; ++i) b[22 + i] = uint8_t(crc >> (8 * i));
    return b;
}

// Flattens the packets into one list of lacing values and one run of data, then slices both in
// step. segmentsPerPage must be 1 to 255: at 0 the loop would not advance, and a page stores its
// count in one byte.
Bytes oggStream(const std::vector<Bytes>& packets, size_t segmentsPerPage, uint64_t lastGranule, uint32_t serial) {
    // Every packet as lacing values: 255s then the remainder (0 for a multiple of 255).
    std::vector<std::pair<uint8_t, bool>> lacing;  // value, ends a packet
    Bytes data;
    for (const Bytes& p : packets) {
        size_t left = p.size();
        while (left >= 255) {
            lacing.push_back({255, false});
            left -= 255;
        }
        // Written even when nothing is left, as a value below 255 is what ends a packet: 600 bytes
        // give 255, 255, 90 and 255 bytes give 255, 0.
        lacing.push_back({uint8_t(left), true});
        append(data, p);
    }
    Bytes out;
    size_t at = 0, dataAt = 0;
    uint32_t sequence = 0;
    bool continued = false;
    while (at < lacing.size()) {
        OggPageSpec page;
        page.Serial = serial;
        page.Sequence = sequence;
        page.HeaderType = uint8_t((sequence == 0 ? 0x02 : 0) | (continued ? 0x01 : 0));
        const size_t end = std::min(lacing.size(), at + segmentsPerPage);
        bool endsPacket = false;
        for (size_t i = at; i < end; ++i) {
            page.Lacing.push_back(lacing[i].first);
            // Ends up as the flag of the page's last segment, which tells whether the next page
            // starts inside a packet.
            endsPacket = lacing[i].second;
        }
        size_t length = 0;
        for (uint8_t v : page.Lacing) length += v;
        // The lacing values add up to the size of data, so the slices meet its end exactly on the
        // last page.
        page.Body.assign(data.begin() + long(dataAt), data.begin() + long(dataAt + length));
        dataAt += length;
        continued = !endsPacket;
        page.Granule = end == lacing.size() ? lastGranule : endsPacket ? 0 : ~uint64_t{0};
        if (end == lacing.size()) page.HeaderType |= 0x04;
        append(out, oggPage(page));
        at = end;
        ++sequence;
    }
    return out;
}

Bytes vorbisIdHeader(unsigned channels, uint32_t rate, uint32_t nominal) {
    // The hex escape stops at 'v', which is no hex digit; a name starting with a to f would be
    // drawn into it.
    Bytes b = bytesOf("\x01vorbis");
    putU32le(b, 0);
    b.push_back(uint8_t(channels));
    putU32le(b, rate);
    putU32le(b, 0);
    putU32le(b, nominal);
    putU32le(b, 0);
    b.push_back(0xB8);  // block sizes
    b.push_back(1);     // framing
    return b;
}

Bytes vorbisCommentPacket(const Bytes& comments) {
    Bytes b = bytesOf("\x03vorbis");
    append(b, comments);
    b.push_back(1);
    return b;
}

Bytes opusHead(unsigned channels, uint16_t preSkip, uint32_t inputRate) {
    Bytes b = bytesOf("OpusHead");
    b.push_back(1);
    b.push_back(uint8_t(channels));
    putU16le(b, preSkip);
    putU32le(b, inputRate);
    putU16le(b, 0);
    b.push_back(0);
    return b;
}

Bytes opusTags(const Bytes& comments) {
    Bytes b = bytesOf("OpusTags");
    append(b, comments);
    return b;
}

// Writes no sign, so v must not be negative. 44100 is 0.67 * 2^16: the exponent is 15 + 16383 =
// 0x400E and the bytes are 40 0E AC 44, then zeros.
Bytes extended80Of(double v) {
    Bytes b(10, 0);
    // Zero has no leading one bit, and the formula below would give it a nonzero exponent.
    if (v == 0) return b;
    int exp;
    const double m = std::frexp(v, &exp);  // v = m * 2^exp, 0.5 <= m < 1
    // As m is at least 0.5 and below 1, the product fits 64 bits and has its top bit set, which
    // this format stores explicitly.
    const auto mantissa = static_cast<uint64_t>(std::ldexp(m, 64));
    const int e = exp - 1 + 16383;
    b[0] = uint8_t(e >> 8 & 0x7F);
    b[1] = uint8_t(e);
    for (int i = 0; i < 8; ++i) b[2 + i] = uint8_t(mantissa >> (56 - 8 * i));
    return b;
}

Bytes commBody(uint16_t channels, uint32_t frames, uint16_t bits, double rate, const std::string& compression,
               const std::string& name) {
    Bytes b;
    putU16be(b, channels);
    putU32be(b, frames);
    putU16be(b, bits);
    append(b, extended80Of(rate));
    // Without a compression type the body is the plain 18 bytes of AIFF; with one it takes the
    // longer AIFC form.
    if (!compression.empty()) {
        append(b, compression);
        b.push_back(uint8_t(name.size()));
        append(b, name);
        // The length byte counts towards evenness: a name of four makes five bytes and needs the
        // pad.
        if (name.size() % 2 == 0) b.push_back(0);
    }
    return b;
}

Bytes iffChunk(const std::string& id, const Bytes& body) {
    Bytes b = bytesOf(id);
    putU32be(b, uint32_t(body.size()));
    append(b, body);
    // The pad byte isn't in the size field: a body of 5 says 5 and takes 14 bytes in all.
    if (body.size() & 1) b.push_back(0);
    return b;
}

Bytes aiffFile(const std::string& form, const std::vector<Bytes>& chunks) {
    Bytes content = bytesOf(form);
    for (const Bytes& c : chunks) append(content, c);
    Bytes b = bytesOf("FORM");
    putU32be(b, uint32_t(content.size()));
    append(b, content);
    return b;
}

// frameLength includes the 7 header bytes and has 13 bits, split 2, 8 and 3 over three bytes, so
// it must lie between 7 and 8191. For 300 the last two parts are 0x25 and 4.
Bytes adtsFrame(unsigned profile, unsigned rateIndex, unsigned channels, uint32_t frameLength) {
    Bytes b = {0xFF, 0xF1};  // MPEG-4, layer 0, no CRC
    b.push_back(uint8_t(profile << 6 | rateIndex << 2 | channels >> 2));
    b.push_back(uint8_t((channels & 3) << 6 | (frameLength >> 11 & 3)));
    b.push_back(uint8_t(frameLength >> 3));
    b.push_back(uint8_t((frameLength & 7) << 5 | 0x1F));
    b.push_back(0xFC);  // buffer fullness, one raw data block
    b.resize(frameLength, 0);
    return b;
}

}  // namespace fixtures
