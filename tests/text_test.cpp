#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/text.h"

using platform::trimSpace;

TEST(Utf, IllFormedInputBecomesReplacementCharacter) {
    EXPECT_EQ(platform::utf8ToUtf16("a\xC3\xA9\xF0\x9F\x98\x80"), u"a\u00E9\U0001F600");
    EXPECT_EQ(platform::utf8ToUtf16("\xFF"
                                    "b"),
              u"\uFFFD"
              "b");
    EXPECT_EQ(platform::utf8ToUtf16("\xE2\x82"), u"\uFFFD\uFFFD");            // cut short
    EXPECT_EQ(platform::utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");            // overlong
    EXPECT_EQ(platform::utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // surrogate
    EXPECT_EQ(platform::utf16ToUtf8(u"\xD800x"),
              "\xEF\xBF\xBD"
              "x");  // lone surrogate
    EXPECT_EQ(platform::utf16ToUtf8(std::u16string(u"a\0b", 3)), std::string("a\0b", 3));
}

TEST(Trim, UnicodeWhiteSpaceAtBothEndsOnly) {
    const struct {
        const char* In;
        const char* Out;
    } cases[] = {
        {"  a b \t\r\n", "a b"},
        {"\xC2\xA0x\xE3\x80\x80", "x"},      // U+00A0 and U+3000
        {"\xC2\x85x\xE2\x80\xA8", "x"},      // U+0085 and U+2028
        {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},  // U+200B is not white space
        {"x \xFF", "x \xFF"},                // an ill-formed byte is kept
        {" \xFF ", "\xFF"},
        {"   ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(trimSpace(c.In), c.Out) << c.In;
}

TEST(CaseMapping, UnicodeBeyondAscii) {
    EXPECT_EQ(platform::toLower(".JPG"), ".jpg");
    EXPECT_EQ(platform::toLower("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(platform::toUpper("\xCE\xB1\xCE\xB2"), "\xCE\x91\xCE\x92");  // Greek
    EXPECT_EQ(platform::toUpper("a\xFF"), "A\xFF");
}

// The queue's duplicate test hashes and compares paths without making their
// keys where it can: it must agree with the keys themselves, on Windows
// across letter case, non-ASCII letters and characters whose folding changes
// their length in UTF-8 (the Kelvin sign folds to "k").
TEST(PathKey, HashAndEqualityAgreeWithTheKey) {
    const std::vector<std::string> paths = {
        "",
        "C:\\Dir\\a.txt",
        "c:\\dIR\\A.TXT",
        "C:\\Dir\\a.txT",
        "C:\\Dir\\b.txt",
        "k",
        "K",
        "\xE2\x84\xAA",
        "\xE2\x84\xAAx",
        "kx",
        "s",
        "\xC5\xBF",
        "\xC3\x89t\xC3\xA9",
        "\xC3\xA9T\xC3\x89",
        "\xC3\xA9t\xC3\xA9!",
        "a\xFF",
        "A\xFF",
        "a\xFE",
        "\xFF",
        "\xCE\xA3\xCF\x82",
        "\xCF\x83\xCF\x83",
        "Ab\xC3\xA9",
        "aB\xC3\x89",
    };
    for (const std::string& a : paths)
        for (const std::string& b : paths) {
            const bool same = platform::pathKey(a) == platform::pathKey(b);
            EXPECT_EQ(platform::samePathKey(a, b), same) << a << " | " << b;
            if (same) {
                EXPECT_EQ(platform::pathKeyHash(a), platform::pathKeyHash(b)) << a << " | " << b;
            }
        }
#ifdef _WIN32
    EXPECT_TRUE(platform::samePathKey("C:\\Dir\\a.txt", "c:\\dIR\\A.TXT"));
    EXPECT_TRUE(platform::samePathKey("\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89"));
#else
    EXPECT_FALSE(platform::samePathKey("C:\\Dir\\a.txt", "c:\\dIR\\A.TXT"));
#endif
}

// The hash takes whole words where it can: a run of bytes, split anywhere,
// must hash as the same bytes added one by one, and paths that differ in a
// byte anywhere, trailing NULs included, must spread over a table's slots.
TEST(ByteHash, RunsAndSingleBytesAgreeAndPathsSpread) {
    std::string bytes;
    for (int i = 0; i < 40; ++i) bytes += static_cast<char>(i * 37 + 200);
    for (size_t n = 0; n <= bytes.size(); ++n) {
        platform::ByteHash single;
        for (size_t i = 0; i < n; ++i) single.add(static_cast<unsigned char>(bytes[i]));
        for (size_t split = 0; split <= n; ++split) {
            platform::ByteHash runs;
            runs.add(std::string_view(bytes).substr(0, split));
            runs.add(std::string_view(bytes).substr(split, n - split));
            ASSERT_EQ(runs.value(), single.value()) << n << " split at " << split;
        }
    }
    std::set<uint64_t> values, slots;
    for (int i = 0; i < 30000; ++i) {
        std::string p = "/tmp/small30k/" + std::to_string(i / 1000) + "/f" + std::to_string(i) + ".jpg";
        if (i % 7 == 0) p.append(static_cast<size_t>(i % 5), '\0');
        platform::ByteHash h;
        h.add(p);
        values.insert(h.value());
        slots.insert(h.value() & 0xFFFF);
    }
    EXPECT_EQ(values.size(), 30000u);
    // 30,000 random values fill about 24,200 of 65,536 slots.
    EXPECT_GT(slots.size(), 23000u);
}
