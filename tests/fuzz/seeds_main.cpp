// Writes every registered seed to OUTDIR/TARGET/NAME, and each seed of a file
// format once more to OUTDIR/analyze/TARGET_NAME for the target that runs the
// whole analysis, behind the byte that gives the file its usual extension,
// and to OUTDIR/previews/TARGET_NAME for the previews writer, behind that
// byte, a limit of 16 MiB and a name.
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "analyze_extensions.h"
#include "seeds.h"

namespace {

// The extension a file of each format's seeds usually has; targets not listed
// take other inputs than files.
const std::map<std::string_view, std::string_view> fileExtensions = {
    {"jpeg", ".jpg"}, {"exif", ""},     {"png", ".png"},  {"pdf", ".pdf"},   {"mp3", ".mp3"},
    {"riff", ".wav"}, {"zip", ".docx"}, {"xml", ".txt"},  {"webp", ".webp"}, {"gif", ".gif"},
    {"bitmap", ""},   {"psd", ""},      {"svg", ".svg"},  {"flac", ""},      {"ogg", ""},
    {"aiff", ""},     {"aac", ""},      {"matroska", ""}, {"avi", ".avi"},   {"asf", ""},
};

std::vector<std::pair<const char*, Seeds (*)()>>& registry() {
    static std::vector<std::pair<const char*, Seeds (*)()>> sets;
    return sets;
}

}  // namespace

SeedSet::SeedSet(const char* target, Seeds (*make)()) { registry().emplace_back(target, make); }

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds OUTDIR\n");
        return 2;
    }
    for (const auto& [target, make] : registry()) {
        const std::filesystem::path dir = std::filesystem::path(argv[1]) / target;
        std::filesystem::create_directories(dir);
        const std::filesystem::path whole = std::filesystem::path(argv[1]) / "analyze";
        std::filesystem::create_directories(whole);
        const std::filesystem::path previews = std::filesystem::path(argv[1]) / "previews";
        std::filesystem::create_directories(previews);
        const auto ext = fileExtensions.find(target);
        for (const auto& [name, bytes] : make()) {
            fixtures::writeFile((dir / name).string(), bytes);
            if (ext == fileExtensions.end()) continue;
            fixtures::Bytes file{analyzeExtensionByte(ext->second)};
            fixtures::append(file, bytes);
            fixtures::writeFile((whole / (std::string(target) + "_" + name)).string(), file);
            // The low bit clear picks the preview; the name is 4 pairs of bytes.
            fixtures::Bytes preview{static_cast<uint8_t>(analyzeExtensionByte(ext->second) << 1), 0, 0, 0, 1, 4};
            fixtures::append(preview, std::string("photo.jp"));
            fixtures::append(preview, bytes);
            fixtures::writeFile((previews / (std::string(target) + "_" + name)).string(), preview);
        }
    }
    return 0;
}
