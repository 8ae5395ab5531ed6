/*
 * Reads metadata and the largest JPEG preview from TIFF-shaped files and from RAF. The header
 * gives byte order, variant and first directory; one walk of the directories then fills the
 * readable fields, the raw fields and a set of findings. Image size, format name, IPTC, XMP and
 * preview candidates are all worked out from those findings, so the walk has to come first. RAF
 * has no such walk here: its JPEG preview is parsed as a file of its own through a window on the
 * reader.
 */
#include "extractors/tiff/tiff.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "extractors/exif/tiffdata.h"
#include "extractors/exif/tiffwalk.h"
#include "extractors/extractors.h"
#include "extractors/iptc/iptc.h"
#include "extractors/jpeg/jpegsegments.h"
#include "extractors/source/bytesource.h"
#include "extractors/xmp/xmp.h"

namespace {

// TIFF 6.0 §2 header magic, BigTIFF's (with its offset size 8 and 0), and the
// makers' own: Panasonic RW2 0x55, Olympus ORF "RO" and "RS".
constexpr uint16_t magicTiff = 42;
constexpr uint16_t magicBigTiff = 43;
constexpr uint16_t magicRw2 = 0x55;
// One number serves both byte orders: "RO" read little-endian and "OR" read big-endian are both
// 0x4F52.
constexpr uint16_t magicOrf = 0x4F52;
constexpr uint16_t magicOrfS = 0x5352;
// Byte-order mark, magic and a 32-bit offset make 8 bytes; BigTIFF adds its offset size and a
// zero, and has a 64-bit offset, which makes 16.
constexpr uint64_t classicHeader = 8;
constexpr uint64_t bigHeader = 16;

// Fujifilm RAF: "FUJIFILMCCD-RAW ", then at 84 the JPEG preview's offset and
// length (big-endian); the preview is a JPEG with the camera's EXIF.
constexpr std::string_view rafMagic = "FUJIFILMCCD-RAW ";
constexpr uint64_t rafJpegAt = 84;

// TIFF 6.0 §8 and Adobe's DNG document: image data that is raw sensor data.
constexpr uint16_t photometricYCbCr = 6;
constexpr uint16_t photometricCfa = 32803;
constexpr uint16_t photometricLinearRaw = 34892;
constexpr uint16_t compressionOldJpeg = 6;
constexpr uint16_t compressionJpeg = 7;
// Makers' own compressions of raw data: Sony ARW, Nikon NEF, Pentax PEF.
constexpr uint16_t compressionSonyArw = 32767;
constexpr uint16_t compressionPacked = 32769;
constexpr uint16_t compressionNikon = 34713;
constexpr uint16_t compressionPentax = 65535;

// XMP and IPTC blocks of one file are read up to these sizes.
constexpr uint64_t maxXmpBytes = 4 << 20;
constexpr uint64_t maxIptcBytes = 1 << 20;

// T.81 Table B.1: baseline, extended and progressive Huffman frames decode; lossless (SOF3, raw data) does not.
constexpr uint8_t markerSOF0 = 0xC0;
constexpr uint8_t markerSOF2 = 0xC2;
constexpr uint8_t markerSOF3 = 0xC3;

enum class Kind { Tiff, BigTiff, Rw2, Orf, Raf };

struct Header {
    Kind Form = Kind::Tiff;
    TiffLayout Layout;
    uint64_t FirstIfd = 0;
};

// Fills h from the first bytes of a file. It may leave h half filled when it returns false, so h
// counts only after true.
bool header(ByteView head, Header& h) {
    // This check covers the reads at 0, 2 and 4 below, whose results are not tested.
    if (head.Size < classicHeader) return false;
    const bool ii = head.Data[0] == 'I' && head.Data[1] == 'I';
    const bool mm = head.Data[0] == 'M' && head.Data[1] == 'M';
    if (!ii && !mm) return false;
    h.Layout.BigEndian = mm;
    h.Layout.WholeFile = true;
    uint16_t magic = 0;
    head.u16(2, mm, magic);
    if (magic == magicBigTiff) {
        uint16_t offsetSize = 0, zero = 1;
        uint32_t a = 0, b = 0;
        // A BigTIFF head needs all 16 bytes; one of 8 to 15 bytes fails here and is refused.
        if (!head.u16(4, mm, offsetSize) || !head.u16(6, mm, zero) || offsetSize != 8 || zero != 0 ||
            !head.u32(8, mm, a) || !head.u32(12, mm, b))
            return false;
        h.Form = Kind::BigTiff;
        h.Layout.Big = true;
        // The 64-bit offset comes from two 32-bit halves, the high one first in big-endian files.
        // A little-endian offset of 16 reads as a = 16 and b = 0, which gives 16.
        h.FirstIfd = mm ? uint64_t{a} << 32 | b : uint64_t{b} << 32 | a;
        return true;
    }
    uint32_t first = 0;
    head.u32(4, mm, first);
    h.FirstIfd = first;
    if (magic == magicTiff)
        h.Form = Kind::Tiff;
    else if (magic == magicRw2 && ii)
        h.Form = Kind::Rw2;
    else if ((magic == magicOrf && (ii || mm)) || (magic == magicOrfS && ii))
        h.Form = Kind::Orf;
    else
        return false;
    return true;
}

// A view of part of a file as a file of its own (RAF's JPEG preview).
class WindowReader final : public Reader {
public:
    // Keeps a reference, so r must outlive the window. The range is not checked here against the
    // size of r.
    WindowReader(Reader& r, uint64_t offset, uint64_t length) : r_(r), offset_(offset), length_(length) {}
    uint64_t size() const override { return length_; }
    size_t readAt(uint64_t off, uint8_t* out, size_t len) override {
        if (off >= length_) return 0;
        // The cut keeps a parser from running past the preview into the file around it: in a
        // window of 100 bytes, a read of 50 at 80 asks for 20.
        const size_t n = static_cast<size_t>(std::min<uint64_t>(len, length_ - off));
        return r_.readAt(offset_ + off, out, n);
    }

private:
    Reader& r_;
    uint64_t offset_, length_;
};

bool rafPreview(Reader& r, uint64_t& offset, uint64_t& length) {
    uint8_t b[8];
    if (r.readAt(rafJpegAt, b, sizeof b) != sizeof b) return false;
    offset = u32be(b);
    length = u32be(b + 4);
    // The offset is compared first because r.size() - offset would wrap round for an offset past
    // the end. In a file of 1000 bytes, offset 900 with length 200 is refused, as only 100 bytes
    // follow.
    return offset <= r.size() && length <= r.size() - offset && length > 0;
}

bool isRaf(Reader& r, ByteView head) {
    // The magic is 16 bytes long, just what the bigHeader buffers of parseTiff and tiffPicture
    // hold. The size is tested before memcmp so that a short head is not read past its end.
    return head.Size >= rafMagic.size() && std::memcmp(head.Data, rafMagic.data(), rafMagic.size()) == 0 &&
           r.size() > rafJpegAt + 8;
}

// What one walk of a file gives.
struct Walked {
    Info Raw;  // the exact reading's forms, for Make and the orientation number
    // Image descriptions and the places of the JPEG, IPTC and XMP blocks; the steps after the walk
    // work from these.
    TiffFindings Findings;
};

// Each walk starts with a fresh budget. It fills readable directly, and w for imageFields,
// embeddedBlocks, formatName and previewCandidates, which must therefore run after it.
void walkFile(ByteSource& src, const Header& h, Info& readable, Walked& w) {
    TiffFileData data(src, 0);
    ExifBudget budget;
    walkTiff(data, h.Layout, h.FirstIfd, TiffStart::Ifd0, w.Raw, readable, budget, &w.Findings);
}

// One sign is enough, the photometric value or a maker's compression. It decides the format name
// and also keeps raw strips out of the preview candidates.
bool isRawImage(const TiffImage& im) {
    return im.Photometric == photometricCfa || im.Photometric == photometricLinearRaw ||
           im.Compression == compressionSonyArw || im.Compression == compressionPacked ||
           im.Compression == compressionNikon || im.Compression == compressionPentax;
}

// compare cuts its range at the end of s, so a string shorter than the prefix is simply unequal.
bool startsWith(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Goes from the surest mark to the weakest. DNG is tested before the maker's name, since a DNG may
// hold raw data beside a Make of NIKON and would otherwise be called NEF.
std::string formatName(Reader& r, const Header& h, const Walked& w) {
    switch (h.Form) {
    case Kind::Rw2: return "Panasonic RW2 raw";
    case Kind::Orf: return "Olympus ORF raw";
    case Kind::Raf: return "Fujifilm RAF raw";
    default: break;
    }
    if (w.Findings.Dng) return "Adobe DNG raw";
    uint8_t mark[2];
    // Only the classic form is tested: in BigTIFF the bytes from 8 on belong to the first
    // directory's offset.
    if (h.Form == Kind::Tiff && r.readAt(8, mark, 2) == 2 && mark[0] == 'C' && mark[1] == 'R') return "Canon CR2 raw";
    const bool raw = std::any_of(w.Findings.Images.begin(), w.Findings.Images.end(), isRawImage);
    const auto make = w.Raw.find("Camera Make");
    // The Make alone proves nothing, as a camera's ordinary TIFF carries it too; without raw image
    // data the file stays a TIFF image.
    if (raw && make != w.Raw.end()) {
        std::string m = make->second;
        // Upper-casing makes "Nikon" and "NIKON CORPORATION" match the same prefix. The unsigned
        // char parameter keeps bytes above 0x7F from reaching toupper as negative values.
        std::transform(m.begin(), m.end(), m.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (startsWith(m, "NIKON")) return "Nikon NEF raw";
        if (startsWith(m, "SONY")) return "Sony ARW raw";
        if (startsWith(m, "PENTAX") || startsWith(m, "RICOH")) return "Pentax PEF raw";
    }
    return h.Form == Kind::BigTiff ? "BigTIFF image" : "TIFF image";
}

// TIFF 6.0 §8 Compression, by the names exiftool gives the common ones.
std::string compressionName(uint16_t c) {
    switch (c) {
    case 1: return "Uncompressed";
    case 2: return "CCITT 1D";
    case 3: return "T4/Group 3 Fax";
    case 4: return "T6/Group 4 Fax";
    case 5: return "LZW";
    case compressionOldJpeg: return "JPEG (old-style)";
    case compressionJpeg: return "JPEG";
    case 8: return "Adobe Deflate";
    case 32773: return "PackBits";
    case 32946: return "Deflate";
    case 34712: return "JPEG 2000";
    case compressionNikon: return "Nikon NEF Compressed";
    case compressionSonyArw: return "Sony ARW Compressed";
    case compressionPacked: return "Packed RAW";
    case compressionPentax: return "Pentax PEF Compressed";
    // A number without a name here is shown as it stands.
    default: return std::to_string(c);
    }
}

void imageFields(const TiffFindings& f, Info& readable) {
    // A file may list thumbnails beside its main image: of 160 x 120 and 6000 x 4000 the second is
    // reported. Images without a width or height are passed over, and of equal areas the first
    // stays.
    const TiffImage* largest = nullptr;
    for (const TiffImage& im : f.Images)
        if (im.Width > 0 && im.Height > 0 &&
            (largest == nullptr || im.Width * im.Height > largest->Width * largest->Height))
            largest = &im;
    if (largest == nullptr) return;
    readable["Image Width"] = std::to_string(largest->Width);
    readable["Image Height"] = std::to_string(largest->Height);
    // Zero stands for a value that is not known, and its field is left out.
    if (largest->BitsPerSample != 0) readable["Bit Depth"] = std::to_string(largest->BitsPerSample);
    if (largest->Compression != 0) readable["Compression"] = compressionName(largest->Compression);
}

// IPTC (tag 33723) then XMP (tag 700), after the EXIF fields, which win.
void embeddedBlocks(ByteSource& src, const TiffFindings& f, Info& readable) {
    std::vector<uint8_t> bytes;
    // A block over its limit is skipped whole rather than cut, and the length is tested before
    // anything is read. A block that is skipped or cannot be read does not keep the other from
    // being parsed.
    if (f.Iptc.Length > 0 && f.Iptc.Length <= maxIptcBytes &&
        src.bytes(f.Iptc.Offset, static_cast<size_t>(f.Iptc.Length), bytes))
        parseIPTC(ByteView{bytes.data(), bytes.size()}, readable);
    if (f.Xmp.Length > 0 && f.Xmp.Length <= maxXmpBytes &&
        src.bytes(f.Xmp.Offset, static_cast<size_t>(f.Xmp.Length), bytes))
        parseXMP(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), readable);
    // Runs last, and even without either block, so that it sees the fields of every source.
    settleXPTags(readable);
}

// True when the JPEG stream at [offset, offset + length) has a frame a viewer decodes
// (baseline, extended or progressive Huffman; a lossless raw frame is none).
bool decodableJpeg(Reader& r, uint64_t offset, uint64_t length) {
    uint8_t soi[3];
    // Three bytes settle most wrong offsets before a byte source is set up: the start marker FF D8
    // and the FF that opens the next marker.
    if (length < 4 || r.readAt(offset, soi, 3) != 3 || soi[0] != 0xFF || soi[1] != 0xD8 || soi[2] != 0xFF) return false;
    WindowReader window(r, offset, length);
    ByteSource src(window, length);
    bool decodable = false;
    int segments = 0;
    walkJpegSegments(src, [&](const JpegSegment& s) {
        // The first frame marker from C0 to C3 ends the walk and gives the answer: C0 to C2
        // decode, C3 does not. Another frame type, such as C9, counts as a plain segment and
        // leaves the answer false.
        if (s.Marker >= markerSOF0 && s.Marker <= markerSOF3) {
            decodable = s.Marker <= markerSOF2;
            return false;
        }
        // The 256th segment without such a frame ends the search, which bounds the work on a
        // stream made of tiny segments.
        return ++segments < 256;
    });
    return decodable;
}

struct Candidate {
    uint64_t Offset = 0, Length = 0;
};

// The embedded JPEG previews a walk names: JPEGInterchangeFormat in any
// directory, a one-strip JPEG image that is no raw data (CR2's IFD0, DNG's
// preview sub-directory), RW2's JpgFromRaw.
std::vector<Candidate> previewCandidates(const TiffFindings& f) {
    // Offsets and lengths are passed on as the directories state them; decodableJpeg and
    // readPicture test them against the file. One image can add two candidates.
    std::vector<Candidate> out;
    for (const TiffImage& im : f.Images) {
        if (im.JpegOffset != 0 && im.JpegLength != 0) out.push_back({im.JpegOffset, im.JpegLength});
        // Compression 7 is also used for lossless sensor data, so it counts as a preview only
        // together with YCbCr.
        const bool jpeg = im.Compression == compressionOldJpeg ||
                          (im.Compression == compressionJpeg && im.Photometric == photometricYCbCr);
        if (im.OneStrip && jpeg && !isRawImage(im) && im.StripLength != 0)
            out.push_back({im.StripOffset, im.StripLength});
    }
    if (f.PanasonicJpeg.Length != 0) out.push_back({f.PanasonicJpeg.Offset, f.PanasonicJpeg.Length});
    return out;
}

// Accepts exactly one digit from 1 to 8, so "6" gives 6. A missing value, "0", "9" or "12" gives
// 1, the upright position.
uint16_t orientationOf(const Info& raw) {
    const auto it = raw.find("Orientation");
    if (it == raw.end() || it->second.size() != 1 || it->second[0] < '1' || it->second[0] > '8') return 1;
    return static_cast<uint16_t>(it->second[0] - '0');
}

bool readPicture(Reader& r, uint64_t offset, uint64_t length, EmbeddedPicture& out) {
    // The limit is tested before the resize, so a false length cannot ask for a huge buffer. As in
    // rafPreview, the offset is compared before it is subtracted.
    if (length > maxPictureBytes || offset > r.size() || length > r.size() - offset) return false;
    out.Bytes.resize(static_cast<size_t>(length));
    // After a short read or a wrong picture kind, out.Bytes still holds what was read, so callers
    // use it only after true.
    if (r.readAt(offset, reinterpret_cast<uint8_t*>(out.Bytes.data()), out.Bytes.size()) != out.Bytes.size())
        return false;
    return pictureKind(out.Bytes) == PictureKind::Jpeg;
}

void parseRaf(Reader& r, Info& readable) {
    uint64_t offset = 0, length = 0;
    if (rafPreview(r, offset, length)) {
        WindowReader preview(r, offset, length);
        Info raw;
        parseJPEG(preview, raw, readable);
        // The preview's frame is no size of the raw.
        readable.erase("Image Width");
        readable.erase("Image Height");
    }
    // Set after the preview's parse, so that nothing from the JPEG replaces it, and also where no
    // preview could be found.
    readable["Format"] = "Fujifilm RAF raw";
}

}  // namespace

bool recognisesTiff(Reader& r, ByteView head) {
    Header h;
    // The header test needs only the bytes in head, so it goes first.
    return header(head, h) || isRaf(r, head);
}

void parseTiff(Reader& r, Info& readable) {
    uint8_t headBytes[bigHeader] = {};
    const size_t n = r.readAt(0, headBytes, sizeof headBytes);
    const ByteView head{headBytes, n};
    if (isRaf(r, head)) {
        parseRaf(r, readable);
        return;
    }
    Header h;
    if (!header(head, h)) return;
    ByteSource src(r, r.size());
    Walked w;
    walkFile(src, h, readable, w);
    imageFields(w.Findings, readable);
    embeddedBlocks(src, w.Findings, readable);
    // Comes last because the name depends on the findings and must stand over anything the
    // embedded blocks wrote.
    readable["Format"] = formatName(r, h, w);
}

bool tiffPicture(Reader& r, EmbeddedPicture& out) {
    uint8_t headBytes[bigHeader] = {};
    const size_t n = r.readAt(0, headBytes, sizeof headBytes);
    const ByteView head{headBytes, n};
    if (isRaf(r, head)) {
        uint64_t offset = 0, length = 0;
        if (!rafPreview(r, offset, length) || !readPicture(r, offset, length, out)) return false;
        WindowReader preview(r, offset, length);
        // Only the orientation is wanted from this parse; the other fields are dropped.
        Info raw, readable;
        parseJPEG(preview, raw, readable);
        out.Orientation = orientationOf(raw);
        return true;
    }
    Header h;
    if (!header(head, h)) return false;
    ByteSource src(r, r.size());
    Walked w;
    Info readable;
    walkFile(src, h, readable, w);
    // A length of 0 means no preview yet. The two length tests come before decodableJpeg because
    // that one reads the file; of equal lengths the earlier candidate stays.
    Candidate best;
    for (const Candidate& c : previewCandidates(w.Findings))
        if (c.Length > best.Length && c.Length <= maxPictureBytes && decodableJpeg(r, c.Offset, c.Length)) best = c;
    if (best.Length == 0 || !readPicture(r, best.Offset, best.Length, out)) return false;
    // The orientation comes from the file's own directories, not from EXIF inside the preview.
    out.Orientation = orientationOf(w.Raw);
    return true;
}

// Sets neither format nor image size, since those belong to the file around the block. The reader
// works on tiff.Data in place, so those bytes must last through the call; a block without a valid
// header leaves readable as it was.
void parseTiffBlock(ByteView tiff, Info& readable) {
    Header h;
    if (!header(tiff, h)) return;
    MemoryReader r(tiff.Data, tiff.Size);
    ByteSource src(r, tiff.Size);
    Walked w;
    walkFile(src, h, readable, w);
    embeddedBlocks(src, w.Findings, readable);
}
