// Writes every registered seed to OUTDIR/TARGET/NAME.
#include <cstdio>
#include <filesystem>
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
        for (const auto& [name, bytes] : make()) fixtures::writeFile((dir / name).string(), bytes);
    }
    return 0;
}
