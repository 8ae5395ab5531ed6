#include "differential.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/file.h"

namespace {

// One scratch folder per process, under TMPDIR if set (a tmpfs there spares
// the disk a rewrite per input); its files are rewritten for every input.
// The name lies in a plain array: the handler that removes the folder at exit
// runs after the destructors of statics made later than it was registered.
const char* scratchFolder() {
    static char path[4096];
    static const bool made = [] {
        const char* base = std::getenv("TMPDIR");
        if (!base || !*base) base = "/tmp";
        const int n = std::snprintf(path, sizeof path, "%s/quorvath-fuzz-XXXXXX", base);
        if (n < 0 || static_cast<size_t>(n) >= sizeof path || !mkdtemp(path)) std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        });
        return true;
    }();
    (void)made;
    return path;
}

}  // namespace

const std::string& writeScratchFile(const uint8_t* data, size_t size, const std::string& name) {
    static std::string path;
    path = std::string(scratchFolder()) + "/" + name;
    platform::OutputFile out;
    if (!out.create(path) || !out.write(data, size) || !out.close()) std::abort();
    return path;
}

namespace {

struct Readings {
    Info Raw, Decoded;
    bool operator!=(const Readings& o) const { return Raw != o.Raw || Decoded != o.Decoded; }
};

void dump(const char* from, const Info& info) {
    for (const auto& [k, v] : info) std::fprintf(stderr, "  %s %s (%zu bytes)\n", from, k.c_str(), v.size());
}

// parseInto(reader, readings) runs the parser over one reading of the input.
template <class ParseInto>
void compare(const uint8_t* data, size_t size, ParseInto parseInto) {
    Readings fromMemory;
    {
        MemoryReader reader(data, size);
        parseInto(reader, fromMemory);
    }
    const std::string& path = writeScratchFile(data, size);
    Readings fromFile;
    {
        platform::InputFile in;
        if (!in.open(path)) std::abort();
        // As the analysis reads a file: its opening page first, then the parser.
        // This reader holds no bytes in memory (data() is null), so every read
        // past the opening page goes through the byte source's pages to the file.
        FileReader reader(in);
        if (reader.readHead() < 0) std::abort();
        parseInto(reader, fromFile);
    }
    if (fromMemory != fromFile) {
        std::fprintf(stderr, "lazy and in-memory reading disagree\n");
        dump("memory:", fromMemory.Raw);
        dump("file:  ", fromFile.Raw);
        dump("memory decoded:", fromMemory.Decoded);
        dump("file decoded:  ", fromFile.Decoded);
        std::abort();
    }
}

}  // namespace

void runDifferential(const uint8_t* data, size_t size, void (*parse)(Reader&, Info&)) {
    compare(data, size, [parse](Reader& r, Readings& out) { parse(r, out.Raw); });
}

void runReadingsDifferential(const uint8_t* data, size_t size, void (*parse)(Reader&, Info&, Info&)) {
    compare(data, size, [parse](Reader& r, Readings& out) { parse(r, out.Raw, out.Decoded); });
}

void runPictureDifferential(const uint8_t* data, size_t size, bool (*picture)(Reader&, EmbeddedPicture&)) {
    compare(data, size, [picture](Reader& r, Readings& out) {
        EmbeddedPicture p;
        if (!picture(r, p)) return;
        if (p.Bytes.size() > maxPictureBytes) std::abort();
        out.Raw["picture"] = p.Bytes;
        out.Raw["orientation"] = std::to_string(p.Orientation);
    });
}
