/*
 * Does nothing: the Reader is not read and Info stays unchanged.
 */
#include "extractors/extractors.h"
void parseJPEG(Reader&, Info&) {}
