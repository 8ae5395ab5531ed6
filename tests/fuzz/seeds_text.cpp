/*
 * Feeds the targets that take no file format: paths, raw text, pixel turnings, and the records for
 * the summary and JSON writers. The inputs favour edge cases such as climbing above a root, broken
 * encodings and empty fields.
 */
#include "seeds.h"

using namespace fixtures;

static SeedSet pathSeeds("path", [] {
    std::string prefixes;
    // Each round adds the four characters \\?\, so the drive path starts behind 400 characters of
    // prefix.
    for (int i = 0; i < 100; ++i) prefixes += "\\\\?\\";
    return Seeds{
        {"posix", bytesOf("/a//b/./c/../d/")},
        {"relative", bytesOf("../x/./y/../../..")},
        {"drive", bytesOf("C:\\Users\\..\\a/b\\.\\c\\")},
        {"drive_relative", bytesOf("D:x\\..\\..\\y")},
        {"unc", bytesOf("\\\\server\\share\\a\\..\\..\\b")},
        {"prefixed_unc", bytesOf("\\\\?\\UNC\\server\\share\\a\\..")},
        {"device", bytesOf("\\\\.\\COM1")},
        {"nested_prefixes", bytesOf(prefixes + "C:\\a\\..\\b")},
    };
});

static SeedSet textSeeds("text", [] {
    // The literal in mixed is split so that the e of "Grüße" does not extend \x9F. ill_formed
    // holds an overlong form, a surrogate, a value above U+10FFFF, a cut-off sequence, \xFF and a
    // lone continuation byte. utf16_pairs is little-endian: a valid pair, A, then a lone low and a
    // lone high surrogate.
    return Seeds{
        {"ascii", bytesOf("  plain text\t\n")},
        {"mixed", bytesOf("\xE2\x80\x83Gr\xC3\xBC\xC3\x9F"
                          "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 \xC7\x85\xE3\x80\x80")},
        {"ill_formed", bytesOf(std::string("\xC0\x80\xED\xA0\x80\xF4\x90\x80\x80\xE2\x82\xFF\x80", 13))},
        {"utf16_pairs", Bytes{0x3D, 0xD8, 0x00, 0xDE, 0x41, 0x00, 0x00, 0xDC, 0x00, 0xD8}},
    };
});

// Turnings (odd first byte): orientation, width, height, then two bytes a pixel.
static SeedSet previewSeeds("previews", [] {
    Seeds seeds;
    for (uint8_t orientation = 1; orientation <= 8; ++orientation) {
        Bytes b = {1, orientation, 3, 2};
        // 3 x 2 pixels of two bytes make 12, and every byte differs, so a misplaced pixel shows.
        for (uint8_t p = 0; p < 12; ++p) b.push_back(p);
        seeds.emplace_back("turn_" + std::to_string(orientation), b);
    }
    return seeds;
});

// Records for the summary and the JSON Lines writer: bytes that the targets
// read as counts, keys and values.
static SeedSet summarySeeds("summary", [] {
    return Seeds{
        {"authors", bytesOf("Ann\\xBob\\xCarol 2024:01:02 03:04:05\\x\x01\x02\x03\x01\x05\x10")},
        {"many", Bytes(64, 0x41)},
    };
});

static SeedSet jsonSeeds("json", [] {
    // "\\x" is a backslash and an x between fields, while \x01 is one byte. Two separators in a
    // row leave an empty field.
    return Seeds{
        {"plain", bytesOf("/a/b.txt\\xb.txt\\xText\\xtext/plain\\x1 KB\\x2024\\xOK\\x\\xTitle\\xT\\x\x01\x05\x01\x01")},
        {"controls", bytesOf(std::string("\x1b[31m\x7f\xc2\x85\xff\xfe\\x\0\\x", 13))},
    };
});
