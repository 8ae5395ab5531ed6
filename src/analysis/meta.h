#pragma once
#include <string>
#include <vector>

#include "extractors/info.h"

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
};
