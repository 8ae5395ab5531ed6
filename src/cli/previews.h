#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "analysis/queuedfile.h"

// --previews DIR: each file's embedded thumbnail, cover or document thumbnail
// written as stored, named by its place in the queue and its name
// ("000001-photo.jpg.jpg"; a name part too long for the file system is
// shortened). A name already taken is skipped with a warning: nothing is
// ever overwritten. At most limit bytes are written in all; a picture past
// that is left out with a warning.
class PreviewWriter {
public:
    PreviewWriter(std::string dir, uint64_t limit) : dir_(std::move(dir)), left_(limit), limit_(limit) {}
    // The file at queue position index (from 0), opened as the analysis
    // opened it: through the folders its walk listed.
    void add(size_t index, const std::string& path, WalkedPlace walked, const std::string& name);
    // False when a preview could not be written.
    bool ok() const { return ok_; }

private:
    std::string dir_;
    uint64_t left_, limit_;
    bool ok_ = true;
};

// The preview file's name: the number, "-", the name part and the
// extension, the name part cut on a UTF-8 boundary where the whole would
// pass the longest name a folder entry takes.
std::string previewFileName(const std::string& number, const std::string& name, const std::string& ext);
