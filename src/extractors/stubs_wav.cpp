/*
 * Has an empty body, so a call adds nothing to Info.
 */
#include "extractors/extractors.h"
void parseWAV(Reader&, Info&) {}
