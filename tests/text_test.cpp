#include <gtest/gtest.h>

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
