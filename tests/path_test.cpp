#include <gtest/gtest.h>

#include "platform/path.h"
#include "platform/pathclean.h"

TEST(CleanPath, WindowsRules) {
    const struct {
        const char* In;
        const char* Out;
    } cases[] = {
        {"C:/Data//a/./b/../c.txt", "C:\\Data\\a\\c.txt"},
        {"C:\\", "C:\\"},
        {"C:\\..\\..", "C:\\"},
        {"C:\\a\\", "C:\\a"},
        {"\\\\server\\share\\a\\..\\b", "\\\\server\\share\\b"},
        {"\\\\server\\share\\..\\..", "\\\\server\\share"},
        {"//server/share/x/", "\\\\server\\share\\x"},
        {"\\\\?\\C:\\a\\..\\b", "\\\\?\\C:\\b"},
        {"\\\\?\\UNC\\srv\\sh\\a\\.\\b", "\\\\?\\UNC\\srv\\sh\\a\\b"},
        // A longer run of separators before "?" or "." reads as the prefix,
        // as the UNC root it would collapse into does.
        {"\\\\\\\\?\\..\\x", "\\\\?\\x"},
        {"\\\\\\.\\C:\\a", "\\\\.\\C:\\a"},
        // Only a letter names a drive.
        {"\\.\\:.", "\\:."},
        {"1:\\a\\..", "1:"},
        // A name with a colon that the cleaning brings to the front stays a name.
        {"\\\\.\\.\\U:x\\a", "\\\\.\\.\\U:x\\a"},
        {"b\\..\\c:.", ".\\c:."},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::cleanWindowsPath(c.In), c.Out) << c.In;
}

TEST(CleanPath, PosixRules) {
    EXPECT_EQ(platform::cleanPosixPath("/a//b/./c/../d/"), "/a/b/d");
    EXPECT_EQ(platform::cleanPosixPath("/../.."), "/");
    EXPECT_EQ(platform::cleanPosixPath("/"), "/");
}

TEST(PathParts, ExtensionStopsAtEitherSeparator) {
    const struct {
        const char* Path;
        const char* Ext;
    } cases[] = {
        {"C:\\d\\photo.JPG", ".JPG"},
        {"/d/my.photos/readme", ""},
        {"C:\\my.photos\\readme", ""},
        {"/d/archive.tar.gz", ".gz"},
        {"/d/.hidden", ".hidden"},
        {"/d/x.", "."},
        {"noext", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::extensionOf(c.Path), c.Ext) << c.Path;
    EXPECT_EQ(platform::lastElement(std::string("x") + platform::pathSeparator + "name.txt"), "name.txt");
    EXPECT_EQ(platform::joinPath(std::string("a") + platform::pathSeparator, "b"),
              std::string("a") + platform::pathSeparator + "b");
}

TEST(CleanPath, AnyNumberOfPrefixesIsCleanedWithoutRecursion) {
    // The count comes from the input: 100,000 nested prefixes once overflowed the stack.
    for (const char* prefix : {"\\\\?\\", "\\\\.\\", "//?/"}) {
        std::string p;
        for (int i = 0; i < 100000; ++i) p += prefix;
        const std::string kept = std::string(prefix) == "//?/" ? "\\\\?\\" : std::string(prefix);
        EXPECT_EQ(platform::cleanWindowsPath(p + "C:\\a\\..\\x"), kept + "C:\\x");
        EXPECT_EQ(platform::cleanWindowsPath(p + "UNC\\srv\\sh\\..\\y"),
                  kept == "\\\\?\\" ? "\\\\?\\UNC\\srv\\sh\\y" : kept + "UNC\\srv\\y");
    }
}
