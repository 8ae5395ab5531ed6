/*
 * Puts SVG recognition and then parsing through the differential check.
 */
#include "differential.h"
#include "extractors/svg/svg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runDifferential(data, size, [](Reader& r, Info& info) {
        uint8_t head[readableHeadBytes];
        const size_t n = r.readAt(0, head, sizeof head);
        // The verdict is only recorded: unrecognised input is parsed too.
        if (recognisesSVG(r, ByteView{head, n})) info["recognised"] = "yes";
        parseSVG(r, info);
    });
    return 0;
}
