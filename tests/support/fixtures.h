#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<uint8_t>;

// A path from UTF-8 text on every system.
std::filesystem::path fsPath(const std::string& utf8);
std::string utf8Of(const std::filesystem::path& p);

// A fresh folder under the system's temporary folder, removed with its content.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // The folder itself, or a path below it ("a/b.txt" uses the platform separator).
    std::string path(const std::string& rel = "") const;

private:
    std::filesystem::path root_;
};

void writeFile(const std::string& path, const Bytes& bytes);
void writeFile(const std::string& path, const std::string& text);
Bytes readFile(const std::string& path);
Bytes bytesOf(const std::string& text);

// Appends integers in the given byte order.
void putU16be(Bytes& b, uint16_t v);
void putU16le(Bytes& b, uint16_t v);
void putU32be(Bytes& b, uint32_t v);
void putU32le(Bytes& b, uint32_t v);
void append(Bytes& b, const std::string& text);
void append(Bytes& b, const Bytes& more);

}  // namespace fixtures
