#include <gtest/gtest.h>

#include <filesystem>

#include "analysis/queue.h"
#include "platform/path.h"
#include "support/fixtures.h"

using fixtures::TempDir;
using fixtures::writeFile;

namespace {

struct QueueTest : ::testing::Test {
    void addPath(const std::string& p) { ::addPath(files, p); }
    std::vector<std::string> queued() const { return files.paths(); }
    FileQueue files;
};

}  // namespace

TEST_F(QueueTest, WalkIsDepthFirstInByteOrder) {
    TempDir d;
    for (const char* f : {"C.txt", "b.txt", "a/x.txt", "a/y/z.txt", "empty/"}) {
        if (std::string(f).back() == '/')
            std::filesystem::create_directories(fixtures::fsPath(d.path(f)));
        else
            writeFile(d.path(f), "x");
    }
    addPath(d.path());
    EXPECT_EQ(queued(),
              (std::vector<std::string>{d.path("C.txt"), d.path("a/x.txt"), d.path("a/y/z.txt"), d.path("b.txt")}));
}

TEST_F(QueueTest, DuplicatesAndMissingPathsAndWhiteSpace) {
    TempDir d;
    writeFile(d.path("a.jpg"), "x");
    addPath(d.path("a.jpg"));
    addPath(d.path("a.jpg"));
    addPath(d.path("gone.txt"));  // cannot be examined: queued all the same
    addPath("");
    // White space is part of a name, never trimmed away.
    addPath(d.path("a.jpg") + "\xC2\xA0");
    EXPECT_EQ(queued(), (std::vector<std::string>{d.path("a.jpg"), d.path("gone.txt"), d.path("a.jpg") + "\xC2\xA0"}));
}

TEST_F(QueueTest, RelativePathsAreMadeAbsoluteAndCleaned) {
    TempDir d;
    writeFile(d.path("sub/f.txt"), "x");
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(fixtures::fsPath(d.path()));
    addPath(std::string("sub") + platform::pathSeparator + "." + platform::pathSeparator + ".." +
            platform::pathSeparator + "sub" + platform::pathSeparator + "f.txt");
    std::filesystem::current_path(old);
    EXPECT_EQ(queued(), std::vector<std::string>{d.path("sub/f.txt")});
}

TEST_F(QueueTest, NonAsciiNamesSurvive) {
    TempDir d;
    const std::string name =
        "\xC3\x9Cn\xC3\xAF"
        "c\xC3\xB8"
        "d\xC3\xA9_\xE6\x97\xA5\xE6\x9C\xAC.txt";
    writeFile(d.path("dir/" + name), "x");
    addPath(d.path("dir"));
    EXPECT_EQ(queued(), std::vector<std::string>{d.path("dir/" + name)});
}

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

TEST_F(QueueTest, PosixNamesDifferingInCaseAreTwoFiles) {
    TempDir d;
    writeFile(d.path("A.txt"), "x");
    writeFile(d.path("a.txt"), "x");
    addPath(d.path());
    EXPECT_EQ(files.size(), 2u);
}

TEST_F(QueueTest, LinksAreQueuedNotEntered) {
    TempDir d;
    writeFile(d.path("real/inner.txt"), "x");
    std::filesystem::create_directories(d.path("tree"));
    ASSERT_EQ(symlink(d.path("real").c_str(), d.path("tree/link").c_str()), 0);
    ASSERT_EQ(symlink("/nonexistent/target", d.path("tree/dangling").c_str()), 0);
    addPath(d.path("tree"));
    EXPECT_EQ(queued(), (std::vector<std::string>{d.path("tree/dangling"), d.path("tree/link")}));
    files.clear();
    addPath(d.path("tree/link"));  // a link to a folder given directly: one entry
    EXPECT_EQ(queued(), std::vector<std::string>{d.path("tree/link")});
}

TEST_F(QueueTest, UnreadableFolderIsSkippedAndTheRestQueued) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    TempDir d;
    writeFile(d.path("a.txt"), "x");
    writeFile(d.path("locked/secret.txt"), "x");
    writeFile(d.path("z.txt"), "x");
    chmod(d.path("locked").c_str(), 0);
    addPath(d.path());
    EXPECT_EQ(queued(), (std::vector<std::string>{d.path("a.txt"), d.path("z.txt")}));
}

TEST_F(QueueTest, NamedPipeInAFolderIsQueuedWithoutBlocking) {
    TempDir d;
    writeFile(d.path("a.txt"), "x");
    ASSERT_EQ(mkfifo(d.path("pipe").c_str(), 0600), 0);
    addPath(d.path());
    EXPECT_EQ(queued(), (std::vector<std::string>{d.path("a.txt"), d.path("pipe")}));
}

TEST_F(QueueTest, DeepTreeBeyondThePathLimitNeitherOverflowsNorStops) {
    TempDir d;
    // Built with relative steps so no single path exceeds the system's limit.
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(d.path());
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(mkdir("dd", 0700), 0);
        ASSERT_EQ(chdir("dd"), 0);
    }
    fixtures::writeFile("leaf.txt", "x");
    std::filesystem::current_path(old);
    writeFile(d.path("z.txt"), "x");
    addPath(d.path());
    // The leaf lies beyond what a path may spell out; the walk, opening each
    // folder relative to its parent, reaches it all the same and goes on.
    ASSERT_EQ(files.paths().size(), 2u);
    EXPECT_TRUE(files.paths().front().ends_with("/dd/leaf.txt"));
    EXPECT_EQ(files.paths().back(), d.path("z.txt"));
}
#endif

TEST(FileQueue, DuplicateTestIsByKeyAndSurvivesSortingAndClear) {
    FileQueue q;
    EXPECT_TRUE(q.append("/b"));
    EXPECT_TRUE(q.append("/a"));
    EXPECT_FALSE(q.append("/b"));
    q.sortByBytes();
    EXPECT_EQ(q.paths(), (std::vector<std::string>{"/a", "/b"}));
    EXPECT_FALSE(q.append("/a"));
    q.clear();
    EXPECT_TRUE(q.append("/a"));
}

TEST(FileQueue, RemovedPositionsGoWithTheirKeysAndTheRestKeepsItsOrder) {
    FileQueue q;
    for (const char* p : {"/a", "/b", "/c", "/d"}) q.append(p);
    q.removeAt({3, 1, 1, 99});  // any order, a repeat and a position past the end
    EXPECT_EQ(q.paths(), (std::vector<std::string>{"/a", "/c"}));
    EXPECT_TRUE(q.append("/b"));
    EXPECT_FALSE(q.append("/c"));
    q.removeAt({});
    EXPECT_EQ(q.size(), 3u);
}

TEST(FileQueue, EachPathKeepsItsWalkedPlaceThroughSortingAndRemoval) {
    FileQueue q;
    const std::vector<std::pair<std::string, WalkedPlace>> added = {
        {"/z/long/root/f", {13, true}}, {"/a/f", {3, false}}, {"/q/f", {0, false}}, {"/m/r/f", {5, true}}};
    for (const auto& [path, place] : added) q.append(path, place);
    const auto places = [&q] {
        std::vector<std::pair<uint32_t, bool>> out;
        for (const WalkedPlace& w : q.walked()) out.emplace_back(w.From, w.Regular);
        return out;
    };
    q.sortByBytes();
    EXPECT_EQ(q.paths(), (std::vector<std::string>{"/a/f", "/m/r/f", "/q/f", "/z/long/root/f"}));
    EXPECT_EQ(places(), (std::vector<std::pair<uint32_t, bool>>{{3, false}, {5, true}, {0, false}, {13, true}}));
    q.removeAt({1, 2});
    EXPECT_EQ(q.paths(), (std::vector<std::string>{"/a/f", "/z/long/root/f"}));
    EXPECT_EQ(places(), (std::vector<std::pair<uint32_t, bool>>{{3, false}, {13, true}}));
}
