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

// A walk joins each entry's names to its folder's cleaned form; wherever the
// tests allow that, it must be what cleaning the whole entry gives, and the
// usual folders (drive and UNC paths, any absolute POSIX one) must allow it.
TEST(CleanPath, JoiningPlainNamesToACleanedFolderEqualsCleaningTheWhole) {
    const struct {
        const char* Folder;
        bool Joins;
    } windowsFolders[] = {
        {"C:\\", true},
        {"c:/Data/", true},
        {"C:\\a\\..\\b\\.\\\\", true},
        {"\\\\srv\\sh\\", true},
        {"//srv/sh/x/", true},
        {"\\\\\\srv\\sh\\", true},
        {"\\\\srv\\sh\\..\\..\\", true},
        // Kept whole: where the root is not fixed before the names (a UNC path
        // without its share, a relative one) or takes a prefix.
        {"\\\\srv\\", false},
        {"\\\\", false},
        {"\\\\?\\C:\\x\\", false},
        {"\\\\.\\C:\\", false},
        {"\\\\?\\UNC\\srv\\sh\\", false},
        {"\\", false},
        {"x\\", false},
        {"b\\..\\", false},
        {"C:x\\", false},
    };
    const struct {
        const char* Folder;
        bool Joins;
    } posixFolders[] = {{"/", true},         {"/a/", true}, {"//a//b/", true},
                        {"/a/../../", true}, {"a/", false}, {"../", false}};
    const std::vector<std::string> names = {"a",
                                            "a\\b",
                                            " sp \\t. ",
                                            "...",
                                            "\xC2\xA0",
                                            "UNC\\s",
                                            "?\\C:",
                                            "c:.",
                                            "a/b",
                                            "..\\x",
                                            ".",
                                            "",
                                            "a\\\\b",
                                            "a/../b",
                                            "a//b",
                                            "\xFF",
                                            std::string("n\0l", 3)};
    const auto joined = [](const std::string& folder, const std::string& n, char sep) {
        return folder.back() == sep ? folder + n : folder + sep + n;
    };
    for (const auto& f : windowsFolders) {
        const std::string folder = platform::cleanWindowsPath(f.Folder);
        EXPECT_EQ(platform::windowsJoinsPlainNames(folder), f.Joins) << f.Folder;
        for (const std::string& n : names) {
            if (platform::windowsJoinsPlainNames(folder) && platform::windowsArePlainNames(n)) {
                EXPECT_EQ(platform::cleanWindowsPath(f.Folder + n), joined(folder, n, '\\')) << f.Folder << n;
            }
        }
    }
    for (const auto& f : posixFolders) {
        const std::string folder = platform::cleanPosixPath(f.Folder);
        EXPECT_EQ(platform::posixJoinsPlainNames(folder), f.Joins) << f.Folder;
        for (const std::string& n : names) {
            if (platform::posixJoinsPlainNames(folder) && platform::posixArePlainNames(n)) {
                EXPECT_EQ(platform::cleanPosixPath(f.Folder + n), joined(folder, n, '/')) << f.Folder << n;
            }
        }
    }
    // Names as a listing gives them pass; what the cleaning would change does
    // not, nor a colon, which could make "\" and the names read as a drive.
    for (const char* n : {"a", "a\\b", " sp \\t. ", "...", "\xC2\xA0"})
        EXPECT_TRUE(platform::windowsArePlainNames(n)) << n;
    for (const char* n : {"a/b", "..\\x", ".", "", "a\\\\b", "c:.", "x\\"})
        EXPECT_FALSE(platform::windowsArePlainNames(n)) << n;
    EXPECT_FALSE(platform::windowsArePlainNames(std::string("n\0l", 3)));
    for (const char* n : {"a", "a/b", "...", "\xFF", "a\\b"}) EXPECT_TRUE(platform::posixArePlainNames(n)) << n;
    for (const char* n : {"a/../b", "./a", "", "a//b", "a/"}) EXPECT_FALSE(platform::posixArePlainNames(n)) << n;
}
