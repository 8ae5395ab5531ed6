#include "extractors/office/officethumb.h"

#include "extractors/picture.h"
#include "extractors/xml/xmlprops.h"
#include "extractors/zip/zipreader.h"

namespace {

// ECMA-376 Part 2 (Open Packaging Conventions), Annex: the package
// relationship that names the thumbnail part.
constexpr std::string_view thumbnailRelationship =
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail";
constexpr std::string_view packageRelsPart = "_rels/.rels";
constexpr std::string_view defaultThumbnailPart = "docProps/thumbnail.jpeg";
// A package's relationships take a few hundred bytes.
constexpr size_t maxRelsBytes = 64 * 1024;

// Part names compare without regard to ASCII letter case.
bool samePartName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool findEntry(ZipReader& zip, std::string_view name, uint64_t& index) {
    const uint64_t count = zip.entryCount();
    for (uint64_t i = 0; i < count; ++i)
        if (samePartName(zip.entryName(i), name)) {
            index = i;
            return true;
        }
    return false;
}

}  // namespace

std::string officeThumbnailPart(std::string_view packageRelsXml) {
    std::string part;
    visitXmlChildren(packageRelsXml, [&](std::string_view element, std::span<const XmlAttribute> attributes) {
        if (!part.empty() || element != "Relationship") return;
        std::string_view type, target, mode;
        for (const XmlAttribute& a : attributes) {
            if (a.Name == "Type") type = a.Value;
            if (a.Name == "Target") target = a.Value;
            if (a.Name == "TargetMode") mode = a.Value;
        }
        if (type != thumbnailRelationship || mode == "External") return;
        // The package's own relationships resolve against its root.
        while (!target.empty() && target.front() == '/') target.remove_prefix(1);
        part = target;
    });
    return part;
}

bool readOfficeThumbnail(ZipReader& zip, std::string& out, size_t maxBytes) {
    out.clear();
    std::string part(defaultThumbnailPart);
    uint64_t index = 0;
    if (findEntry(zip, packageRelsPart, index)) {
        std::string rels;
        if (zip.readEntry(index, maxRelsBytes, rels)) {
            std::string named = officeThumbnailPart(rels);
            if (!named.empty()) part = std::move(named);
        }
    }
    if (!findEntry(zip, part, index)) return false;
    // One byte past the limit tells a picture over it from one that fits.
    if (!zip.readEntry(index, maxBytes < SIZE_MAX ? maxBytes + 1 : maxBytes, out) || out.size() > maxBytes ||
        pictureKind(out) == PictureKind::None) {
        out.clear();
        return false;
    }
    return true;
}
