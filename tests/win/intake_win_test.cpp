/*
 * Exercises path cleaning, the file queue and file analysis on Windows directly, without a window.
 * The queue tests build real files, add them through addPath, which walks folders, or addOne,
 * which takes a single path, and then compare the queue's whole content, so order, spelling and
 * duplicates are checked together. Some pass a queued path on to analyzeFile to show that the same
 * name can be opened. Two tests need no files at all: they check the cleaned absolute form and the
 * prefixed form of a path as plain text.
 */
#include <windows.h>
#include <gtest/gtest.h>

#include "analysis/analyze.h"
#include "analysis/queue.h"
#include "platform/fileattr.h"
#include "platform/path.h"
#include "platform/widepath_win.h"
#include "support/fixtures.h"

using fixtures::TempDir;
using fixtures::writeFile;
using platform::toWide;

namespace {

// googletest makes a new fixture object for each test, so files starts out empty. The leading ::
// in the helpers is needed because the members hide the global functions of the same name.
struct WinQueueTest : ::testing::Test {
    void addPath(const std::string& p) { ::addPath(files, p); }
    void addOne(const std::string& p) { ::addOne(files, p); }
    std::vector<std::string> queued() const { return files.paths(); }
    FileQueue files;
};

// Changes only A to Z. The bytes of a multi-byte UTF-8 character are all 0x80 or above and pass
// through untouched, so other-case spellings beyond ASCII have to be written out by hand.
std::string asciiLower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A folder chain below root whose deepest file lies beyond the classic
// 260-character limit; built and removed with \\?\ paths, which the
// standard library's own removal cannot be trusted with.
class LongTree {
public:
    // Each level adds a backslash and 60 equal letters, a for the first, b for the second. Five
    // levels and \leaf.txt make 5 * 61 + 9 = 314 characters on top of root, past the limit however
    // short root is.
    LongTree(const std::string& root, int depth) : root_(root) {
        std::string dir = root;
        for (int i = 0; i < depth; ++i) {
            dir += "\\" + std::string(60, static_cast<char>('a' + i));
            dirs_.push_back(dir);
            if (!CreateDirectoryW(prefixed(dir).c_str(), nullptr)) throw std::runtime_error("CreateDirectoryW");
        }
        leaf_ = dir + "\\leaf.txt";
        const HANDLE h = CreateFileW(prefixed(leaf_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("CreateFileW");
        // 300 bytes of one letter give a size and a signature that can be foretold.
        const std::string content(300, 'L');
        DWORD wrote = 0;
        WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &wrote, nullptr);
        CloseHandle(h);
    }
    ~LongTree() {
        DeleteFileW(prefixed(leaf_).c_str());
        // Deepest first, after the file: RemoveDirectoryW removes only empty folders.
        for (auto it = dirs_.rbegin(); it != dirs_.rend(); ++it) RemoveDirectoryW(prefixed(*it).c_str());
    }
    const std::string& leaf() const { return leaf_; }
    const std::vector<std::string>& dirs() const { return dirs_; }

private:
    // Windows takes what follows the prefix literally, so p has to be absolute, with backslashes
    // and without "." or ".." parts.
    static std::wstring prefixed(const std::string& p) { return L"\\\\?\\" + toWide(p); }
    std::string root_, leaf_;
    std::vector<std::string> dirs_;
};

}  // namespace

TEST(WinAbsolutePath, UncAndDrivePathsAreCleanedWithoutLeavingTheirRoot) {
    const struct {
        const char* In;
        const char* Out;
    } cases[] = {
        {R"(\\server\share\a\..\b)", R"(\\server\share\b)"},
        {R"(\\server\share\..\..\x)", R"(\\server\share\x)"},  // never above the share
        {"//server/share/a/./b/", R"(\\server\share\a\b)"},
        {R"(\\server\share\)", R"(\\server\share)"},
        {R"(C:\a\..\..\b)", R"(C:\b)"},
        {"C:/x//y/.", R"(C:\x\y)"},
        {"C:/", R"(C:\)"},
    };
    // A ".." with nothing left to remove is dropped: in C:\a\..\..\b the first takes away a and
    // the second has no effect. A trailing separator goes too, except in C:\, where it is part of
    // the root.
    for (const auto& c : cases) {
        std::string out;
        ASSERT_TRUE(platform::absolutePath(c.In, out)) << c.In;
        EXPECT_EQ(out, c.Out) << c.In;
    }
}

TEST_F(WinQueueTest, UncPathIsQueuedCleanedAndOnceWhateverItsCase) {
    addOne(R"(\\server\share\a\..\b)");
    addOne(R"(\\SERVER\Share\B)");
    addPath(R"(//server/share/./b)");
    // All three spellings clean to the same path apart from case, and the entry keeps the spelling
    // that came first.
    EXPECT_EQ(queued(), std::vector<std::string>{R"(\\server\share\b)"});
}

TEST_F(WinQueueTest, SamePathInAnotherLetterCaseIsQueuedOnceAsFirstSeen) {
    TempDir d;
    // Ünïcødé_日本😀.txt in Ωmega, and its other-case spelling: the folding
    // must reach beyond ASCII and across a surrogate pair.
    const std::string upper =
        "\xCE\xA9mega\\\xC3\x9Cn\xC3\xAF"
        "c\xC3\xB8"
        "d\xC3\xA9_\xE6\x97\xA5\xE6\x9C\xAC\xF0\x9F\x98\x80.txt";
    const std::string lower =
        "\xCF\x89MEGA\\\xC3\xBCN\xC3\x8F"
        "C\xC3\x98"
        "D\xC3\x89_\xE6\x97\xA5\xE6\x9C\xAC\xF0\x9F\x98\x80.TXT";
    writeFile(d.path("Data/A.JPG"), "x");
    writeFile(d.path(upper), "x");

    addOne(d.path("Data/A.JPG"));
    addOne(asciiLower(d.path("Data/A.JPG")));  // c:\users\...\data\a.jpg
    addPath(asciiLower(d.path("data")));       // the walk spells the folder as given
    addOne(d.path(upper));
    addOne(d.path(lower));
    // Walks both files once more under their true names; neither may be added again.
    addPath(d.path());
    EXPECT_EQ(queued(), (std::vector<std::string>{d.path("Data/A.JPG"), d.path(upper)}));
}

TEST_F(WinQueueTest, NonAsciiFileIsWalkedAndAnalysedUnderItsOwnName) {
    TempDir d;
    const std::string name =
        "\xC3\x9Cn\xC3\xAF"
        "c\xC3\xB8"
        "d\xC3\xA9_\xE6\x97\xA5\xE6\x9C\xAC\xF0\x9F\x98\x80.txt";
    writeFile(d.path("\xE6\x97\xA5/" + name), "hello");
    addPath(d.path("\xE6\x97\xA5"));
    ASSERT_EQ(queued(), std::vector<std::string>{d.path("\xE6\x97\xA5/" + name)});
    // The queued path is used as it stands, so this also shows that the name survived the walk
    // unharmed.
    const Meta m = analyzeFile(std::string(files[0]));
    EXPECT_EQ(m.Status, "OK");
    EXPECT_EQ(m.Name, name);
    EXPECT_EQ(m.Size, "5 B");
    EXPECT_EQ(m.Type, "TXT file");
    // The signature is the file's leading bytes in hex; a file this short is shown whole, h being
    // 68 and o being 6f.
    EXPECT_EQ(m.Info.at("File Signature"), "68656c6c6f");
}

TEST_F(WinQueueTest, PathsBeyond260CharactersAreWalkedQueuedAndAnalysed) {
    TempDir d;
    // Declared after d and so destroyed before it, which clears the long paths away before the
    // temporary folder goes.
    LongTree tree(d.path(), 5);
    ASSERT_GT(tree.leaf().size(), 300u);

    addPath(d.path());
    EXPECT_EQ(queued(), std::vector<std::string>{tree.leaf()});
    // The absolute form of a long path with ".." in it is the same entry.
    addOne(tree.dirs()[3] + "\\..\\" + tree.leaf().substr(tree.dirs()[2].size() + 1));
    // The path enters the fourth folder, steps back to the third and then goes down the fourth and
    // fifth to the leaf, so cleaning must yield exactly tree.leaf().
    EXPECT_EQ(files.size(), 1u);

    const Meta m = analyzeFile(tree.leaf());
    EXPECT_EQ(m.Status, "OK");
    EXPECT_EQ(m.Size, "300 B");
    EXPECT_FALSE(m.Modified.empty());
    std::string head;
    // The signature stops at 16 bytes, although the file has 300.
    for (int i = 0; i < 16; ++i) head += "4c";  // 'L'
    EXPECT_EQ(m.Info.at("File Signature"), head);
}

TEST_F(WinQueueTest, LinkToAFolderIsQueuedNotEntered) {
    TempDir d;
    writeFile(d.path("real/inner.txt"), "x");
    writeFile(d.path("tree/z.txt"), "x");
    const std::string link = d.path("tree/link");
    // Success alone is not enough: the attributes are read back to make sure that the link really
    // exists.
    if (!CreateSymbolicLinkW(toWide(link).c_str(), toWide(d.path("real")).c_str(),
                             SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) ||
        GetFileAttributesW(toWide(link).c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "symbolic links cannot be made here";
    addPath(d.path("tree"));
    // Had the link been entered, link\inner.txt would stand here in place of the link.
    EXPECT_EQ(queued(), (std::vector<std::string>{link, d.path("tree/z.txt")}));
    files.clear();
    // The rule also holds when the link itself is the path given, not just when a walk comes
    // across it.
    addPath(link);
    EXPECT_EQ(queued(), std::vector<std::string>{link});
}

TEST(WinWidePath, EveryPathTakesThePrefix) {
    // Wine has no 260-character limit, so the walk above cannot show a
    // missing prefix; the form handed to the file calls can.
    const std::string seg(100, 's');
    // 305 characters: C:\, three segments of 100 and two separators.
    const std::string drive = "C:\\" + seg + "\\" + seg + "\\" + seg;
    const std::string unc = "\\\\server\\share\\" + seg + "\\" + seg + "\\" + seg;
    const struct {
        std::string In;
        std::string Out;
    } cases[] = {
        {"C:\\short\\x.txt", "\\\\?\\C:\\short\\x.txt"},  // every path: names are opened as they are
        {drive, "\\\\?\\" + drive},
        {"C:/" + seg + "/" + seg + "/./x/../" + seg, "\\\\?\\" + drive},  // no normalisation past the prefix
        {unc, "\\\\?\\UNC\\server\\share\\" + seg + "\\" + seg + "\\" + seg},
        {"\\\\?\\" + drive, "\\\\?\\" + drive},
    };
    // A UNC path trades its two leading backslashes for \\?\UNC\, and a path that already has the
    // prefix comes back unchanged, not prefixed twice.
    for (const auto& c : cases) EXPECT_EQ(platform::fromWide(platform::widePath(c.In)), c.Out) << c.In;
}
