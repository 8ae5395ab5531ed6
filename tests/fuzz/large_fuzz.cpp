#include <cstdio>
#include <cstdlib>
#include <string>

#include "analysis/preview.h"
#include "extractors/duration.h"
#include "extractors/extractors.h"
#include "extractors/mp3/mp3picture.h"
#include "stretched.h"

// The readers of formats whose files run to many MiB, over a file stretched
// from the input (stretched.h), so that the reads past each bound are
// reached: the PDF cross-reference fetches past the 4 MiB prefix and the
// object streams they lead to, the MP3 tag and frames past 2 MiB and the
// trailer at the real end, the WAV chunks past 4 MiB. The first byte picks
// the reader; the rest is the stretched file.
namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

uint32_t le32(const StretchedReader& r, uint64_t off) {
    return uint32_t{r.at(off)} | uint32_t{r.at(off + 1)} << 8 | uint32_t{r.at(off + 2)} << 16 |
           uint32_t{r.at(off + 3)} << 24;
}

bool idAt(const StretchedReader& r, uint64_t off, const char* id) {
    for (int k = 0; k < 4; ++k)
        if (r.at(off + k) != static_cast<uint8_t>(id[k])) return false;
    return true;
}

// A PCM WAV laid out plainly (a 16-byte format chunk, then a data chunk that
// runs to the end or past it) lasts its held data over sample rate times
// block align, whatever its average bytes per second says.
void checkPlainWavDuration(const StretchedReader& r, const Info& decoded) {
    if (r.size() < 44 || !idAt(r, 0, "RIFF") || !idAt(r, 8, "WAVE") || !idAt(r, 12, "fmt ") || le32(r, 16) != 16 ||
        !idAt(r, 36, "data"))
        return;
    const uint32_t tag = le32(r, 20) & 0xFFFF;
    const uint64_t rate = le32(r, 24), align = le32(r, 32) & 0xFFFF;
    if (tag != 1 || rate * align == 0 || rate * align > UINT32_MAX) return;
    const uint64_t held = r.size() - 44, declared = le32(r, 40);
    if (declared < held) return;  // more chunks behind the data could change the format
    const std::string want = durationText(static_cast<double>(held) / static_cast<double>(rate * align));
    const auto got = decoded.find("Duration");
    if (want.empty() ? got != decoded.end() : got == decoded.end() || got->second != want) {
        std::fprintf(stderr, "want duration '%s', got '%s'\n", want.c_str(),
                     got == decoded.end() ? "none" : got->second.c_str());
        fail("a plain PCM WAV's duration is not its data over rate times block align");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 + StretchedReader::headerBytes) return 0;
    StretchedReader r(data + 1, size - 1);
    Info info, decoded;
    switch (data[0] % 4) {
    case 0: parsePDF(r, info, decoded); break;
    case 1: {
        parseMP3(r, info, decoded);
        // A located cover lies inside the file and begins as its type says.
        PictureLocation at;
        if (locateMp3Picture(r, at)) {
            if (at.Offset > r.size() || at.Length > r.size() - at.Offset || at.Length == 0 ||
                at.Length > maxPictureBytes)
                fail("a located cover does not lie inside the file");
            if (r.at(at.Offset) != (at.Mime == "image/png" ? 0x89 : 0xFF)) fail("a located cover has another type");
        }
        const auto preview = findPreview(r, ".mp3");
        if (preview && preview->Bytes.size() > maxPictureBytes) fail("a cover past the picture bound");
        break;
    }
    case 2:
        parseRIFF(r, info, decoded);
        checkPlainWavDuration(r, decoded);
        break;
    default: parsePNG(r, info, decoded); break;
    }
    return 0;
}
