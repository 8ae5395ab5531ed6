#include "extractors/bmff/bmff.h"

#include <algorithm>
#include <vector>

#include "extractors/bmff/boxes.h"
#include "extractors/bmff/cr3.h"
#include "extractors/bmff/heif.h"
#include "extractors/bmff/movie.h"
#include "extractors/bmff/movietags.h"
#include "extractors/source/bytesource.h"

namespace {

using namespace bmff;

// Brands a file may list that are looked at; real files list a handful.
constexpr size_t maxBrands = 64;
// QuickTime files without 'ftyp': the top-level atoms looked through for a 'moov'.
constexpr unsigned maxAtomsToMoov = 64;
// Top-level boxes looked at. A plain file has a handful; a fragmented
// recording has a moof and an mdat per fragment, thousands of them, behind
// its moov. Past this many the rest is left unread, so that the box budget
// stays for the moov and each header's page is not fetched.
constexpr unsigned maxTopLevelBoxes = 1024;

// QuickTime File Format, top-level atoms a file may start with.
constexpr uint32_t quickTimeFirst[] = {fourcc("moov"), fourcc("mdat"), fourcc("free"),
                                       fourcc("skip"), fourcc("wide"), fourcc("pnot")};

struct TopLevel {
    bool HasFtyp = false;
    std::vector<uint32_t> Brands;  // the major brand first, then the compatible ones
    bool HasMoov = false, HasMeta = false, HasPreview = false;
    Box Moov, Meta, Preview;
    uint64_t MediaBytes = 0;  // 0 when not all media data was seen

    bool brand(const char (&b)[5]) const { return std::find(Brands.begin(), Brands.end(), fourcc(b)) != Brands.end(); }
    uint32_t major() const { return Brands.empty() ? 0 : Brands.front(); }
};

// ISO/IEC 14496-12 §4.3, FileTypeBox: the major brand, a minor version,
// then compatible brands to the end of the box.
void readFtyp(Walker& w, const Box& b, TopLevel& top) {
    uint32_t brand = 0;
    if (!w.u32(b, 0, brand)) return;
    top.Brands.push_back(brand);
    for (uint64_t off = 8; top.Brands.size() < maxBrands && w.u32(b, off, brand); off += 4) top.Brands.push_back(brand);
}

TopLevel scan(Walker& w) {
    TopLevel top;
    Box b;
    unsigned seen = 0;
    Boxes boxes(w);
    for (; seen < maxTopLevelBoxes && boxes.next(b); ++seen) {
        switch (b.Type) {
        case fourcc("ftyp"):
            if (!top.HasFtyp) readFtyp(w, b, top);
            top.HasFtyp = true;
            break;
        case fourcc("moov"):
            if (!top.HasMoov) top.Moov = b;
            top.HasMoov = true;
            break;
        case fourcc("meta"):
            if (!top.HasMeta) top.Meta = b;
            top.HasMeta = true;
            break;
        // Media data is counted, never read.
        case fourcc("mdat"): top.MediaBytes += b.payloadSize(); break;
        case fourcc("uuid"):
            if (isCanonPreviewUuid(b) && !top.HasPreview) top.Preview = b, top.HasPreview = true;
            break;
        default: break;
        }
    }
    // A bitrate from part of the media data would be wrong.
    if (seen == maxTopLevelBoxes && boxes.next(b)) top.MediaBytes = 0;
    return top;
}

// ISO/IEC 23008-12 Annex B and the AV1 image file format: the brands of image files.
constexpr uint32_t heifBrands[] = {fourcc("mif1"), fourcc("msf1"), fourcc("mif2"), fourcc("heic"),
                                   fourcc("heix"), fourcc("heim"), fourcc("heis"), fourcc("hevc"),
                                   fourcc("hevx"), fourcc("avif"), fourcc("avis")};

bool isHeifBranded(const TopLevel& top) {
    for (uint32_t b : heifBrands)
        if (std::find(top.Brands.begin(), top.Brands.end(), b) != top.Brands.end()) return true;
    return false;
}

bool isCr3(const TopLevel& top) { return top.major() == fourcc("crx "); }

const char* heifFormat(const TopLevel& top, const HeifFacts& facts) {
    if (top.brand("avif") || top.brand("avis")) return "AVIF image";
    if (top.brand("heic") || top.brand("heix") || top.brand("heim") || top.brand("heis") || top.brand("hevc") ||
        top.brand("hevx"))
        return "HEIC image";
    return facts.PrimaryType == fourcc("av01") ? "AVIF image" : "HEIC image";
}

const char* movieFormat(const TopLevel& top, const MovieFacts& facts) {
    const uint32_t major = top.major();
    if (!top.HasFtyp || major == fourcc("qt  ")) return "QuickTime video";
    // 3GPP TS 26.244 §5.4 and 3GPP2 C.S0050: 3gp4 to 3gp9, 3g2a, ...
    if ((major >> 8) == (fourcc("3gp ") >> 8) || (major >> 8) == (fourcc("3g2 ") >> 8)) return "3GP video";
    if (major == fourcc("M4A ") || major == fourcc("M4B ") || major == fourcc("M4P ")) return "M4A audio";
    // An MP4 file of sound alone is what players call M4A.
    if (facts.HasAudio && !facts.HasVideo) return "M4A audio";
    return "MP4 video";
}

bool quickTimeStart(uint32_t type) {
    return std::find(std::begin(quickTimeFirst), std::end(quickTimeFirst), type) != std::end(quickTimeFirst);
}

}  // namespace

bool recognisesBMFF(Reader& r, ByteView head) {
    if (head.Size < 8) return false;
    const uint32_t first = u32be(head.Data + 4);
    if (first == fourcc("ftyp")) return true;
    if (!quickTimeStart(first)) return false;
    ByteSource src(r, r.size());
    Walker w(src);
    Box b;
    unsigned atoms = 0;
    for (Boxes top(w); top.next(b) && atoms++ < maxAtomsToMoov;)
        if (b.Type == fourcc("moov")) return true;
    return false;
}

void parseBMFF(Reader& r, Info& readable) {
    ByteSource src(r, r.size());
    Walker w(src);
    const TopLevel top = scan(w);
    const char* format = nullptr;
    if (isCr3(top)) {
        format = "Canon CR3 raw";
        if (top.HasMoov) {
            // The first track holds the full-size picture, so its size is the
            // photo's; the movie's other keys (a duration, a codec) mean nothing here.
            Info movie;
            readMovie(w, top.Moov, 0, movie);
            for (const char* k : {"Image Width", "Image Height"})
                if (const auto it = movie.find(k); it != movie.end()) readable[k] = it->second;
            readCanon(w, top.Moov, readable);
        }
    } else if (top.HasMeta && (isHeifBranded(top) || !top.HasMoov)) {
        format = heifFormat(top, readHeif(w, top.Meta, readable));
    } else {
        MovieFacts facts;
        if (top.HasMoov) {
            facts = readMovie(w, top.Moov, top.MediaBytes, readable);
            CoverAt cover;
            readMovieTags(w, top.Moov, readable, cover);
        }
        format = isHeifBranded(top) ? heifFormat(top, {}) : movieFormat(top, facts);
    }
    readable["Format"] = format;
}

bool bmffPicture(Reader& r, EmbeddedPicture& out) {
    ByteSource src(r, r.size());
    Walker w(src);
    const TopLevel top = scan(w);
    if (!top.HasMoov) return false;
    if (isCr3(top)) return canonPicture(w, top.Moov, top.HasPreview ? &top.Preview : nullptr, out);
    Info tags;
    CoverAt cover;
    readMovieTags(w, top.Moov, tags, cover);
    if (!cover.Found || cover.Length > maxPictureBytes) return false;
    std::string bytes(static_cast<size_t>(cover.Length), '\0');
    if (!w.read(cover.Offset, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size())) return false;
    out.Bytes = std::move(bytes);
    return true;
}
