/*
 * Finds the picture embedded in a file and writes its bytes unchanged to a new file in the chosen
 * folder. A file without one is passed over silently and a taken name only warns, but a failed
 * create, write or close also clears ok_, which stays false for the rest of the run.
 */
#include "cli/previews.h"

#include <charconv>

#include "analysis/preview.h"
#include "cli/output.h"
#include "platform/file.h"
#include "platform/path.h"

void PreviewWriter::add(size_t index, const std::string& path, const std::string& name) {
    const auto p = findPreview(path, PreviewScope::EmbeddedOnly);
    if (!p) return;
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, index + 1).ptr;
    std::string number(digits, end);
    // Index 0 gives "000001"; numbers of seven digits or more keep their full length.
    if (number.size() < 6) number.insert(0, 6 - number.size(), '0');
    const std::string file =
        platform::joinPath(dir_, number + "-" + name + (p->Kind == PictureKind::Png ? ".png" : ".jpg"));
    platform::OutputFile out;
    switch (out.createNew(file)) {
    case platform::CreateNew::Created: break;
    case platform::CreateNew::NameTaken: warn(file + ": exists, preview not written"); return;
    case platform::CreateNew::Failed:
        warn("cannot write " + file + ": " + platform::lastErrorText());
        ok_ = false;
        return;
    }
    if (!out.write(p->Bytes.data(), p->Bytes.size()) || !out.close()) {
        warn("cannot write " + file + ": " + platform::lastErrorText());
        ok_ = false;
    }
}
