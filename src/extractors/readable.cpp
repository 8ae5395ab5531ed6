#include "extractors/readable.h"

#include <algorithm>
#include <iterator>

#include "extractors/epub/epub.h"
#include "extractors/odf/odf.h"
#include "extractors/ole2/ole2.h"
#include "extractors/rtf/rtf.h"

namespace {

// One line a format. The order matters only where two recognisers could take
// the same file: the more specific comes first.
constexpr ReadableFormat formats[] = {
    {recognisesOle2, parseOle2, nullptr},
    {recognisesOdf, parseOdf, odfPicture},
    {recognisesEpub, parseEpub, epubPicture},
    {recognisesRtf, parseRtf, nullptr},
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
