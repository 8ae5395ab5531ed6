// Document-information entries and a rough page count, found by scanning the
// raw bytes of the file's first 4 MiB. The raw reading parses no object
// structure and takes no escapes. The decoded reading resolves the string
// syntax and the text encoding, and adds the header's version, the
// linearization and encryption flags and the page tree's real page count,
// read through the cross-reference sections at the file's end.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "extractors/extractors.h"
#include "extractors/pdf/pdfstring.h"
#include "extractors/pdf/pdfsyntax.h"
#include "extractors/pdf/pdfxref.h"
#include "extractors/source/bufferpool.h"
#include "extractors/source/bytesource.h"
#include "extractors/source/heavyfile.h"
#include "extractors/xmp/xmp.h"

namespace {

constexpr uint64_t pdfLimit = 4ull << 20;

// Entries written as literal strings (PDF 1.7 §14.3.3, Table 317), searched
// in this order; the key is the entry name itself.
constexpr std::array<std::string_view, 8> infoEntries = {
    "Title", "Author", "Subject", "Keywords", "Creator", "Producer", "CreationDate", "ModDate",
};

constexpr std::string_view pageType = "/Type /Page";

bool isDateEntry(std::string_view name) { return name == "CreationDate" || name == "ModDate"; }

// A date as "YYYY-MM-DD HH:MM:SS +HH:MM"; text that is no date stays as it is.
std::string dateText(const std::string& text) {
    std::string date;
    return pdfDate(text, date) ? date : text;
}

// White space as PDF 1.7 §7.2.2 lists it, less NUL: tab, line feed, form
// feed, carriage return and space. Vertical tab is not PDF white space.
bool isPdfSpace(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// Where the value of the entry "/Name" at slash starts, behind the name and
// white space; npos when the name there is another.
size_t valueAt(std::string_view data, size_t slash, std::string_view name) {
    if (data.size() - slash - 1 < name.size() || data.compare(slash + 1, name.size(), name) != 0)
        return std::string_view::npos;
    size_t p = slash + 1 + name.size();
    while (p < data.size() && isPdfSpace(data[p])) ++p;
    return p < data.size() ? p : std::string_view::npos;
}

// The raw value at p: "(" and the bytes up to the first ")" behind it;
// escapes and nesting are not honoured. Returns false when p holds no "(" (a
// reference or a hexadecimal string). noClose is set when there is no ")"
// behind the "(": then no later occurrence of any name can match either.
bool rawLiteralAt(std::string_view data, size_t p, std::string& value, bool& noClose) {
    if (data[p] != '(') return false;
    const size_t close = data.find(')', p + 1);
    if (close == std::string_view::npos) {
        noClose = true;
        return false;
    }
    value.assign(data.substr(p + 1, close - p - 1));
    return true;
}

enum class Decoded { NoString, Found, Unterminated };

// A decoded value is cut past this, never inside a character. A record shows
// at most 1 MiB of its two readings together, so no report ever shows more of
// one value, and eight values of 4 MiB decoded to 12 MiB each no longer take
// 96 MiB while the file is read. The raw value stays whole.
constexpr size_t maxDecodedValue = size_t{1} << 20;

// The decoded value at p: a literal or a hexadecimal string as text. A
// literal string that the data ends inside is Unterminated: the rest of the
// data lies inside it, so no later entry is real either.
Decoded decodedStringAt(std::string_view data, size_t p, std::string& text) {
    std::string bytes;
    if (data[p] == '(') {
        if (!pdfLiteralString(data, p, bytes)) return Decoded::Unterminated;
    } else if (data[p] != '<' || !pdfHexString(data, p, bytes)) {
        return Decoded::NoString;
    }
    text = pdfText(bytes);
    if (text.size() > maxDecodedValue) {
        // A copy, so that the cut frees what it drops.
        size_t cut = maxDecodedValue;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text = text.substr(0, cut);
    }
    return Decoded::Found;
}

// One 4 MiB prefix per core at most is read and scanned at a time: workers
// past the core count pay while they wait on a disk or a share, but more
// prefixes scanned at once than there are cores only push each other out of
// the cache (8 workers on 2 cores took 1.7 times as long over PDFs as 2 did).
// The per-core bound holds for the whole process.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
BufferPool prefixBuffers(pdfLimit);

// Reads the bounded prefix in one piece into the lent buffer.
std::string_view readPrefix(ByteSource& src, char* buf) {
    size_t len = static_cast<size_t>(std::min<uint64_t>(src.size(), pdfLimit));
    auto* out = reinterpret_cast<uint8_t*>(buf);
    if (src.read(0, out, len)) return {buf, len};
    // A short read shrank the data: take what is there now.
    len = static_cast<size_t>(src.size());
    if (src.read(0, out, len)) return {buf, len};
    return {};
}

// "%PDF-1.7" gives "1.7" (§7.5.2); empty when the header holds no version.
std::string headerVersion(std::string_view data) {
    constexpr std::string_view header = "%PDF-";
    if (data.substr(0, header.size()) != header) return {};
    size_t end = header.size();
    while (end < data.size() && end < header.size() + 8 && ((data[end] >= '0' && data[end] <= '9') || data[end] == '.'))
        ++end;
    return std::string(data.substr(header.size(), end - header.size()));
}

// Annex F.2: a linearized file's first object is a dictionary with
// /Linearized. The header and the comment behind it are skipped as comments.
bool firstObjectIsLinearized(std::string_view data) {
    size_t p = 0;
    uint64_t number = 0;
    std::vector<PdfEntry> entries;
    if (!pdfObjectHeaderAt(data, p, number) || pdfDictionaryAt(data, p, entries) != PdfScan::Done) return false;
    return !pdfValue(entries, "Linearized").empty();
}

void parse(Reader& r, Info& info, Info* decoded) {
    ByteSource src(r, pdfLimit);
    const BufferPool::Lease buffer = prefixBuffers.take();
    const std::string_view data = readPrefix(src, buffer.data());
    // Taken after the buffer: whoever holds the permit never waits for a buffer.
    HeavyFilePermit permit;
    uint64_t held = 0;

    // One pass over every "/" serves the eight entries in both readings, each
    // taking its leftmost match, and the page estimate.
    constexpr size_t n = infoEntries.size();
    std::array<std::string, n> values, texts;
    std::array<bool, n> found{}, decodedFound{};
    size_t entriesLeft = n, decodedLeft = decoded ? n : 0;
    bool noClose = false, unterminated = false;
    uint64_t pages = 0;
    for (size_t at = data.find('/'); at != std::string_view::npos; at = data.find('/', at + 1)) {
        // The name's first letter rules out most names without a comparison;
        // most slashes in a PDF start names that are none of these.
        const char first = at + 1 < data.size() ? data[at + 1] : '\0';
        // Each "/Type /Page" counts once; page-tree nodes ("/Type /Pages") count too.
        if (first == pageType[1] && data.compare(at, pageType.size(), pageType) == 0) ++pages;
        const bool rawLooks = entriesLeft > 0 && !noClose;
        const bool decodedLooks = decodedLeft > 0 && !unterminated;
        if (!rawLooks && !decodedLooks) continue;
        for (size_t i = 0; i < n; ++i) {
            if (infoEntries[i][0] != first) continue;
            const bool raw = rawLooks && !found[i], dec = decodedLooks && !decodedFound[i];
            if (!raw && !dec) continue;
            const size_t p = valueAt(data, at, infoEntries[i]);
            if (p == std::string_view::npos) continue;
            if (raw && rawLiteralAt(data, p, values[i], noClose)) {
                found[i] = true;
                --entriesLeft;
                held += values[i].size();
                permit.holding(held);
            }
            if (dec) {
                const Decoded d = decodedStringAt(data, p, texts[i]);
                if (d == Decoded::Unterminated) unterminated = true;
                if (d != Decoded::Found) continue;
                decodedFound[i] = true;
                --decodedLeft;
                held += texts[i].size();
                permit.holding(held);
            }
        }
    }
    info["Pages (approx)"] = std::to_string(pages);
    if (decoded) {
        const PdfStructure structure = readPdfStructure(src, data, permit, held);
        // The strings of an encrypted file are ciphertext (§7.6): no text to show.
        if (!structure.Encrypted) {
            for (size_t i = 0; i < n; ++i) {
                const std::string key(infoEntries[i]);
                // An entry that the decoded walk did not reach keeps its raw text.
                if (decodedFound[i])
                    (*decoded)[key] = isDateEntry(infoEntries[i]) ? dateText(texts[i]) : std::move(texts[i]);
                else if (found[i])
                    (*decoded)[key] = values[i];
            }
        }
        // The estimate is shown only where the page tree gave no count.
        if (!structure.PageCount) (*decoded)["Pages (approx)"] = info["Pages (approx)"];
        const std::string version = headerVersion(data);
        if (!version.empty()) (*decoded)["PDF Version"] = version;
        (*decoded)["Linearized"] = firstObjectIsLinearized(data) ? "Yes" : "No";
        if (structure.TrailerFound) (*decoded)["Encrypted"] = structure.Encrypted ? "Yes" : "No";
        if (structure.PageCount) (*decoded)["Page Count"] = std::to_string(*structure.PageCount);
        // The catalog's XMP packet, found and bounded by the cross-reference
        // walk; its fields stand where the Info dictionary has none.
        Info xmp;
        parseXMP(structure.Metadata, xmp);
        // The Info dictionary's names for what XMP calls the creator, the
        // creator tool and the description (ISO 32000-1 §14.3.2, Table 317's XMP equivalents).
        for (const auto& [from, to] :
             {std::pair{"Artist", "Author"}, std::pair{"Software", "Creator"}, std::pair{"Description", "Subject"}})
            if (auto it = xmp.find(from); it != xmp.end()) {
                std::string value = std::move(it->second);
                xmp.erase(it);
                xmp[to] = std::move(value);
            }
        for (auto& [key, value] : xmp) mergeSecondary(*decoded, key, std::move(value), "XMP ");
    }
    for (size_t i = 0; i < n; ++i)
        if (found[i]) info[std::string(infoEntries[i])] = std::move(values[i]);
}

}  // namespace

void parsePDF(Reader& r, Info& info) { parse(r, info, nullptr); }

void parsePDF(Reader& r, Info& info, Info& decoded) { parse(r, info, &decoded); }
