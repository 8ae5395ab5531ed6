/*
 * Assembles small OpenDocument and EPUB packages out of XML text and hand-written ZIP entries. The
 * XML helpers wrap given children in the root elements and namespaces they need, and packageOf
 * puts the mimetype entry ahead of the rest. buildOdt and buildEpub combine the two into complete
 * samples whose values tests can compare against, so a changed value here has to be changed in
 * those tests too.
 */
#include "support/package_fixtures.h"

namespace fixtures {

// The mimetype entry is stored, not deflated, so its text can be read directly near the start of
// the archive. No central order is passed, so the directory lists each entry once.
Bytes packageOf(const std::string& mimetype, const std::vector<RawZipEntry>& entries) {
    std::vector<RawZipEntry> all{rawStored("mimetype", mimetype)};
    all.insert(all.end(), entries.begin(), entries.end());
    return rawZipOf(all);
}

// The children go in verbatim: the caller escapes the text, as in "&amp;amp;", and can use only
// the prefixes office, meta and dc.
std::string odfMetaXml(const std::string& children) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<office:document-meta xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" office:version=\"1.3\"><office:meta>" +
           children + "</office:meta></office:document-meta>";
}

// The keyword element is repeated to give two values, and dc:date carries a fraction of a second
// that the creation date lacks.
Bytes buildOdt() {
    const std::string meta = odfMetaXml(
        "<meta:initial-creator>Ada Lovelace</meta:initial-creator>"
        "<meta:creation-date>2023-07-01T09:30:00</meta:creation-date>"
        "<dc:title>Quarterly Report</dc:title><dc:subject>Finance</dc:subject>"
        "<dc:description>Figures &amp; more</dc:description>"
        "<meta:keyword>figures</meta:keyword><meta:keyword>quarter</meta:keyword>"
        "<dc:creator>Charles Babbage</dc:creator><dc:date>2023-10-02T17:05:00.123</dc:date>"
        "<meta:editing-cycles>7</meta:editing-cycles><meta:editing-duration>PT1H2M3S</meta:editing-duration>"
        "<meta:generator>LibreOffice/7.4</meta:generator>"
        "<meta:document-statistic meta:table-count=\"1\" meta:image-count=\"2\" meta:object-count=\"0\" "
        "meta:page-count=\"3\" meta:paragraph-count=\"12\" meta:word-count=\"512\" meta:character-count=\"2918\"/>"
        "<meta:user-defined meta:name=\"Project\" meta:value-type=\"string\">Apollo</meta:user-defined>");
    return packageOf("application/vnd.oasis.opendocument.text",
                     {rawDeflated("content.xml", "<office:document-content/>"), rawDeflated("meta.xml", meta)});
}

// The path is taken from the root of the archive and inserted without escaping.
std::string epubContainerXml(const std::string& fullPath) {
    return "<?xml version=\"1.0\"?><container version=\"1.0\" "
           "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
           "<rootfiles><rootfile full-path=\"" +
           fullPath + "\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>";
}

// The package names "uid" as its unique identifier, so the metadata needs a dc:identifier with
// that id for the reference to resolve.
std::string opfXml(const std::string& version, const std::string& metadata, const std::string& manifest) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><package version=\"" + version +
           "\" unique-identifier=\"uid\" xmlns=\"http://www.idpf.org/2007/opf\">"
           "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:opf=\"http://www.idpf.org/2007/opf\">" +
           metadata + "</metadata><manifest>" + manifest + "</manifest><spine/></package>";
}

// The unique identifier is the second dc:identifier, not the ISBN that comes first. Roles are tied
// to creators through refines, and the third creator has none. The cover's href is relative to
// OEBPS/ and percent-encoded, so "../images/cover%20art.png" means the entry "images/cover
// art.png".
Bytes buildEpub() {
    const std::string opf =
        opfXml("3.0",
               "<dc:identifier id=\"isbn\">urn:isbn:9780000000001</dc:identifier>"
               "<dc:identifier id=\"uid\">urn:uuid:1234</dc:identifier>"
               "<dc:title id=\"t\">The Engine</dc:title><dc:creator id=\"c1\">Ada Lovelace</dc:creator>"
               "<meta refines=\"#c1\" property=\"role\" scheme=\"marc:relators\">aut</meta>"
               "<dc:creator id=\"c2\">Mary Shelley</dc:creator>"
               "<meta refines=\"#c2\" property=\"role\" scheme=\"marc:relators\">edt</meta>"
               "<dc:creator>Charles Babbage</dc:creator>"
               "<dc:publisher>Press</dc:publisher><dc:date>2022-03-15</dc:date><dc:language>en-GB</dc:language>"
               "<dc:subject>Computing</dc:subject><dc:subject>History</dc:subject>"
               "<dc:description>A book</dc:description><dc:rights>CC BY</dc:rights>"
               "<meta property=\"dcterms:modified\">2023-01-02T03:04:05Z</meta>",
               "<item id=\"nav\" href=\"nav.xhtml\" properties=\"nav\" media-type=\"application/xhtml+xml\"/>"
               "<item id=\"img\" href=\"../images/cover%20art.png\" properties=\"svg cover-image\" "
               "media-type=\"image/png\"/>");
    // The cover holds only the 8-byte PNG signature and a short text, so it can be recognised as
    // PNG but not decoded.
    return packageOf("application/epub+zip",
                     {rawDeflated("META-INF/container.xml", epubContainerXml("OEBPS/content.opf")),
                      rawDeflated("OEBPS/content.opf", opf),
                      rawStored("images/cover art.png", std::string("\x89PNG\r\n\x1A\n", 8) + "cover")});
}

}  // namespace fixtures
