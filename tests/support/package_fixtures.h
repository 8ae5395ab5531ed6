#pragma once
#include <string>
#include <vector>

#include "support/office_fixtures.h"

namespace fixtures {

// A package whose first entry is the stored mimetype, then the given entries
// (deflated), as OpenDocument and EPUB writers lay it out.
Bytes packageOf(const std::string& mimetype, const std::vector<RawZipEntry>& entries);

// meta.xml with the usual prefixes around the given office:meta children.
std::string odfMetaXml(const std::string& children);
// A text document with every field of meta.xml set.
Bytes buildOdt();

// container.xml naming one package document.
std::string epubContainerXml(const std::string& fullPath);
// An OPF package document of the given version around metadata and manifest.
std::string opfXml(const std::string& version, const std::string& metadata, const std::string& manifest);
// An EPUB 3 book with its package at OEBPS/content.opf and a PNG cover.
Bytes buildEpub();

}  // namespace fixtures
