/*
 * Produces XMP packets as text and wraps them as JPEG APP1 segments. xmpPacket supplies the fixed
 * frame and photoXmp fills it with sample properties. A packet goes into a file whole through
 * xmpSegment, or a piece at a time through extendedXmpSegment.
 */
#include "support/xmp_fixtures.h"

#include "support/jpeg_fixtures.h"

namespace fixtures {

// The attributes land inside the rdf:Description start tag and the properties between its tags.
// Both go in as they are, so callers must escape XML characters and keep to the prefixes declared
// here or declare their own.
std::string xmpPacket(const std::string& descriptionAttributes, const std::string& properties) {
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "  <rdf:Description rdf:about=\"\"\n"
           "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
           "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
           "    xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\"\n"
           "    xmlns:exif=\"http://ns.adobe.com/exif/1.0/\"\n"
           "    xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\"\n"
           "    xmlns:Iptc4xmpCore=\"http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/\"\n"
           "    xmlns:lr=\"http://ns.adobe.com/lightroom/1.0/\"\n"
           "    xmlns:xmpNote=\"http://ns.adobe.com/xmp/note/\"\n"
           "    " +
           descriptionAttributes + ">\n" + properties +
           "  </rdf:Description>\n"
           " </rdf:RDF>\n"
           "</x:xmpmeta>\n"
           "<?xpacket end=\"w\"?>";
}

// Simple values come both as attributes and as elements. The title lists French before x-default,
// so a reader that takes the first item gets Pont and not Bridge.
std::string photoXmp() {
    return xmpPacket("xmp:Rating=\"4\" xmp:CreatorTool=\"darktable 4.6\" photoshop:City=\"Lyon\"",
                     "<dc:title><rdf:Alt><rdf:li xml:lang=\"fr\">Pont</rdf:li>"
                     "<rdf:li xml:lang=\"x-default\">Bridge</rdf:li></rdf:Alt></dc:title>\n"
                     "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">Over the Rh\xC3\xB4ne</rdf:li>"
                     "</rdf:Alt></dc:description>\n"
                     "<dc:creator><rdf:Seq><rdf:li>Ann Lee</rdf:li><rdf:li>Bo Kim</rdf:li></rdf:Seq></dc:creator>\n"
                     "<dc:subject><rdf:Bag><rdf:li>bridge</rdf:li><rdf:li>river</rdf:li>"
                     "<rdf:li>night</rdf:li></rdf:Bag></dc:subject>\n"
                     "<dc:rights><rdf:Alt><rdf:li xml:lang=\"x-default\">CC BY 4.0</rdf:li></rdf:Alt></dc:rights>\n"
                     "<photoshop:Country>France</photoshop:Country>\n"
                     "<xmp:CreateDate>2023-06-01T21:14:05+02:00</xmp:CreateDate>\n");
}

Bytes xmpSegment(const std::string& packet) {
    // The length of 29 keeps the NUL that ends the identifier; without it the string would stop
    // short of that byte.
    Bytes payload = bytesOf(std::string("http://ns.adobe.com/xap/1.0/\0", 29));
    append(payload, bytesOf(packet));
    return jpegSegment(0xE1, payload);
}

// All pieces of one packet share guid and fullLength, and offset is where the chunk starts in the
// whole: after a first piece of 60000 bytes the second has offset 60000. The guid is written
// without padding, so it must have its standard 32 characters for the two numbers to fall at 67
// and 71.
Bytes extendedXmpSegment(const std::string& guid, uint32_t fullLength, uint32_t offset, const std::string& chunk) {
    Bytes payload = bytesOf(std::string("http://ns.adobe.com/xmp/extension/\0", 35));
    append(payload, bytesOf(guid));
    putU32be(payload, fullLength);
    putU32be(payload, offset);
    append(payload, bytesOf(chunk));
    return jpegSegment(0xE1, payload);
}

}  // namespace fixtures
