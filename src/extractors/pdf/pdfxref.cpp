#include "extractors/pdf/pdfxref.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "extractors/pdf/pdfsyntax.h"
#include "extractors/source/inflatebudget.h"

namespace {

// startxref sits in the last 1024 bytes (PDF 1.7 §7.5.5, Annex H).
constexpr size_t tailBytes = 1024;
// An object or a trailer is read in a small window first and, when it runs
// past it, once more in a large one; nothing longer is taken.
constexpr size_t smallWindow = 1024;
constexpr size_t largeWindow = 64 << 10;
// Updates chained through /Prev; a longer chain, or one that comes back to a
// section already read, ends the walk.
constexpr size_t maxSections = 32;
constexpr size_t maxSubsections = 4096;
constexpr size_t maxIndexValues = 2 * 4096;
// A cross-reference or object stream's encoded bytes; all that is read past
// the prefix is bounded as well.
constexpr uint64_t maxStreamBytes = 4 << 20;
constexpr uint64_t maxExtraBytes = 16 << 20;
// An XMP packet of a document is some KiB; one of more than this is not read.
constexpr uint64_t maxMetadataBytes = 4 << 20;
// §7.5.8.2: each field of a cross-reference stream entry, in bytes.
constexpr uint64_t maxFieldWidth = 8;
// §7.5.4: "nnnnnnnnnn ggggg n" and its end of line; some writers use a
// one-byte end of line, so 19 to 21 bytes are taken.
constexpr size_t entryText = 18;

struct Entry {
    enum Kind { Free, InFile, InStream } Type = Free;
    uint64_t A = 0;  // the offset, or the object stream's number
    uint64_t B = 0;  // the index inside the object stream
};

struct Subsection {
    uint64_t First, Count, EntriesAt, Width;
};

struct Section {
    bool IsStream = false;
    // A table whose trailer names a cross-reference stream (§7.5.8.4): an
    // object it lists as free may still be in that stream, the next section.
    bool FreeDefers = false;
    std::vector<Subsection> Table;
    std::string Rows;
    std::array<uint64_t, 3> W{};
    std::vector<uint64_t> Index;
};

struct Trailer {
    bool Encrypt = false;
    std::optional<uint64_t> Root, Prev, XRefStm;
};

void takeTrailer(const std::vector<PdfEntry>& d, Trailer& t) {
    uint64_t v = 0;
    t.Encrypt = !pdfValue(d, "Encrypt").empty();
    if (pdfReference(pdfValue(d, "Root"), v)) t.Root = v;
    if (pdfUnsigned(pdfValue(d, "Prev"), v)) t.Prev = v;
    if (pdfUnsigned(pdfValue(d, "XRefStm"), v)) t.XRefStm = v;
}

// "stream" and its end of line behind a stream's dictionary (§7.3.8.1); a
// lone CR is taken too.
bool streamDataAt(std::string_view d, size_t& p) {
    if (!pdfKeywordAt(d, p, "stream")) return false;
    if (p < d.size() && d[p] == '\r') ++p;
    if (p < d.size() && d[p] == '\n') ++p;
    return p <= d.size();
}

// Only FlateDecode or no filter at all.
bool flateOrNone(std::string_view filter, bool& flate) {
    flate = !filter.empty();
    if (!flate || pdfIsName(filter, "FlateDecode")) return true;
    if (filter.size() < 2 || filter.front() != '[' || filter.back() != ']') return false;
    size_t p = pdfSkipSpace(filter, 1);
    const std::string_view rest = filter.substr(p, filter.size() - 1 - p);
    const size_t end = rest.find_last_not_of(" \t\r\n\f");
    return end != std::string_view::npos && pdfIsName(rest.substr(0, end + 1), "FlateDecode");
}

uint8_t paeth(uint8_t a, uint8_t b, uint8_t c) {
    const int p = int{a} + int{b} - int{c};
    const int pa = std::abs(p - int{a}), pb = std::abs(p - int{b}), pc = std::abs(p - int{c});
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Undoes the PNG predictors (§7.4.4.4, one byte per sample) in place: each
// row of columns + 1 bytes becomes columns bytes. A partial last row is dropped.
bool unpredict(std::string& data, uint64_t columns) {
    if (columns == 0 || columns >= data.size()) return false;
    const size_t cols = static_cast<size_t>(columns);
    const size_t rows = data.size() / (cols + 1);
    auto* d = reinterpret_cast<uint8_t*>(data.data());
    for (size_t r = 0; r < rows; ++r) {
        const uint8_t filter = d[r * (cols + 1)];
        const size_t in = r * (cols + 1) + 1, out = r * cols;
        for (size_t i = 0; i < cols; ++i) {
            const uint8_t x = d[in + i];
            const uint8_t a = i > 0 ? d[out + i - 1] : 0;
            const uint8_t b = r > 0 ? d[out - cols + i] : 0;
            const uint8_t c = r > 0 && i > 0 ? d[out - cols + i - 1] : 0;
            uint8_t v = 0;
            switch (filter) {
            case 0: v = x; break;
            case 1: v = static_cast<uint8_t>(x + a); break;
            case 2: v = static_cast<uint8_t>(x + b); break;
            case 3: v = static_cast<uint8_t>(x + (a + b) / 2); break;
            case 4: v = static_cast<uint8_t>(x + paeth(a, b, c)); break;
            default: return false;
            }
            d[out + i] = v;
        }
    }
    data.resize(rows * cols);
    return true;
}

bool isEntryEnd(char c) { return c == ' ' || c == '\r' || c == '\n'; }

uint64_t field(const uint8_t* p, uint64_t width) {
    uint64_t v = 0;
    for (uint64_t i = 0; i < width; ++i) v = v << 8 | p[i];
    return v;
}

class XrefReader {
public:
    XrefReader(ByteSource& src, std::string_view prefix, HeavyFilePermit& permit, uint64_t heldBefore)
        : src_(src), prefix_(prefix), permit_(permit), heldBefore_(heldBefore) {}

    PdfStructure read() {
        PdfStructure out;
        std::optional<uint64_t> next = startxref(), root;
        std::vector<uint64_t> visited;
        auto seen = [&](uint64_t off) { return std::find(visited.begin(), visited.end(), off) != visited.end(); };
        while (next && !seen(*next) && sections_.size() < maxSections) {
            visited.push_back(*next);
            Section s;
            Trailer t;
            if (!readSection(*next, s, t)) break;
            out.TrailerFound = true;
            out.Encrypted = out.Encrypted || t.Encrypt;
            if (!root) root = t.Root;
            sections_.push_back(std::move(s));
            if (t.XRefStm && !sections_.back().IsStream && !seen(*t.XRefStm)) {
                visited.push_back(*t.XRefStm);
                Section x;
                Trailer xt;
                if (readSection(*t.XRefStm, x, xt) && x.IsStream) {
                    sections_.back().FreeDefers = true;
                    out.Encrypted = out.Encrypted || xt.Encrypt;
                    sections_.push_back(std::move(x));
                }
            }
            next = t.Prev;
        }
        if (root) out.PageCount = pageCount(*root);
        if (root && !out.Encrypted) readMetadata(*root);
        out.Metadata = std::move(metadata_);
        out.ExtraBytes = extra_;
        return out;
    }

private:
    // The bytes [off, off + len), fewer at the file's end: from the prefix
    // where it holds them, else read. Valid until the next call.
    std::string_view fetch(uint64_t off, uint64_t len) {
        const uint64_t total = src_.fileSize();
        if (off >= total) return {};
        len = std::min(len, total - off);
        if (off <= prefix_.size() && len <= prefix_.size() - off)
            return prefix_.substr(static_cast<size_t>(off), static_cast<size_t>(len));
        if (off >= windowAt_ && off - windowAt_ <= window_.size() && len <= window_.size() - (off - windowAt_))
            return std::string_view(window_).substr(static_cast<size_t>(off - windowAt_), static_cast<size_t>(len));
        if (extra_ > maxExtraBytes || len > maxExtraBytes - extra_) return {};
        window_.resize(static_cast<size_t>(len));
        charge();
        if (!src_.readFromFile(off, reinterpret_cast<uint8_t*>(window_.data()), window_.size())) {
            window_.clear();
            return {};
        }
        extra_ += len;
        windowAt_ = off;
        return window_;
    }

    // pending: a buffer being filled that none of the members holds yet.
    void charge(uint64_t pending = 0) {
        uint64_t held = heldBefore_ + window_.size() + objectStream_.size() + metadata_.size() + pending;
        for (const Section& s : sections_) held += s.Rows.size();
        permit_.holding(held);
    }

    std::optional<uint64_t> startxref() {
        const uint64_t total = src_.fileSize();
        const uint64_t at = total - std::min<uint64_t>(total, tailBytes);
        const std::string_view tail = fetch(at, tailBytes);
        const size_t keyword = tail.rfind("startxref");
        if (keyword == std::string_view::npos) return std::nullopt;
        size_t p = keyword + 9;
        uint64_t off = 0;
        if (!pdfUnsignedAt(tail, p, off)) return std::nullopt;
        return off;
    }

    // The dictionary at off into entries, which stay valid until the next fetch.
    bool dictionaryAt(uint64_t off, std::vector<PdfEntry>& entries, uint64_t& end) {
        for (const size_t window : {smallWindow, largeWindow}) {
            const std::string_view d = fetch(off, window);
            size_t p = 0;
            const PdfScan s = pdfDictionaryAt(d, p, entries);
            if (s == PdfScan::Done) {
                end = off + p;
                return true;
            }
            if (s == PdfScan::Bad || d.size() < window) return false;
        }
        return false;
    }

    bool readSection(uint64_t off, Section& s, Trailer& t) {
        const std::string_view d = fetch(off, smallWindow);
        size_t p = 0;
        if (pdfKeywordAt(d, p, "xref")) return readTable(off + p, s, t);
        uint64_t number = 0;
        p = 0;
        if (pdfObjectHeaderAt(d, p, number)) return readXrefStream(off + p, s, t);
        return false;
    }

    // §7.5.4: subsections of "first count" and fixed-width entries, then the
    // trailer. Only the headers are read; entries are read when looked up.
    bool readTable(uint64_t pos, Section& s, Trailer& t) {
        for (size_t n = 0; n <= maxSubsections; ++n) {
            const std::string_view d = fetch(pos, smallWindow);
            size_t p = 0;
            if (pdfKeywordAt(d, p, "trailer")) {
                std::vector<PdfEntry> entries;
                uint64_t end = 0;
                if (!dictionaryAt(pos + p, entries, end)) return false;
                takeTrailer(entries, t);
                return true;
            }
            uint64_t first = 0, count = 0;
            if (n == maxSubsections || !pdfUnsignedAt(d, p, first) || !pdfUnsignedAt(d, p, count)) return false;
            p = pdfSkipSpace(d, p);
            uint64_t width = entryText + 2;
            if (count > 0) {
                if (d.size() - p < entryText + 1 || !entryAt(d.substr(p, entryText))) return false;
                size_t eol = 0;
                while (eol < 3 && p + entryText + eol < d.size() && isEntryEnd(d[p + entryText + eol])) ++eol;
                if (eol == 0) return false;
                width = entryText + eol;
            }
            const uint64_t entriesAt = pos + p;
            const uint64_t total = src_.fileSize();
            if (entriesAt > total || count > (total - entriesAt) / width) return false;
            s.Table.push_back({first, count, entriesAt, width});
            pos = entriesAt + count * width;
        }
        return false;
    }

    static bool entryAt(std::string_view e, Entry* out = nullptr) {
        if (e.size() < entryText || e[10] != ' ' || e[16] != ' ' || (e[17] != 'n' && e[17] != 'f')) return false;
        uint64_t off = 0, gen = 0;
        if (!pdfUnsigned(e.substr(0, 10), off) || !pdfUnsigned(e.substr(11, 5), gen)) return false;
        if (out) {
            out->Type = e[17] == 'n' ? Entry::InFile : Entry::Free;
            out->A = off;
        }
        return true;
    }

    // §7.5.8: a stream object with /Type /XRef; its dictionary is the trailer.
    bool readXrefStream(uint64_t dictAt, Section& s, Trailer& t) {
        std::vector<PdfEntry> d;
        uint64_t end = 0;
        if (!dictionaryAt(dictAt, d, end) || !pdfIsName(pdfValue(d, "Type"), "XRef")) return false;
        takeTrailer(d, t);
        std::vector<uint64_t> w, index;
        uint64_t length = 0, size = 0;
        if (!pdfUnsignedArray(pdfValue(d, "W"), w, 3) || w.size() != 3) return false;
        for (uint64_t x : w)
            if (x > maxFieldWidth) return false;
        if (w[0] + w[1] + w[2] == 0) return false;
        if (!pdfValue(d, "Index").empty()) {
            if (!pdfUnsignedArray(pdfValue(d, "Index"), index, maxIndexValues) || index.size() % 2 != 0) return false;
        } else {
            if (!pdfUnsigned(pdfValue(d, "Size"), size)) return false;
            index = {0, size};
        }
        bool flate = false;
        uint64_t predictor = 1, columns = 1;
        if (!pdfUnsigned(pdfValue(d, "Length"), length) || !flateOrNone(pdfValue(d, "Filter"), flate)) return false;
        if (!decodeParms(pdfValue(d, "DecodeParms"), predictor, columns)) return false;
        if (!streamData(end, length, flate, s.Rows)) return false;
        if (predictor >= 10 && !unpredict(s.Rows, columns)) return false;
        if (predictor > 1 && predictor < 10) return false;
        s.IsStream = true;
        s.W = {w[0], w[1], w[2]};
        s.Index = std::move(index);
        charge();
        return true;
    }

    // §7.4.4.4 parameters: PNG predictors over one byte per sample only.
    static bool decodeParms(std::string_view parms, uint64_t& predictor, uint64_t& columns) {
        if (parms.empty()) return true;
        std::vector<PdfEntry> p;
        size_t at = 0;
        if (pdfDictionaryAt(parms, at, p) != PdfScan::Done) return false;
        uint64_t v = 0;
        if (pdfUnsigned(pdfValue(p, "Predictor"), v)) predictor = v;
        if (pdfUnsigned(pdfValue(p, "Columns"), v)) columns = v;
        if (pdfUnsigned(pdfValue(p, "Colors"), v) && v != 1) return false;
        if (pdfUnsigned(pdfValue(p, "BitsPerComponent"), v) && v != 8) return false;
        return true;
    }

    // The data of the stream whose dictionary ends at dictEnd, inflated
    // under the file's budget.
    bool streamData(uint64_t dictEnd, uint64_t length, bool flate, std::string& out) {
        const std::string_view d = fetch(dictEnd, 32);
        size_t p = 0;
        if (!streamDataAt(d, p) || length > maxStreamBytes) return false;
        const std::string_view data = fetch(dictEnd + p, length);
        if (data.size() != length) return false;
        if (!flate) {
            if (length > maxInflatedPerFile - inflated_) return false;
            inflated_ += length;
            charge(length);
            out.assign(data);
            return true;
        }
        return inflateAll(data, out);
    }

    // A zlib stream, whole or as far as it is intact; false when the file's
    // budget ends it first.
    bool inflateAll(std::string_view in, std::string& out) {
        z_stream zs{};
        if (inflateInit(&zs) != Z_OK) return false;
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        zs.avail_in = static_cast<uInt>(in.size());  // at most maxStreamBytes
        out.clear();
        int rc = Z_OK;
        char buf[16384];
        while (rc == Z_OK) {
            const uint64_t room = maxInflatedPerFile - inflated_;
            if (room == 0) break;
            const size_t take = static_cast<size_t>(std::min<uint64_t>(sizeof buf, room));
            zs.next_out = reinterpret_cast<Bytef*>(buf);
            zs.avail_out = static_cast<uInt>(take);
            rc = inflate(&zs, Z_NO_FLUSH);
            const size_t got = take - zs.avail_out;
            inflated_ += got;
            out.append(buf, got);
            if (got > 0) charge(out.capacity());
        }
        inflateEnd(&zs);
        return rc != Z_OK && rc != Z_MEM_ERROR;
    }

    bool tableEntry(const Section& s, uint64_t number, Entry& e, bool& found) {
        for (const Subsection& sub : s.Table) {
            if (number < sub.First || number - sub.First >= sub.Count) continue;
            found = true;
            const std::string_view d = fetch(sub.EntriesAt + (number - sub.First) * sub.Width, entryText);
            return entryAt(d, &e);
        }
        return true;
    }

    static void streamEntry(const Section& s, uint64_t number, Entry& e, bool& found) {
        const uint64_t row = s.W[0] + s.W[1] + s.W[2];
        const uint64_t rows = s.Rows.size() / row;
        uint64_t base = 0;
        for (size_t i = 0; i + 1 < s.Index.size() && base < rows; i += 2) {
            const uint64_t first = s.Index[i], count = s.Index[i + 1];
            if (number >= first && number - first < count) {
                if (number - first >= rows - base) return;
                found = true;
                const auto* p = reinterpret_cast<const uint8_t*>(s.Rows.data()) + (base + number - first) * row;
                const uint64_t type = s.W[0] == 0 ? 1 : field(p, s.W[0]);
                e.A = field(p + s.W[0], s.W[1]);
                e.B = field(p + s.W[0] + s.W[1], s.W[2]);
                // §7.5.8.3: any other type is a reference to the null object.
                e.Type = type == 1 ? Entry::InFile : type == 2 ? Entry::InStream : Entry::Free;
                return;
            }
            base += std::min(count, rows - base);
        }
    }

    // The newest entry of an object; false when none is in use.
    bool locate(uint64_t number, Entry& e) {
        for (const Section& s : sections_) {
            bool found = false;
            if (s.IsStream) {
                streamEntry(s, number, e, found);
            } else if (!tableEntry(s, number, e, found)) {
                return false;
            }
            if (!found) continue;
            if (e.Type == Entry::Free && s.FreeDefers) continue;
            return e.Type != Entry::Free;
        }
        return false;
    }

    // The bytes of an object's value, valid until the next fetch or object
    // stream; empty when it cannot be read.
    std::string_view object(uint64_t number) {
        Entry e;
        if (!locate(number, e)) return {};
        if (e.Type == Entry::InStream) return objectInStream(number, e.A, e.B);
        for (const size_t window : {smallWindow, largeWindow}) {
            const std::string_view d = fetch(e.A, window);
            size_t p = 0;
            uint64_t header = 0;
            if (!pdfObjectHeaderAt(d, p, header) || header != number) return {};
            const size_t from = pdfSkipSpace(d, p);
            const PdfScan s = pdfSkipObject(d, p);
            if (s == PdfScan::Done) return d.substr(from, p - from);
            if (s == PdfScan::Bad || d.size() < window) return {};
        }
        return {};
    }

    // §7.5.7: the index-th object of the object stream, which must be an
    // object of the file itself, never one inside another stream.
    std::string_view objectInStream(uint64_t number, uint64_t stream, uint64_t index) {
        if (!loadObjectStream(stream)) return {};
        const std::string_view data(objectStream_);
        const std::string_view header = data.substr(0, static_cast<size_t>(first_));
        size_t p = 0;
        uint64_t n = 0, off = 0;
        for (uint64_t i = 0; i <= index; ++i)
            if (i >= count_ || !pdfUnsignedAt(header, p, n) || !pdfUnsignedAt(header, p, off)) return {};
        if (n != number || off > data.size() - first_) return {};
        const std::string_view body = data.substr(static_cast<size_t>(first_ + off));
        size_t q = pdfSkipSpace(body, 0);
        const size_t from = q;
        if (pdfSkipObject(body, q) != PdfScan::Done) return {};
        return body.substr(from, q - from);
    }

    bool loadObjectStream(uint64_t stream) {
        if (loadedStream_ && *loadedStream_ == stream) return true;
        loadedStream_.reset();
        objectStream_.clear();
        Entry e;
        if (!locate(stream, e) || e.Type != Entry::InFile) return false;
        const std::string_view d = fetch(e.A, smallWindow);
        size_t p = 0;
        uint64_t header = 0;
        if (!pdfObjectHeaderAt(d, p, header) || header != stream) return false;
        std::vector<PdfEntry> dict;
        uint64_t end = 0;
        if (!dictionaryAt(e.A + p, dict, end) || !pdfIsName(pdfValue(dict, "Type"), "ObjStm")) return false;
        uint64_t count = 0, first = 0, length = 0, lengthObject = 0;
        bool flate = false;
        if (!pdfUnsigned(pdfValue(dict, "N"), count) || !pdfUnsigned(pdfValue(dict, "First"), first)) return false;
        if (!flateOrNone(pdfValue(dict, "Filter"), flate) || !pdfValue(dict, "DecodeParms").empty()) return false;
        const bool direct = pdfUnsigned(pdfValue(dict, "Length"), length);
        if (!direct && (!pdfReference(pdfValue(dict, "Length"), lengthObject) || !lengthOf(lengthObject, length)))
            return false;
        if (!streamData(end, length, flate, objectStream_) || first > objectStream_.size()) {
            objectStream_.clear();
            return false;
        }
        loadedStream_ = stream;
        count_ = count;
        first_ = first;
        return true;
    }

    // An indirect /Length: an integer object of the file itself.
    bool lengthOf(uint64_t number, uint64_t& length) {
        Entry e;
        if (!locate(number, e) || e.Type != Entry::InFile) return false;
        const std::string_view d = fetch(e.A, smallWindow);
        size_t p = 0;
        uint64_t header = 0;
        return pdfObjectHeaderAt(d, p, header) && header == number && pdfUnsignedAt(d, p, length);
    }

    // §7.7.2 and §7.7.3.2: the catalog's /Pages, the page tree's root, and its /Count.
    std::optional<uint64_t> pageCount(uint64_t root) {
        std::vector<PdfEntry> d;
        uint64_t pages = 0, count = 0;
        if (!dictionaryOf(root, d) || !pdfReference(pdfValue(d, "Pages"), pages)) return std::nullopt;
        if (!dictionaryOf(pages, d)) return std::nullopt;
        const std::string_view value = pdfValue(d, "Count");
        if (pdfUnsigned(value, count)) return count;
        uint64_t ref = 0;
        if (!pdfReference(value, ref)) return std::nullopt;
        if (pdfUnsigned(object(ref), count)) return count;
        return std::nullopt;
    }

    // §14.3.2: the catalog's /Metadata, a stream of the file itself (a stream
    // is never inside an object stream), FlateDecode or unfiltered, inflated
    // under the file's budget. A packet longer than the bound is not read.
    void readMetadata(uint64_t root) {
        std::vector<PdfEntry> d;
        uint64_t number = 0, length = 0, lengthObject = 0;
        if (!dictionaryOf(root, d) || !pdfReference(pdfValue(d, "Metadata"), number)) return;
        Entry e;
        if (!locate(number, e) || e.Type != Entry::InFile) return;
        const std::string_view h = fetch(e.A, smallWindow);
        size_t p = 0;
        uint64_t header = 0, end = 0;
        if (!pdfObjectHeaderAt(h, p, header) || header != number) return;
        std::vector<PdfEntry> dict;
        bool flate = false;
        if (!dictionaryAt(e.A + p, dict, end) || !flateOrNone(pdfValue(dict, "Filter"), flate) ||
            !pdfValue(dict, "DecodeParms").empty())
            return;
        const bool direct = pdfUnsigned(pdfValue(dict, "Length"), length);
        if (!direct && (!pdfReference(pdfValue(dict, "Length"), lengthObject) || !lengthOf(lengthObject, length)))
            return;
        if (!streamData(end, length, flate, metadata_) || metadata_.size() > maxMetadataBytes) metadata_.clear();
    }

    bool dictionaryOf(uint64_t number, std::vector<PdfEntry>& d) {
        const std::string_view o = object(number);
        size_t p = 0;
        return pdfDictionaryAt(o, p, d) == PdfScan::Done;
    }

    ByteSource& src_;
    const std::string_view prefix_;
    HeavyFilePermit& permit_;
    const uint64_t heldBefore_;
    std::vector<Section> sections_;
    std::string window_;
    uint64_t windowAt_ = 0;
    uint64_t extra_ = 0;
    uint64_t inflated_ = 0;
    std::optional<uint64_t> loadedStream_;
    std::string objectStream_;
    uint64_t count_ = 0, first_ = 0;
    std::string metadata_;
};

}  // namespace

PdfStructure readPdfStructure(ByteSource& src, std::string_view prefix, HeavyFilePermit& permit, uint64_t heldBefore) {
    return XrefReader(src, prefix, permit, heldBefore).read();
}
