/*
 * An empty parser: no byte is fetched and no Info entry set.
 */
#include "extractors/extractors.h"
void parsePDF(Reader&, Info&) {}
