#pragma once
#include <string>
#include <string_view>
#include <vector>

// A strict reader of one JSON value (RFC 8259), for the targets that check
// what the JSON writers make: the text must be valid UTF-8, hold no raw
// control character, and parse whole.
struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object } Type = Kind::Null;
    std::string Text;  // a string's decoded bytes, a number's or a literal's text
    std::vector<JsonValue> Items;
    // An object's members in order, duplicates kept: names and values apart,
    // since a pair cannot hold the type it is part of.
    std::vector<std::string> Names;
    std::vector<JsonValue> Values;
    const JsonValue* member(std::string_view name) const;
};

// False with why set when text is not one JSON value (surrounding white space allowed).
bool parseJson(std::string_view text, JsonValue& out, std::string& why);

// The bytes a lossless field holds: a string as is, or {"base64": "..."} decoded.
// False when the value is neither.
bool losslessBytes(const JsonValue& v, std::string& out);

// True when s is well-formed UTF-8 (no surrogates, no overlong forms).
bool validUtf8(std::string_view s);
