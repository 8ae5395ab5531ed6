/*
 * Writes one XMP packet into two PDFs, reached through the catalog's /Metadata 5 0 R: once plain
 * with a classic table, once compressed with a cross-reference stream.
 */
#include "seeds.h"
#include "support/pdf_fixtures.h"

static SeedSet pdfxmpSeeds("pdfxmp", [] {
    using namespace fixtures;
    const std::string packet = "<?xpacket begin=\"\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/><?xpacket end=\"w\"?>";
    const std::string catalog = "<< /Type /Catalog /Pages 2 0 R /Metadata 5 0 R >>";
    const std::string pages = "<< /Type /Pages /Kids [] /Count 1 >>";
    PdfWriter table;
    table.object(1, catalog);
    table.object(2, pages);
    table.object(
        5, "<< /Type /Metadata /Length " + std::to_string(packet.size()) + " >>\nstream\n" + packet + "\nendstream");
    // /Size is the highest object number plus one, here 5 + 1.
    table.xrefTable("/Size 6 /Root 1 0 R");
    PdfWriter streams;
    streams.objectStream(7, {{1, catalog}, {2, pages}});
    const std::string packed = deflated(packet);
    // A stream cannot lie in an object stream, so object 5 is written on its own. Its length is
    // the compressed size, held in object 6 behind it.
    streams.object(5, "<< /Type /Metadata /Filter /FlateDecode /Length 6 0 R >>\nstream\n" + packed + "\nendstream");
    streams.object(6, std::to_string(packed.size()));
    streams.xrefStream(8, "/Size 9 /Root 1 0 R");
    return Seeds{{"table", table.bytes()}, {"xref_stream", streams.bytes()}};
});
