#include "seeds.h"
#include "support/pdf_fixtures.h"

static SeedSet pdfSeeds("pdf", [] {
    using namespace fixtures;
    return Seeds{
        {"info_dict", infoDictPdf()},
        {"hex_then_literal", buildPdf("/Author <FEFF0041> /Author (B) /Title\r\n (a\\) (b) c)")},
        {"info_behind_large_stream",
         buildPdf("1 0 obj << /Length 20000 >> stream\n" + std::string(20000, 'x') +
                  "\nendstream endobj\n2 0 obj << /Title (Behind a stream) /Author <FEFF00410042> >> endobj\n"
                  "trailer << /Info 2 0 R >>\n")},
        {"bare_signature", bytesOf("%PDF")},
    };
});
