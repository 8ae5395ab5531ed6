#pragma once
#include <string>

// JSON strings for every JSON output. Strings escape every control character,
// DEL and C1 so that a line never carries a raw terminal control.

// A JSON string of s; ill-formed bytes become U+FFFD.
void appendJsonString(std::string& out, const std::string& s);
// The bytes exactly: a string where they are valid UTF-8, else
// {"base64": "..."} holding the bytes.
void appendJsonLossless(std::string& out, const std::string& s);
