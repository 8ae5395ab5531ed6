#pragma once
#include "extractors/readable.h"

// SVG documents (an XML document whose root element is svg): the root's
// size, view box and version, and its title and description.
bool recognisesSVG(Reader& r, ByteView head);
void parseSVG(Reader& r, Info& readable);
