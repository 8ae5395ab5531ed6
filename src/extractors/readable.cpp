#include "extractors/readable.h"

#include <algorithm>
#include <iterator>

#include "extractors/aac/aac.h"
#include "extractors/aiff/aiff.h"
#include "extractors/asf/asf.h"
#include "extractors/avi/avi.h"
#include "extractors/bmff/bmff.h"
#include "extractors/bmp/bmp.h"
#include "extractors/epub/epub.h"
#include "extractors/flac/flac.h"
#include "extractors/gif/gif.h"
#include "extractors/ico/ico.h"
#include "extractors/matroska/matroska.h"
#include "extractors/odf/odf.h"
#include "extractors/ogg/ogg.h"
#include "extractors/ole2/ole2.h"
#include "extractors/psd/psd.h"
#include "extractors/rtf/rtf.h"
#include "extractors/svg/svg.h"
#include "extractors/tiff/tiff.h"
#include "extractors/webp/webp.h"
#include "extractors/xmp/xmpsidecar.h"

namespace {

// One line a format. The order matters only where two recognisers could take
// the same file: the more specific comes first.
constexpr ReadableFormat formats[] = {
    {recognisesBMFF, parseBMFF, bmffPicture},
    {recognisesFLAC, parseFLAC, flacPicture},
    {recognisesOgg, parseOgg, oggPicture},
    {recognisesAIFF, parseAIFF, aiffPicture},
    {recognisesMatroska, parseMatroska, matroskaPicture},
    {recognisesAVI, parseAVI, nullptr},
    {recognisesASF, parseASF, asfPicture},
    // Behind FLAC: both may stand behind an ID3 tag.
    {recognisesAAC, parseAAC, nullptr},
    {recognisesOle2, parseOle2, nullptr},
    {recognisesOdf, parseOdf, odfPicture},
    {recognisesEpub, parseEpub, epubPicture},
    {recognisesRtf, parseRtf, nullptr},
    {recognisesTiff, parseTiff, tiffPicture},
    {recognisesWebP, parseWebP, webpPicture},
    {recognisesGIF, parseGIF, nullptr},
    {recognisesPSD, parsePSD, psdPicture},
    {recognisesBMP, parseBMP, nullptr},
    {recognisesICO, parseICO, icoPicture},
    // An SVG may carry an XMP packet in its metadata element; its root decides.
    {recognisesSVG, parseSVG, nullptr},
    {recognisesXmpSidecar, parseXmpSidecar, nullptr},
};

}  // namespace

const ReadableFormat* findReadableFormat(Reader& r) {
    uint8_t head[readableHeadBytes];
    const size_t n = r.readAt(0, head, sizeof head);
    const ByteView view{head, n};
    for (const ReadableFormat& f : formats)
        if (f.recognises(r, view)) return &f;
    return nullptr;
}
