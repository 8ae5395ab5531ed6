#pragma once
#include <cstdint>

#include "extractors/bmff/boxes.h"
#include "extractors/info.h"
#include "extractors/picture.h"

namespace bmff {

// Canon's CR3 raw: its moov holds a uuid box of Canon's ID whose CMT1 to
// CMT4 boxes are TIFF blocks (IFD0, the Exif IFD, the maker note, the GPS
// IFD), and a THMB thumbnail; a top-level uuid box holds the PRVW preview.
bool isCanonUuid(const Box& b);
bool isCanonPreviewUuid(const Box& b);

// The EXIF keys of CMT1, CMT2 and CMT4 into readable (the maker note is not read).
void readCanon(Walker& w, const Box& moov, Info& readable);

// The PRVW JPEG of the preview box, else the THMB thumbnail, with CMT1's orientation.
bool canonPicture(Walker& w, const Box& moov, const Box* preview, EmbeddedPicture& out);

}  // namespace bmff
