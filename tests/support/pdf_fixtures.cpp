/*
 * Writes small PDF files, either as fixed text through buildPdf or piece by piece through
 * PdfWriter. The writer appends to out_ and notes in pending_ where each object went; xrefTable or
 * xrefStream then writes those notes as a cross-reference section. Closing a section empties
 * pending_ and remembers the offset, so objects added later form an incremental update linked by
 * /Prev.
 */
#include "support/pdf_fixtures.h"

#include <zlib.h>

#include <cstdio>
#include <stdexcept>

namespace fixtures {

// Adds no cross-reference section or startxref, so objects have to be found by scanning the text.
Bytes buildPdf(const std::string& body) { return bytesOf("%PDF-1.4\n" + body + "\n%%EOF\n"); }

// The two dates differ in their zone, one with an offset of +01'00' and one with Z.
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

// Yields the zlib format that /FlateDecode expects. The buffer starts at the worst-case size, and
// compress sets len to the bytes used.
std::string deflated(const std::string& text) {
    uLongf len = compressBound(static_cast<uLong>(text.size()));
    std::string out(len, '\0');
    if (compress(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(text.data()),
                 static_cast<uLong>(text.size())) != Z_OK)
        throw std::runtime_error("compress failed");
    out.resize(len);
    return out;
}

PdfWriter::PdfWriter(const std::string& header) : out_(header) {}

// The offset is taken before the text is appended, so it points at the object number. Repeating a
// number within a revision replaces its entry.
void PdfWriter::object(uint64_t number, const std::string& body) {
    pending_[number] = {1, out_.size(), 0};
    out_ += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
}

// The head pairs each object number with its offset past /First. Objects 4 "<<>>" and 5 "[]" give
// the head "4 0 5 5 " and /First 8. Their type 2 entries hold the stream's number and an index, a
// form only a cross-reference stream can express.
void PdfWriter::objectStream(uint64_t number, const std::vector<std::pair<uint64_t, std::string>>& objects,
                             uint64_t lengthObject) {
    std::string head, body;
    for (size_t i = 0; i < objects.size(); ++i) {
        head += std::to_string(objects[i].first) + " " + std::to_string(body.size()) + " ";
        body += objects[i].second + "\n";
        pending_[objects[i].first] = {2, number, i};
    }
    const std::string data = deflated(head + body);
    const std::string length = lengthObject ? std::to_string(lengthObject) + " 0 R" : std::to_string(data.size());
    object(number, "<< /Type /ObjStm /N " + std::to_string(objects.size()) + " /First " + std::to_string(head.size()) +
                       " /Filter /FlateDecode /Length " + length + " >>\nstream\n" + data + "\nendstream");
    // Written after the stream, so /Length refers forward to an object not yet read.
    if (lengthObject) object(lengthObject, std::to_string(data.size()));
}

void PdfWriter::raw(const std::string& text) { out_ += text; }

void PdfWriter::xrefTable(const std::string& trailerEntries) {
    const uint64_t at = out_.size();
    std::string table = "xref\n";
    if (!haveSection_) pending_.emplace(0, Entry{0, 0, 65535});
    // Each run of consecutive numbers becomes a subsection: 0, 1, 2 and 5 give "0 3" and "5 1".
    // This relies on pending_ iterating in number order.
    for (auto it = pending_.begin(); it != pending_.end();) {
        auto end = it;
        uint64_t count = 0;
        while (end != pending_.end() && end->first == it->first + count) ++end, ++count;
        table += std::to_string(it->first) + " " + std::to_string(count) + "\n";
        for (; it != end; ++it) {
            // An entry is exactly 20 bytes with its two-byte line end, plus the NUL from snprintf.
            char line[21];
            const bool isFree = it->second.Type == 0;
            std::snprintf(line, sizeof line, "%010llu %05llu %c\r\n", static_cast<unsigned long long>(it->second.A),
                          static_cast<unsigned long long>(isFree ? 65535 : 0), isFree ? 'f' : 'n');
            table += line;
        }
    }
    std::string prev = haveSection_ ? " /Prev " + std::to_string(lastSection_) : "";
    out_ += table + "trailer\n<< " + trailerEntries + prev + " >>\n";
    endRevision(at);
}

void PdfWriter::free(uint64_t number) { pending_[number] = {0, 0, 65535}; }

// The stream lists itself, so its entry is added before the rows are built. With close false,
// pending_ and the /Prev offset stay as they were and no startxref follows, leaving the revision
// open.
void PdfWriter::xrefStream(uint64_t number, const std::string& streamEntries, bool predictor, bool close) {
    const uint64_t at = out_.size();
    pending_[number] = {1, at, 0};
    if (!haveSection_) pending_.emplace(0, Entry{0, 0, 65535});
    std::string rows, index;
    std::string previous(7, '\0');
    for (auto it = pending_.begin(); it != pending_.end();) {
        auto end = it;
        uint64_t count = 0;
        while (end != pending_.end() && end->first == it->first + count) ++end, ++count;
        index += std::to_string(it->first) + " " + std::to_string(count) + " ";
        for (; it != end; ++it) {
            const Entry& e = it->second;
            // Seven bytes, matching /W [1 4 2]: an object at offset 300 gives 01 00 00 01 2C 00
            // 00. Offsets have to fit in 32 bits.
            const std::string row = {static_cast<char>(e.Type),    static_cast<char>(e.A >> 24),
                                     static_cast<char>(e.A >> 16), static_cast<char>(e.A >> 8),
                                     static_cast<char>(e.A),       static_cast<char>(e.B >> 8),
                                     static_cast<char>(e.B)};
            if (predictor) {
                // PNG's Up filter: a tag byte of 2, then each byte's difference from the row
                // above. The first row is compared with zeros, and previous carries over between
                // runs because the rows form one table.
                rows += '\2';
                for (size_t i = 0; i < row.size(); ++i) rows += static_cast<char>(row[i] - previous[i]);
                previous = row;
            } else {
                rows += row;
            }
        }
    }
    const std::string data = deflated(rows);
    std::string dict = "<< /Type /XRef /W [1 4 2] /Index [" + index + "] /Filter /FlateDecode /Length " +
                       std::to_string(data.size()) + " " + streamEntries;
    if (predictor) dict += " /DecodeParms << /Predictor 12 /Columns 7 >>";
    if (haveSection_) dict += " /Prev " + std::to_string(lastSection_);
    out_ += std::to_string(number) + " 0 obj\n" + dict + " >>\nstream\n" + data + "\nendstream\nendobj\n";
    if (close) endRevision(at);
}

// Clearing pending_ makes the next section list only what changes after this point.
void PdfWriter::endRevision(uint64_t sectionAt) {
    out_ += "startxref\n" + std::to_string(sectionAt) + "\n%%EOF\n";
    pending_.clear();
    haveSection_ = true;
    lastSection_ = sectionAt;
}

}  // namespace fixtures
