#include "differential.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/file.h"

namespace {

// One scratch folder per process; its files are rewritten for every input.
// The name lies in a plain array: the handler that removes the folder at exit
// runs after the destructors of statics made later than it was registered.
const char* scratchFolder() {
    static char path[] = "/tmp/quorvath-fuzz-XXXXXX";
    static const bool made = [] {
        if (!mkdtemp(path)) std::abort();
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

void runDifferential(const uint8_t* data, size_t size, void (*parse)(Reader&, Info&)) {
    Info fromMemory;
    {
        MemoryReader reader(data, size);
        parse(reader, fromMemory);
    }
    const std::string& path = writeScratchFile(data, size);
    Info fromFile;
    {
        platform::InputFile in;
        if (!in.open(path)) std::abort();
        // As the analysis reads a file: its opening page first, then the parser.
        // This reader holds no bytes in memory (data() is null), so every read
        // past the opening page goes through the byte source's pages to the file.
        FileReader reader(in);
        if (reader.readHead() < 0) std::abort();
        parse(reader, fromFile);
    }
    if (fromMemory != fromFile) {
        std::fprintf(stderr, "lazy and in-memory reading disagree\n");
        for (const auto& [k, v] : fromMemory) std::fprintf(stderr, "  memory: %s (%zu bytes)\n", k.c_str(), v.size());
        for (const auto& [k, v] : fromFile) std::fprintf(stderr, "  file:   %s (%zu bytes)\n", k.c_str(), v.size());
        std::abort();
    }
}
