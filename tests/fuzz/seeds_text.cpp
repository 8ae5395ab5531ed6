/*
 * Registers seeds for the path and the text target: POSIX and Windows path forms with dot parts,
 * and text as UTF-8 or as little-endian UTF-16 units.
 */
#include "seeds.h"

using namespace fixtures;

static SeedSet pathSeeds("path", [] {
    std::string prefixes;
    // One hundred prefixes of four characters put 400 characters ahead of the drive letter.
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
    // The ill-formed bytes are an overlong form, a surrogate, a value above U+10FFFF, a sequence
    // cut short by FF and a stray continuation byte. The UTF-16 units are a pair, a letter, a lone
    // low and a lone high surrogate.
    return Seeds{
        {"ascii", bytesOf("  plain text\t\n")},
        {"mixed", bytesOf("\xE2\x80\x83Gr\xC3\xBC\xC3\x9F"
                          "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 \xC7\x85\xE3\x80\x80")},
        {"ill_formed", bytesOf(std::string("\xC0\x80\xED\xA0\x80\xF4\x90\x80\x80\xE2\x82\xFF\x80", 13))},
        {"utf16_pairs", Bytes{0x3D, 0xD8, 0x00, 0xDE, 0x41, 0x00, 0x00, 0xDC, 0x00, 0xD8}},
    };
});
