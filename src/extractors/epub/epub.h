#pragma once
#include <string>
#include <string_view>

#include "extractors/readable.h"

// EPUB books (EPUB 3.3 and 2.0.1): the OCF container names the package
// document, whose metadata and cover image the readable reading shows.
bool recognisesEpub(Reader& r, ByteView head);
void parseEpub(Reader& r, Info& readable);
bool epubPicture(Reader& r, EmbeddedPicture& out);

// What a package document says, for the tests and the fuzz target.
struct EpubPackage {
    Info Fields;
    std::string CoverHref;  // relative to the package document
};
EpubPackage decodeEpubPackage(std::string_view opf);
// The package document's path from META-INF/container.xml (OCF §3.5.2.1).
std::string epubRootfile(std::string_view containerXml);
// A relative reference (an href of the manifest) resolved against the
// folder of base, percent escapes decoded; empty when it leaves the archive.
std::string resolveEpubHref(std::string_view base, std::string_view href);
