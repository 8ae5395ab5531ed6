#include "extractors/readable.h"

#include <algorithm>
#include <iterator>

#include "extractors/aac/aac.h"
#include "extractors/aiff/aiff.h"
#include "extractors/asf/asf.h"
#include "extractors/avi/avi.h"
#include "extractors/flac/flac.h"
#include "extractors/matroska/matroska.h"
#include "extractors/ogg/ogg.h"

namespace {

// One line a format. The order matters only where two recognisers could take
// the same file: the more specific comes first.
constexpr ReadableFormat formats[] = {
    {recognisesFLAC, parseFLAC, flacPicture},
    {recognisesOgg, parseOgg, oggPicture},
    {recognisesAIFF, parseAIFF, aiffPicture},
    {recognisesMatroska, parseMatroska, matroskaPicture},
    {recognisesAVI, parseAVI, nullptr},
    {recognisesASF, parseASF, asfPicture},
    // Behind FLAC: both may stand behind an ID3 tag.
    {recognisesAAC, parseAAC, nullptr},
    {nullptr, nullptr, nullptr},
};

}  // namespace

const ReadableFormat* findReadableFormat(Reader& r) {
    uint8_t head[readableHeadBytes];
    const size_t n = r.readAt(0, head, sizeof head);
    const ByteView view{head, n};
    for (const ReadableFormat& f : formats)
        if (f.recognises && f.recognises(r, view)) return &f;
    return nullptr;
}
