#pragma once
#include <cstddef>
#include <string>

// --previews DIR: each file's embedded thumbnail, cover or document thumbnail
// written as stored, named by its place in the queue and its name
// ("000001-photo.jpg.jpg"). A name already taken is skipped with a warning:
// nothing is ever overwritten.
class PreviewWriter {
public:
    explicit PreviewWriter(std::string dir) : dir_(std::move(dir)) {}
    // The file at queue position index (from 0).
    void add(size_t index, const std::string& path, const std::string& name);
    // False when a preview could not be written.
    bool ok() const { return ok_; }

private:
    std::string dir_;
    bool ok_ = true;
};
