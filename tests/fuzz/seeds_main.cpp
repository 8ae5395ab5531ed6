// Writes every registered seed to OUTDIR/TARGET/NAME, and once more to
// OUTDIR/analyze/TARGET_NAME for the target that runs the whole analysis.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "seeds.h"

namespace {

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
        for (const auto& [name, bytes] : make()) {
            fixtures::writeFile((dir / name).string(), bytes);
            fixtures::writeFile((whole / (std::string(target) + "_" + name)).string(), bytes);
        }
    }
    return 0;
}
