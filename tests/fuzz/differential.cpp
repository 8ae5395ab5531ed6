#include "differential.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/file.h"

namespace {

// One scratch file per process, rewritten for every input.
const std::string& scratchPath() {
    static const std::string path = [] {
        char tmpl[] = "/tmp/quorvath-fuzz-XXXXXX";
        const int fd = mkstemp(tmpl);
        if (fd < 0) std::abort();
        close(fd);
        std::atexit([] { unlink(scratchPath().c_str()); });
        return std::string(tmpl);
    }();
    return path;
}

}  // namespace

const std::string& writeScratchFile(const uint8_t* data, size_t size) {
    const std::string& path = scratchPath();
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
