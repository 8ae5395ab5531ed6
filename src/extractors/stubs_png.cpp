/*
 * Returns at once, so Info holds only what it held before.
 */
#include "extractors/extractors.h"
void parsePNG(Reader&, Info&) {}
