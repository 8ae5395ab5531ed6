/*
 * Saves the picture embedded in a file under a name made from its queue position. The picture is
 * found, named and held against the bytes left before a file is created, so one past the limit
 * leaves nothing on disk. A taken name only warns; a failed create, write or close also turns ok()
 * false.
 */
#include "cli/previews.h"

#include <charconv>

#include "analysis/preview.h"
#include "cli/output.h"
#include "platform/file.h"
#include "platform/path.h"

namespace {

// NAME_MAX on POSIX, in bytes; Windows counts UTF-16 units, of which UTF-8
// never has more than bytes.
constexpr size_t maxLeafBytes = 255;

}  // namespace

std::string previewFileName(const std::string& number, const std::string& name, const std::string& ext) {
    const size_t fixed = number.size() + 1 + ext.size();
    size_t keep = name.size();
    if (fixed + keep > maxLeafBytes) {
        // With "000001" and ".jpg", fixed is 11 and 244 bytes of the name stay. name[keep] is the
        // first byte dropped, so a continuation byte there means the cut splits a character.
        keep = maxLeafBytes - fixed;
        // Back to the first byte of a character: never half of one.
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    }
    return number + "-" + name.substr(0, keep) + ext;
}

void PreviewWriter::add(size_t index, const std::string& path, WalkedPlace walked, const std::string& name) {
    const auto p = findPreview(path, PreviewScope::EmbeddedOnly, walked);
    if (!p) return;
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, index + 1).ptr;
    std::string number(digits, end);
    if (number.size() < 6) number.insert(0, 6 - number.size(), '0');
    const std::string file =
        platform::joinPath(dir_, previewFileName(number, name, p->Kind == PictureKind::Png ? ".png" : ".jpg"));
    // Also keeps the subtraction below from wrapping.
    if (p->Bytes.size() > left_) {
        warn(file + ": preview left out, past --previews-limit of " + std::to_string(limit_) + " bytes");
        return;
    }
    platform::OutputFile out;
    switch (out.createNew(file)) {
    case platform::CreateNew::Created: break;
    case platform::CreateNew::NameTaken: warn(file + ": exists, preview not written"); return;
    case platform::CreateNew::Failed:
        warn("cannot write " + file + ": " + platform::lastErrorText());
        ok_ = false;
        return;
    }
    // Charged before the write, so a failed one still uses its share.
    left_ -= p->Bytes.size();
    if (!out.write(p->Bytes.data(), p->Bytes.size()) || !out.close()) {
        warn("cannot write " + file + ": " + platform::lastErrorText());
        ok_ = false;
    }
}
