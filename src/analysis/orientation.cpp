#include "analysis/orientation.h"

namespace {

bool swapsSides(uint16_t orientation) { return orientation >= 5 && orientation <= 8; }

}  // namespace

void orientedSize(uint16_t orientation, uint32_t width, uint32_t height, uint32_t& shownWidth, uint32_t& shownHeight) {
    shownWidth = swapsSides(orientation) ? height : width;
    shownHeight = swapsSides(orientation) ? width : height;
}

std::vector<uint32_t> orientPixels(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height,
                                   uint16_t orientation) {
    if (pixels.size() != uint64_t{width} * height) return {};
    uint32_t shownWidth = 0;
    uint32_t shownHeight = 0;
    orientedSize(orientation, width, height, shownWidth, shownHeight);
    std::vector<uint32_t> shown(pixels.size());
    // For each shown pixel (x, y), the stored one (sx, sy) it comes from.
    for (uint32_t y = 0; y < shownHeight; ++y) {
        for (uint32_t x = 0; x < shownWidth; ++x) {
            uint32_t sx = x;
            uint32_t sy = y;
            switch (orientation) {
            case 2: sx = width - 1 - x; break;  // mirrored
            case 3:                             // upside down
                sx = width - 1 - x;
                sy = height - 1 - y;
                break;
            case 4: sy = height - 1 - y; break;  // mirrored upside down
            case 5:                              // first row on the left, first column on top
                sx = y;
                sy = x;
                break;
            case 6:  // first row on the right: turn clockwise
                sx = y;
                sy = height - 1 - x;
                break;
            case 7:  // first row on the right, first column below
                sx = width - 1 - y;
                sy = height - 1 - x;
                break;
            case 8:  // first row on the left: turn anticlockwise
                sx = width - 1 - y;
                sy = x;
                break;
            default: break;
            }
            shown[uint64_t{y} * shownWidth + x] = pixels[uint64_t{sy} * width + sx];
        }
    }
    return shown;
}
