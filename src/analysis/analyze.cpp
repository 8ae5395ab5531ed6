#include "analysis/analyze.h"

#include <algorithm>
#include <cstring>

#include "analysis/format.h"
#include "analysis/mime.h"
#include "analysis/recordcap.h"
#include "extractors/extractors.h"
#include "extractors/readable.h"
#include "extractors/source/heavyfile.h"
#include "extractors/source/reader.h"
#include "platform/errorreason.h"
#include "platform/file.h"
#include "platform/fileattr.h"
#include "platform/localtime.h"
#include "platform/path.h"
#include "platform/text.h"

namespace {

// The length test comes first, so memcmp never reads past the n bytes of a short head.
bool startsWith(const unsigned char* head, size_t n, const char* sig, size_t len) {
    return n >= len && std::memcmp(head, sig, len) == 0;
}

}  // namespace

Family recognise(const unsigned char* head, size_t n, const std::string& ext) {
    if (startsWith(head, n, "\xFF\xD8\xFF", 3)) return Family::JPEG;
    if (startsWith(head, n, "\x89PNG\r\n\x1A\n", 8)) return Family::PNG;
    if (startsWith(head, n, "%PDF", 4)) return Family::PDF;
    if (startsWith(head, n, "ID3", 3) || platform::toLower(ext) == ".mp3") return Family::MP3;
    if (startsWith(head, n, "RIFF", 4)) return Family::RIFF;
    if (startsWith(head, n, "PK\x03\x04", 4)) return Family::ZIP;
    return Family::Other;
}

bool readableMayRecognise(Family exact) {
    // JPEG, PNG and PDF files are read whole by their own readers; an ID3 tag
    // may stand before FLAC or AAC audio, and RIFF and ZIP hold other forms.
    return exact == Family::Other || exact == Family::MP3 || exact == Family::RIFF || exact == Family::ZIP;
}

// The high half of a byte comes first: 0x4A gives 4 and then 10, so "4a". With n of 0 the result
// is empty.
std::string hexSignature(const unsigned char* head, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        s += digits[head[i] >> 4];
        s += digits[head[i] & 0x0F];
    }
    return s;
}

Meta analyzeFile(const std::string& p) { return analyzeQueued({p, {}}); }

Meta analyzeQueued(const QueuedFile& f) {
    const HeavyFileScope heavy;
    const std::string& p = f.Path;
    Meta m;
    m.Path = p;
    m.Walked = f.Walked;
    m.Name = platform::lastElement(p);
    m.Status = "OK";

    // The open file tells its size and time; only a file that does not open
    // (a folder, pipe or device, or one held by another program) is asked by
    // name, so that its record still shows them.
    platform::InputFile file;
    const bool opened = file.open(p, f.Walked.From, f.Walked.Regular);
    const std::string notOpened = opened ? std::string() : platform::lastErrorReason();
    platform::FileAttr attr;
    if (opened) {
        attr.Size = file.size();
        attr.Modified = file.modified();
    } else if (!platform::fileAttr(p, true, attr, f.Walked.From)) {
        m.Status = "Error";
        m.Error = notOpened;
        return m;
    }
    m.Size = fmtBytes(static_cast<int64_t>(attr.Size));
    m.SizeBytes = attr.Size;
    m.ModifiedAt = attr.Modified;
    platform::LocalTime lt;
    if (platform::toLocalTime(attr.Modified, lt)) m.Modified = platform::formatDateTime(lt);
    const std::string ext = platform::extensionOf(p);
    m.Type = typeName(ext);
    m.MIME = mimeLookup(platform::toLower(ext));
    if (!opened) {
        m.Status = "Error";
        m.Error = attr.IsFolder ? "a folder" : notOpened;
        return m;
    }
    FileReader reader(file);
    if (reader.readHead() < 0) {
        // A failing read is not an empty file: report it, as a failed open is.
        m.Status = "Error";
        m.Error = "read error";
        return m;
    }
    const unsigned char* head = reader.head();
    const size_t n = std::min(reader.headLength(), signatureLength);

    const Family family = recognise(head, n, ext);
    switch (family) {
    case Family::JPEG: parseJPEG(reader, m.Info, m.Decoded); break;
    case Family::PNG: parsePNG(reader, m.Info, m.Decoded); break;
    case Family::PDF: parsePDF(reader, m.Info, m.Decoded); break;
    case Family::MP3: parseMP3(reader, m.Info, m.Decoded); break;
    case Family::RIFF: parseRIFF(reader, m.Info, m.Decoded); break;
    // Office values are UTF-8 already, and a signature is its own reading.
    case Family::ZIP: parseOffice(reader, m.Info, m.Decoded); break;
    case Family::Other:
        m.Info["File Signature"] = hexSignature(head, n);
        m.Decoded = m.Info;
        break;
    }
    if (readableMayRecognise(family)) {
        if (const ReadableFormat* format = findReadableFormat(reader)) {
            Info readable;
            format->parse(reader, readable);
            m.Decoded = std::move(readable);
        }
    }
    capReadings(m.Info, m.Decoded);
    return m;
}
