/*
 * An empty parser that leaves Info exactly as the caller passed it.
 */
#include "extractors/extractors.h"
void parseMP3(Reader&, Info&) {}
