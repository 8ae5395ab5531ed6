#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "analysis/orientation.h"
#include "analysis/preview.h"
#include "analyze_extensions.h"
#include "cli/output.h"
#include "cli/previews.h"
#include "differential.h"
#include "jsoncheck.h"

// What --previews writes for one file written from the input, and the
// turning of a picture by its orientation. The input's first byte picks
// which (its low bit) and the file's extension; for a preview four bytes give
// the run's limit and one the name's length in pairs of bytes, then the name
// and the file. For the turning: the orientation, the width and height, and
// the pixels.
namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

size_t warnings = 0;

void checkName(const std::string& name, const std::string& ext) {
    const std::string file = previewFileName("000001", name, ext);
    if (file.size() > 255) fail("a preview name past the longest a folder entry takes");
    if (file.compare(0, 7, "000001-") != 0 || file.size() < 7 + ext.size() ||
        file.compare(file.size() - ext.size(), ext.size(), ext) != 0)
        fail("a preview name lost its number or extension");
    const std::string part = file.substr(7, file.size() - 7 - ext.size());
    if (name.compare(0, part.size(), part) != 0) fail("a preview name's part is not the start of the name");
    if (validUtf8(name) && !validUtf8(part)) fail("a preview name cut inside a character");
}

void preview(const uint8_t* data, size_t size) {
    if (size < 6) return;
    const std::string ext = analyzeExtensions[(data[0] >> 1) % std::size(analyzeExtensions)];
    const uint64_t limit =
        (uint64_t{data[1]} | uint64_t{data[2]} << 8 | uint64_t{data[3]} << 16 | uint64_t{data[4]} << 24);
    const size_t nameLength = std::min<size_t>(size_t{data[5]} * 2, size - 6);
    // A name as a walk gives it: one folder entry, never empty.
    std::string name(reinterpret_cast<const char*>(data + 6), nameLength);
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), '\0', '_');
    if (name.empty()) name = "file";
    checkName(name, ".jpg");
    const size_t fileAt = 6 + nameLength;
    const std::string path = writeScratchFile(data + fileAt, size - fileAt, "input" + ext);
    const std::filesystem::path dir = std::filesystem::path(path).parent_path() / "previews";
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directory(dir);

    PreviewWriter writer(dir.string(), limit);
    warnings = 0;
    writer.add(0, path, {}, name);
    // The same name once more: never overwritten, only warned about.
    writer.add(0, path, {}, name);
    if (!writer.ok()) fail("a preview could not be written to a folder that takes it");
    const auto found = findPreview(path, PreviewScope::EmbeddedOnly);
    uint64_t written = 0;
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        ++files;
        written += entry.file_size();
        if (!found || entry.file_size() != found->Bytes.size()) fail("a preview that is not the file's picture");
    }
    if (files > 1) fail("a preview written twice");
    if (written > limit) fail("previews past the run's limit");
    if (found && found->Bytes.size() > maxPictureBytes) fail("a preview past the picture bound");
    const bool fits = found && found->Bytes.size() <= limit;
    if (found && files != (fits ? 1u : 0u)) fail("a preview within the limit left out, or one past it written");
    // The second add is skipped (its name is taken, or the limit is spent); a
    // picture past the limit is left out both times. Each with one warning.
    if (found && warnings != (fits ? 1u : 2u)) fail("a preview left out or skipped without its warning");
}

uint16_t inverse(uint16_t orientation) { return orientation == 6 ? 8 : orientation == 8 ? 6 : orientation; }

void turn(const uint8_t* data, size_t size) {
    if (size < 4) return;
    const uint16_t orientation = data[1] % 12;
    const uint32_t width = data[2] % 48, height = data[3] % 48;
    std::vector<uint32_t> pixels;
    for (size_t i = 4; i + 1 < size; i += 2) pixels.push_back(uint32_t{data[i]} << 8 | data[i + 1]);
    uint32_t shownWidth, shownHeight;
    orientedSize(orientation, width, height, shownWidth, shownHeight);
    const bool swaps = orientation >= 5 && orientation <= 8;
    if (shownWidth != (swaps ? height : width) || shownHeight != (swaps ? width : height))
        fail("the shown size is not the stored size turned");
    const std::vector<uint32_t> shown = orientPixels(pixels, width, height, orientation);
    if (pixels.size() != size_t{width} * height) {
        if (!shown.empty()) fail("pixels of another count than the size turned");
        return;
    }
    if (shown.size() != pixels.size()) fail("the turned picture has another number of pixels");
    if (orientation < 1 || orientation > 8) {
        if (shown != pixels) fail("an unknown orientation turned the picture");
        return;
    }
    // Turning back gives the stored picture.
    if (orientPixels(shown, shownWidth, shownHeight, inverse(orientation)) != pixels)
        fail("turning back does not give the stored picture");
}

}  // namespace

// The command line's warning, counted here in place of the console.
void warn(const std::string&) { ++warnings; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1)
        turn(data, size);
    else
        preview(data, size);
    return 0;
}
