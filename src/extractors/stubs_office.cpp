/*
 * An empty parser taking a string, not a Reader; Info stays unchanged.
 */
#include "extractors/extractors.h"
void parseOffice(const std::string&, Info&) {}
