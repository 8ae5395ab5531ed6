#pragma once
#include <cstdint>

#include "extractors/bmff/boxes.h"
#include "extractors/info.h"

namespace bmff {

// What the HEIF reader found that decides the kind of the file.
struct HeifFacts {
    bool Found = false;        // a primary item was named
    uint32_t PrimaryType = 0;  // its item type: 'hvc1', 'av01', 'grid', ...
};

// ISO/IEC 23008-12 §9: the file-level meta box of an image file. Writes the
// primary item's size and orientation and the keys of its Exif item into readable.
HeifFacts readHeif(Walker& w, const Box& meta, Info& readable);

// The EXIF orientation (1 to 8) that a sequence of transforms amounts to:
// irot turns anticlockwise by quarter turns (§6.5.10), imir mirrors about
// a vertical (axis 0) or horizontal (axis 1) axis (§6.5.12), in the order
// the item's properties list them.
class Transform {
public:
    void rotateAnticlockwise(unsigned quarterTurns);
    void mirror(unsigned axis);
    uint16_t orientation() const;

private:
    // The display is the stored image mirrored left to right when flipped_,
    // then turned clockwise by clockwise_ quarter turns: the two parts
    // every EXIF orientation is made of.
    unsigned clockwise_ = 0;
    bool flipped_ = false;
};

}  // namespace bmff
