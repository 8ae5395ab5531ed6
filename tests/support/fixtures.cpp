/*
 * Gives tests UTF-8 paths, a temporary folder that removes itself, whole-file reads and writes,
 * and helpers that append to a byte vector. Path text enters the filesystem library through fsPath
 * and comes back through utf8Of. The put and append functions grow the vector they are given, so a
 * builder lays out a format by calling them in field order.
 */
#include "support/fixtures.h"

#include <atomic>
#include <fstream>
#include <random>
#include <stdexcept>

#include "platform/path.h"

namespace fixtures {

std::filesystem::path fsPath(const std::string& utf8) {
    // The char8_t string makes the path constructor read the bytes as UTF-8; a plain std::string
    // would be read in the platform's narrow encoding.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8Of(const std::filesystem::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The counter keeps names distinct within one process even if the random value repeats.
        const auto candidate = base / ("quorvath-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
        // The result is false when the folder already exists, so a taken name leads to another
        // attempt.
        if (std::filesystem::create_directory(candidate)) {
            root_ = std::filesystem::canonical(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // Folders made unreadable by a test are made readable again first.
    for (auto it = std::filesystem::recursive_directory_iterator(
             root_, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code ignore;
        // Links are left alone because changing permissions would follow them to a target outside
        // the folder. The change comes before the increment that descends into the folder.
        if (it->is_directory(ignore) && !it->is_symlink(ignore))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignore);
    }
    std::filesystem::remove_all(root_, ec);
}

std::string TempDir::path(const std::string& rel) const {
    std::string out = utf8Of(root_);
    if (rel.empty()) return out;
    std::string r = rel;
    for (char& c : r)
        if (c == '/') c = platform::pathSeparator;
    return platform::joinPath(out, r);
}

void writeFile(const std::string& path, const Bytes& bytes) {
    const auto parent = fsPath(path).parent_path();
    // A bare file name has an empty parent, and there is no folder to create.
    if (!parent.empty()) std::filesystem::create_directories(parent);
    std::ofstream f(fsPath(path), std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

void writeFile(const std::string& path, const std::string& text) { writeFile(path, bytesOf(text)); }

Bytes readFile(const std::string& path) {
    std::ifstream f(fsPath(path), std::ios::binary);
    // A file that cannot be opened gives an empty vector, the same as an empty file.
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

void putU16be(Bytes& b, uint16_t v) { b.push_back(uint8_t(v >> 8)), b.push_back(uint8_t(v)); }
void putU16le(Bytes& b, uint16_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
void putU32be(Bytes& b, uint32_t v) { putU16be(b, uint16_t(v >> 16)), putU16be(b, uint16_t(v)); }
void putU32le(Bytes& b, uint32_t v) { putU16le(b, uint16_t(v)), putU16le(b, uint16_t(v >> 16)); }
void append(Bytes& b, const std::string& text) { b.insert(b.end(), text.begin(), text.end()); }
void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

}  // namespace fixtures
