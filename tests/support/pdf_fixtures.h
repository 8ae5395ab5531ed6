#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/fixtures.h"

namespace fixtures {

// A PDF file: the header line, body as given, and the end-of-file marker.
Bytes buildPdf(const std::string& body);
// A small document with an information dictionary carrying all eight literal
// string entries, a page-tree node and three pages.
Bytes infoDictPdf();

// Writes a PDF object by object, remembering where each starts, and closes
// each revision with a cross-reference table or stream listing the objects
// written since the last one, its trailer, startxref and %%EOF. A later
// revision is an incremental update: its section carries /Prev.
class PdfWriter {
public:
    explicit PdfWriter(const std::string& header = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");

    // "N 0 obj" body "endobj".
    void object(uint64_t number, const std::string& body);
    // Objects packed into object stream number (deflated), each listed as in it.
    // With a lengthObject, /Length refers to that object, written behind it.
    void objectStream(uint64_t number, const std::vector<std::pair<uint64_t, std::string>>& objects,
                      uint64_t lengthObject = 0);
    // Bytes as they are: junk, or an object written by hand.
    void raw(const std::string& text);

    // A classic table (20-byte entries, one subsection per run of numbers)
    // and its trailer, which holds trailerEntries and /Prev where due.
    void xrefTable(const std::string& trailerEntries);
    // A cross-reference stream, object number, with /W [1 4 2], deflated,
    // with the PNG Up predictor when asked; its dictionary holds
    // streamEntries and /Prev where due. Unless it closes the revision, the
    // objects stay listed for a table to follow (a hybrid file's /XRefStm).
    void xrefStream(uint64_t number, const std::string& streamEntries, bool predictor = true, bool close = true);
    // Lists number as free in the next section.
    void free(uint64_t number);

    // Where the last section starts.
    uint64_t lastSection() const { return lastSection_; }
    uint64_t size() const { return out_.size(); }
    Bytes bytes() const { return bytesOf(out_); }

private:
    struct Entry {
        int Type;  // 1 in the file, 2 in an object stream
        uint64_t A, B;
    };
    void endRevision(uint64_t sectionAt);

    std::string out_;
    std::map<uint64_t, Entry> pending_;
    bool haveSection_ = false;
    uint64_t lastSection_ = 0;
};

// zlib's deflate of text.
std::string deflated(const std::string& text);

}  // namespace fixtures
