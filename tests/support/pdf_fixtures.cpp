#include "support/pdf_fixtures.h"

namespace fixtures {

Bytes buildPdf(const std::string& body) { return bytesOf("%PDF-1.4\n" + body + "\n%%EOF\n"); }

Bytes infoDictPdf() {
    return buildPdf(
        "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
        "2 0 obj << /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >> endobj\n"
        "3 0 obj << /Type /Page /Parent 2 0 R >> endobj\n"
        "4 0 obj << /Type /Page /Parent 2 0 R >> endobj\n"
        "5 0 obj << /Type /Page /Parent 2 0 R >> endobj\n"
        "6 0 obj\n<< /Title (Quarterly report)\n/Author (A. Writer) /Subject (Sales)\n"
        "/Keywords (q3, sales) /Creator (Writer) /Producer (Printer 1.0)\n"
        "/CreationDate (D:20240102030405+01'00') /ModDate (D:20240203040506Z) >>\nendobj\n"
        "trailer << /Root 1 0 R /Info 6 0 R >>");
}

}  // namespace fixtures
