#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "extractors/info.h"
#include "platform/fileattr.h"

// The record of one analysed file.
struct Meta {
    std::string Path;
    std::string Name;
    std::string Type;
    std::string MIME;
    std::string Size;
    std::string Modified;
    ::Info Info;  // the type of the same name, qualified because the member shares it
    std::string Status;
    // What Size and Modified show, as the file system gave it: for output
    // that a program reads. Empty when the file could not be examined.
    std::optional<uint64_t> SizeBytes;
    std::optional<platform::UnixTime> ModifiedAt;
};
