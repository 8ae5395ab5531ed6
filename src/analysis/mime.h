#pragma once
#include <string>
#include <utility>
#include <vector>

// The MIME type of a lower-cased extension (with its dot), or empty. The
// built-in table is extended once per process from the system's registry.
std::string mimeLookup(const std::string& lowerExt);

// Applies the registry rules to (extension, "Content Type") pairs: invalid
// media types are dropped, ".js" ignores "text/plain", and a "text/" type
// without charset gets "; charset=utf-8". Exposed for tests.
std::vector<std::pair<std::string, std::string>> acceptedRegistryTypes(
    const std::vector<std::pair<std::string, std::string>>& raw);

// Whether s parses as a media type: type "/" subtype, then "; name=value" parameters.
bool isMediaType(const std::string& s);
