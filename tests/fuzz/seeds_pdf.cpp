#include "seeds.h"
#include "support/pdf_fixtures.h"

static SeedSet pdfSeeds("pdf", [] {
    using namespace fixtures;
    return Seeds{
        {"info_dict", infoDictPdf()},
        {"hex_then_literal", buildPdf("/Author <FEFF0041> /Author (B) /Title\r\n (a\\) (b) c)")},
        {"bare_signature", bytesOf("%PDF")},
    };
});
