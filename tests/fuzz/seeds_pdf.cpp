/*
 * Registers the PDF seeds, some with loose dictionaries and some with cross-reference tables and
 * streams. The functions below drive a PdfWriter, and their calls follow the order of the file, so
 * an object number written again is an update of the earlier one.
 */
#include "seeds.h"
#include "support/pdf_fixtures.h"

namespace {

using namespace fixtures;

// The object numbers are fixed in these texts and in the trailers: the catalog must be object 1,
// the page tree 2 and the page 3, or the references break.
const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
const std::string pages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
const std::string page = "<< /Type /Page /Parent 2 0 R >>";

Bytes classicTable() {
    PdfWriter w;
    w.object(1, catalog);
    w.object(2, pages);
    w.object(3, page);
    w.object(4, "<< /Title (T) /CreationDate (D:20240102030405Z) >>");
    // /Size is one more than the highest object number, 4.
    w.xrefTable("/Size 5 /Root 1 0 R /Info 4 0 R");
    return w.bytes();
}

// Objects in an object stream, listed by a cross-reference stream, then an
// update that changes the page count through a classic table.
Bytes streamsAndUpdate() {
    PdfWriter w;
    w.objectStream(5, {{1, catalog}, {2, pages}, {3, page}});
    w.xrefStream(6, "/Size 7 /Root 1 0 R");
    w.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 7 0 R >>");
    w.object(7, "1");
    w.xrefTable("/Size 8 /Root 1 0 R");
    return w.bytes();
}

Bytes hybridEncrypted() {
    PdfWriter w("%PDF-1.5\n");
    w.object(9, "<< /Linearized 1 /L 900 >>");
    w.object(1, catalog);
    w.objectStream(5, {{2, pages}});
    // The offset is taken before the stream is written, because /XRefStm in the trailer must point
    // at its start.
    const uint64_t stream = w.size();
    w.xrefStream(6, "/Size 10", false, false);
    // Object 2 lies in object stream 5, which a classic table cannot describe, so the table marks
    // it free and leaves it to the cross-reference stream.
    w.free(2);
    w.xrefTable("/Size 10 /Root 1 0 R /Encrypt << /Filter /Standard /V 1 >> /XRefStm " + std::to_string(stream));
    return w.bytes();
}

}  // namespace

static SeedSet pdfSeeds("pdf", [] {
    return Seeds{
        {"info_dict", infoDictPdf()},
        {"hex_then_literal", buildPdf("/Author <FEFF0041> /Author (B) /Title\r\n (a\\) (b) c)")},
        {"info_behind_large_stream",
         buildPdf("1 0 obj << /Length 20000 >> stream\n" + std::string(20000, 'x') +
                  "\nendstream endobj\n2 0 obj << /Title (Behind a stream) /Author <FEFF00410042> >> endobj\n"
                  "trailer << /Info 2 0 R >>\n")},
        {"bare_signature", bytesOf("%PDF")},
        {"classic_table", classicTable()},
        {"streams_and_update", streamsAndUpdate()},
        {"hybrid_encrypted_linearized", hybridEncrypted()},
    };
});
