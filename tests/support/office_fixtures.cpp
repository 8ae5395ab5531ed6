/*
 * Builds ZIP archives for tests of Office documents, in two ways. zipOf leaves the work to libzip,
 * while rawZipOf writes the records itself from entries whose data, method, CRC and sizes are
 * already set, which gives control over the directory's order and the claimed values. The raw
 * entries come from rawStored, rawDeflated or inflationBomb; the last writes its own deflate bits,
 * so that a huge run needs little memory. buildDocx puts a small word-processing package together
 * from XML parts and zipOf.
 */
#include "support/office_fixtures.h"

#include <stdexcept>
#include <zip.h>
#include <zlib.h>

namespace fixtures {

Bytes zipOf(const std::vector<ZipEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (buffer == nullptr) throw std::runtime_error("zip_source_buffer_create");
    // zip_close releases the reference that the archive took over, so this extra one keeps the
    // buffer alive for reading. zip_source_free below gives it back.
    zip_source_keep(buffer);  // read back after zip_close
    zip_t* za = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (za == nullptr) throw std::runtime_error("zip_open_from_source");
    for (const ZipEntry& e : entries) {
        // The last argument 0 leaves ownership with the caller. libzip does not copy the bytes, so
        // entries must stay unchanged until zip_close has read them.
        zip_source_t* data = zip_source_buffer(za, e.Data.data(), e.Data.size(), 0);
        const zip_int64_t index = data != nullptr ? zip_file_add(za, e.Name.c_str(), data, 0) : -1;
        if (index < 0 || zip_set_file_compression(za, static_cast<zip_uint64_t>(index),
                                                  e.Deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) != 0)
            throw std::runtime_error("cannot add " + e.Name);
    }
    // The entries are compressed and written to the buffer here, so its size is known only after
    // this call.
    if (zip_close(za) != 0) throw std::runtime_error("zip_close");
    zip_stat_t st;
    if (zip_source_stat(buffer, &st) != 0 || zip_source_open(buffer) != 0) throw std::runtime_error("read back");
    Bytes out(st.size);
    const zip_int64_t n = zip_source_read(buffer, out.data(), out.size());
    zip_source_close(buffer);
    zip_source_free(buffer);
    if (n != static_cast<zip_int64_t>(out.size())) throw std::runtime_error("short read back");
    return out;
}

namespace {

uint32_t crcOf(const std::string& text, uint32_t crc = 0) {
    return static_cast<uint32_t>(
        crc32(crc, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

// CRC-32 of a byte repeated n times, by doubling rather than by feeding n bytes.
uint32_t crcOfRun(uint8_t byte, uint64_t n) {
    // 0 is the CRC of empty input, so it is a neutral start for combining, and a run of length 0
    // returns it.
    uLong result = 0;
    uLong power = crc32(0, &byte, 1);  // CRC of 2^k bytes
    // Walks the bits of n, with power holding the CRC of len bytes. For n = 5 the set bits add
    // runs of 1 and 4 bytes. The order in which pieces are joined does not matter, as they consist
    // of the same byte.
    for (uint64_t len = 1; n != 0; n >>= 1, len <<= 1) {
        if (n & 1) result = crc32_combine(result, power, static_cast<z_off_t>(len));
        // Skipped at the highest bit, where a further doubling would not be used.
        if (n > 1) power = crc32_combine(power, power, static_cast<z_off_t>(len));
    }
    return static_cast<uint32_t>(result);
}

// Deflate writes its fields least significant bit first and its Huffman codes
// most significant bit first (RFC 1951 section 3.1.1).
class BitWriter {
public:
    void bits(uint32_t value, int count) {
        for (int i = 0; i < count; ++i) put((value >> i) & 1);
    }
    void code(uint32_t code, int length) {
        for (int i = length - 1; i >= 0; --i) put((code >> i) & 1);
    }
    void storedBlock(const std::string& data, bool final) {
        // The block's length field has 16 bits.
        if (data.size() > 0xFFFF) throw std::runtime_error("stored block too long");
        bits(final ? 1 : 0, 1);
        bits(0, 2);
        // A stored block's length starts on a byte boundary, so the rest of the byte holding the
        // three header bits is left as zeros.
        if (used_ != 0) flush();
        const auto len = static_cast<uint16_t>(data.size());
        putU16le(out_, len);
        // The format repeats the length as its one's complement, which lets a reader detect a
        // damaged block.
        putU16le(out_, static_cast<uint16_t>(~len));
        append(out_, data);
    }
    Bytes finish() {
        if (used_ != 0) flush();
        // The bytes are moved out, so this must be the last call on the writer.
        return std::move(out_);
    }

private:
    void put(uint32_t bit) {
        // Bits fill the byte from its least significant end; bits() and code() differ only in the
        // order in which they hand them over.
        acc_ |= static_cast<uint8_t>(bit << used_);
        if (++used_ == 8) flush();
    }
    void flush() {
        out_.push_back(acc_);
        acc_ = 0;
        used_ = 0;
    }
    Bytes out_;
    uint8_t acc_ = 0;
    int used_ = 0;
};

// A dynamic-Huffman block (RFC 1951 section 3.2.7) whose only codes are
// end-of-block and length 258, one bit each, and distance 1: every copy of
// 258 bytes of the previous byte costs two bits.
void runBlock(BitWriter& w, uint64_t copies) {
    constexpr int lengthCodes = 286, distanceCodes = 1;
    w.bits(0, 1);  // not final
    w.bits(2, 2);  // dynamic Huffman codes
    // The counts are stored less their minimum: 286 - 257 = 29, and 1 - 1 = 0 for the distances.
    w.bits(lengthCodes - 257, 5);
    w.bits(distanceCodes - 1, 5);
    // Code-length code: symbol 1 (a length of 1) and symbol 18 (a run of
    // zeros) get one bit each; in the format's permuted order, symbol 18 is
    // third and symbol 1 eighteenth.
    const int order[] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
    // Symbol 1 is the eighteenth in the permuted order, so 18 lengths have to be sent; the field
    // holds that number less 4.
    w.bits(18 - 4, 4);
    for (int symbol : order) w.bits(symbol == 1 || symbol == 18 ? 1 : 0, 3);
    // Of two one-bit codes, the canonical order gives 0 to the lower symbol, so symbol 1 is 0 and
    // symbol 18 is 1.
    const auto one = [&] { w.code(0, 1); };
    // Symbol 18 is followed by seven bits holding n - 11, so one call can cover 11 to 138 zeros.
    const auto zeros = [&](int n) { w.code(1, 1), w.bits(static_cast<uint32_t>(n - 11), 7); };
    // 138 + 118 = 256, which takes two calls because one cannot reach that far. The lengths must
    // add up to exactly 286 + 1 across these calls.
    zeros(138), zeros(118);  // literals 0..255 unused
    one();                   // 256, end of block
    zeros(28);               // lengths 257..284 unused
    // Length 258 and distance 1 have no extra bits, so a copy is just its two one-bit codes.
    one();                   // 285, length 258
    one();                   // distance code 0, distance 1
    // Canonical codes: end of block is 0, length 258 is 1; distance 1 is 0.
    for (uint64_t i = 0; i < copies; ++i) w.code(1, 1), w.code(0, 1);
    // End of block. The next block's header follows at the very next bit, without alignment.
    w.code(0, 1);
}

RawZipEntry entryOf(const std::string& name, Bytes data, uint16_t method, const std::string& text) {
    // The CRC and the uncompressed size describe text, while data is what the archive holds; for a
    // stored entry the two are the same bytes.
    return {name, std::move(data), method, crcOf(text), static_cast<uint32_t>(text.size())};
}

constexpr uint16_t zipVersion = 20;                    // 2.0: deflate
constexpr uint16_t dosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01

// The fields a local header and its central directory entry share: from the
// version needed to extract through the extra field's length.
void putHeaderFields(Bytes& out, const RawZipEntry& e) {
    putU16le(out, zipVersion);  // needed to extract
    putU16le(out, 0);           // flags
    putU16le(out, e.Method);
    putU16le(out, 0);  // time
    putU16le(out, dosDate);
    putU32le(out, e.Crc);
    // The compressed size is measured from the data, while the CRC and uncompressed size are taken
    // from the entry unchecked. An entry can thus claim values that its data does not have.
    putU32le(out, static_cast<uint32_t>(e.Data.size()));
    putU32le(out, e.UncompressedSize);
    putU16le(out, static_cast<uint16_t>(e.Name.size()));
    putU16le(out, 0);  // extra field
}

}  // namespace

Bytes deflateOf(const std::string& text) {
    z_stream z{};
    // Negative window bits give raw deflate without the zlib header and checksum, which is the
    // form a ZIP entry holds.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // deflateBound gives room for the worst case, so a single call with Z_FINISH can complete the
    // stream.
    Bytes out(deflateBound(&z, static_cast<uLong>(text.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    // Checked after deflateEnd so that the stream's memory is released before the throw.
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
    return out;
}

RawZipEntry rawStored(const std::string& name, const std::string& data) {
    return entryOf(name, bytesOf(data), zipStored, data);
}

RawZipEntry rawDeflated(const std::string& name, const std::string& data) {
    return entryOf(name, deflateOf(data), zipDeflated, data);
}

// The output is a stored block with prefix, a block of 258-byte copies, and a final stored block
// with the rest of the run and suffix. For a runLength of 1000, three copies give 774 bytes and
// the last block starts with the other 226. At two bits a copy, the compressed size is roughly a
// thousandth of the run.
RawZipEntry inflationBomb(const std::string& name, const std::string& prefix, uint64_t runLength,
                          const std::string& suffix) {
    // The first copy reaches one byte back, so there must already be output to repeat.
    if (prefix.empty()) throw std::runtime_error("the run repeats the last byte of prefix");
    const char byte = prefix.back();
    const uint64_t total = prefix.size() + runLength + suffix.size();
    // The size fields have 32 bits, and total is stored in one of them.
    if (total > 0xFFFFFFFFu) throw std::runtime_error("needs ZIP64");
    BitWriter w;
    // prefix is limited to 65535 bytes by the stored block; suffix shares its block with up to 257
    // bytes of the run.
    w.storedBlock(prefix, false);
    runBlock(w, runLength / 258);
    w.storedBlock(std::string(runLength % 258, byte) + suffix, true);
    uint32_t crc = crcOf(prefix);
    // The CRC of the whole is joined from its three parts in output order, so the run is not
    // expanded here either. Each call needs the length of the part being added.
    crc = static_cast<uint32_t>(
        crc32_combine(crc, crcOfRun(static_cast<uint8_t>(byte), runLength), static_cast<z_off_t>(runLength)));
    crc = static_cast<uint32_t>(crc32_combine(crc, crcOf(suffix), static_cast<z_off_t>(suffix.size())));
    return {name, w.finish(), zipDeflated, crc, static_cast<uint32_t>(total)};
}

Bytes rawZipOf(const std::vector<RawZipEntry>& entries, const std::vector<size_t>& centralOrder) {
    // An empty order means the order of the entries. Otherwise the list may leave an index out or
    // repeat it, while each entry still gets its local header and data.
    std::vector<size_t> order = centralOrder;
    if (order.empty())
        for (size_t i = 0; i < entries.size(); ++i) order.push_back(i);
    if (order.size() > 0xFFFF) throw std::runtime_error("needs ZIP64");

    Bytes out;
    // Indexed by position in entries, not by place in the central directory, so reordering the
    // directory keeps each record tied to its own local header.
    std::vector<uint32_t> offsets;
    for (const RawZipEntry& e : entries) {
        offsets.push_back(static_cast<uint32_t>(out.size()));
        putU32le(out, 0x04034b50);  // local file header
        putHeaderFields(out, e);
        append(out, e.Name);
        append(out, e.Data);
    }
    const auto centralStart = static_cast<uint32_t>(out.size());
    for (size_t i : order) {
        // An index outside entries makes at() throw.
        const RawZipEntry& e = entries.at(i);
        putU32le(out, 0x02014b50);  // central directory file header
        putU16le(out, zipVersion);  // made by
        putHeaderFields(out, e);
        putU16le(out, 0);  // comment
        putU16le(out, 0);  // disk
        putU16le(out, 0);  // internal attributes
        putU32le(out, 0);  // external attributes
        putU32le(out, offsets[i]);
        append(out, e.Name);
    }
    // Taken before the end record is written, since that record is not part of the directory's
    // size.
    const auto centralSize = static_cast<uint32_t>(out.size() - centralStart);
    putU32le(out, 0x06054b50);  // end of central directory
    putU16le(out, 0);
    putU16le(out, 0);
    // The count is stored twice: for this disk and for the whole archive. It counts directory
    // records, which can differ from the number of local entries.
    putU16le(out, static_cast<uint16_t>(order.size()));
    putU16le(out, static_cast<uint16_t>(order.size()));
    putU32le(out, centralSize);
    putU32le(out, centralStart);
    putU16le(out, 0);  // comment
    return out;
}

// children is inserted without escaping, so it must be well-formed XML and use only the prefixes
// declared here or its own.
std::string corePropsXml(const std::string& children) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
           "<cp:coreProperties"
           " xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\""
           " xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\""
           " xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\""
           " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">" +
           children + "</cp:coreProperties>";
}

std::string appPropsXml(const std::string& children) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
           "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\""
           " xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">" +
           children + "</Properties>";
}

Bytes buildDocx() {
    const std::string contentTypes =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\""
        " ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "<Override PartName=\"/docProps/core.xml\""
        " ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
        "<Override PartName=\"/docProps/app.xml\""
        " ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
        "</Types>";
    const std::string rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" Target=\"word/document.xml\"/></Relationships>";
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:body><w:p><w:r><w:t>Quarterly figures</w:t></w:r></w:p></w:body></w:document>";
    const std::string core = corePropsXml(
        "<dc:title>Quarterly Report</dc:title><dc:subject>Finance</dc:subject>"
        "<dc:creator>Ada Lovelace</dc:creator><cp:keywords>q3, revenue</cp:keywords>"
        "<dc:description>Figures for the third quarter</dc:description>"
        "<cp:lastModifiedBy>Charles Babbage</cp:lastModifiedBy><cp:revision>4</cp:revision>"
        "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2023-07-01T09:30:00Z</dcterms:created>"
        "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2023-10-02T17:05:00Z</dcterms:modified>");
    const std::string app = appPropsXml(
        "<Template>Normal.dotm</Template><TotalTime>42</TotalTime><Pages>3</Pages><Words>512</Words>"
        "<Characters>2918</Characters><Application>Microsoft Office Word</Application>"
        "<DocSecurity>0</DocSecurity><Lines>24</Lines><Paragraphs>6</Paragraphs>"
        "<CharactersWithSpaces>3424</CharactersWithSpaces><AppVersion>16.0000</AppVersion>");
    // These names must agree with the PartName values in contentTypes, which have a leading slash,
    // and with the Target in rels, which has none.
    return zipOf({{"[Content_Types].xml", contentTypes},
                  {"_rels/.rels", rels},
                  {"word/document.xml", document},
                  {"docProps/core.xml", core},
                  {"docProps/app.xml", app}});
}

}  // namespace fixtures
