/*
 * Tests a record's decoded values against a wanted value and words that match for display. The
 * keys are alternatives: one that fits is enough.
 */
#include "app/valuematch.h"

#include "platform/text.h"

namespace {

constexpr const char* makeKey = "Camera Make";
constexpr const char* modelKey = "Camera Model";

std::string trimmedValue(const Info& info, const std::string& key) {
    const auto it = info.find(key);
    return it == info.end() ? std::string() : platform::trimSpace(it->second);
}

}  // namespace

bool holdsValue(const Meta& m, const ValueMatch& match) {
    // A missing key reads as empty text, so an empty Value would otherwise match files that lack
    // the key.
    if (match.Value.empty()) return false;
    for (const std::string& key : match.Keys) {
        if (key == makeKey || key == modelKey) {
            const std::string make = trimmedValue(m.Decoded, makeKey);
            const std::string model = trimmedValue(m.Decoded, modelKey);
            // Make "Acme" and model "X1" compare as "Acme X1" under either key; "X1" alone fits
            // only when the make is empty.
            const std::string device = make.empty() ? model : model.empty() ? make : make + " " + model;
            if (device == match.Value) return true;
        } else if (trimmedValue(m.Decoded, key) == match.Value) {
            return true;
        }
    }
    return false;
}

std::string describeMatch(const ValueMatch& match) {
    std::string out;
    for (const std::string& key : match.Keys) {
        if (!out.empty()) out += ", ";
        out += key;
    }
    return out + ": " + match.Value;
}
