#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>

#include "analysis/queue.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/walk.h"
#include "support/fixtures.h"

using fixtures::TempDir;
using fixtures::writeFile;

namespace {

struct QueueTest : ::testing::Test {
    // The leading :: reaches the free function, which this member of the same name would otherwise
    // hide.
    void addPath(const std::string& p) { ::addPath(files, p); }
    std::vector<std::string> queued() const { return files.paths(); }
    FileQueue files;
};

}  // namespace

// Capitals sort before small letters by byte, so C.txt comes first. The folder a is walked at its
// own place, before b.txt, and the empty folder adds nothing.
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

// A folder's paths follow the separator, which comes after "-" and "." and
// before letters: the walk places each folder among its siblings so, and
// yields the byte order of the whole paths as it goes.
TEST_F(QueueTest, WalkYieldsTheByteOrderOfWholePaths) {
    TempDir d;
    const std::vector<std::string> files = {"b/x",        "b-c",       "b.txt", "b0",    "a",       "abcdefgh/y",
                                            "abcdefgh-z", "abcdefgh0", "c/d/e", "c/d.f", "c/d-g/h", "c/d0"};
    std::vector<std::string> want;
    for (const std::string& f : files) {
        writeFile(d.path("dir/" + f), "x");
        want.push_back(d.path("dir/" + f));
    }
    addPath(d.path("dir"));
    std::sort(want.begin(), want.end());
    EXPECT_EQ(queued(), want);
}

// The walk sorts by each name's first eight bytes before the whole name:
// names that share those bytes, end inside them, or hold bytes past ASCII
// must still come in the order of their bytes, unsigned.
TEST_F(QueueTest, NamesSortAsUnsignedBytesPastTheirFirstEight) {
    TempDir d;
    std::vector<std::string> names = {"abcdefghZ",
                                      "abcdefgh1",
                                      "abcdefgh",
                                      "abcdefgh0",
                                      "abcdefg",
                                      "abcdefgi",
                                      "a",
                                      "ab",
                                      "Z",
                                      "a b",
                                      "\xC3\xA9",
                                      "\xE6\x97\xA5",
                                      "abcdefgh\xC3\xA9",
                                      "abcdefgh\xC3\x80x",
                                      "abcdefgh\xC3\x80"};
    for (const std::string& n : names) writeFile(d.path("dir/" + n), "x");
    addPath(d.path("dir"));
    std::sort(names.begin(), names.end());
    std::vector<std::string> want;
    for (const std::string& n : names) want.push_back(d.path("dir/" + n));
    EXPECT_EQ(queued(), want);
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
    // Paths given one by one stay in the order they were added; by bytes the last would come
    // before gone.txt.
    EXPECT_EQ(queued(), (std::vector<std::string>{d.path("a.jpg"), d.path("gone.txt"), d.path("a.jpg") + "\xC2\xA0"}));
}

TEST_F(QueueTest, RelativePathsAreMadeAbsoluteAndCleaned) {
    TempDir d;
    writeFile(d.path("sub/f.txt"), "x");
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(fixtures::fsPath(d.path()));
    addPath(std::string("sub") + platform::pathSeparator + "." + platform::pathSeparator + ".." +
            platform::pathSeparator + "sub" + platform::pathSeparator + "f.txt");
    // Restored before the check, so the path must have been made absolute when it was added. It
    // also takes the process out of the temporary folder.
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

namespace {

// The queue a walk of root gave when each entry was made absolute and
// cleaned as a whole, as a path named on its own is.
FileQueue queuedEntryByEntry(const std::string& root) {
    FileQueue q;
    const size_t below = platform::isSeparator(root.back()) ? root.size() : root.size() + 1;
    platform::walkTree(
        root, [&](const std::string& entry, bool regular) { addOne(q, entry, entry.size() - below, regular); });
    return q;
}

// p with its "/" turned into the platform's separator.
std::string native(std::string p) {
    std::replace(p.begin(), p.end(), '/', platform::pathSeparator);
    return p;
}

}  // namespace

// A walked entry takes its folder's absolute form once; however the folder
// was spelled, the queue is the one that cleaning each entry whole gave:
// every byte, the order and each entry's walked place.
TEST(WalkedQueue, EqualsTheQueueOfEntriesCleanedOneByOne) {
    TempDir d;
    std::vector<std::string> names = {" lead.txt", "trail .txt", "a,b.txt",          "\xC2\xA0nbsp.txt",
                                      "UP.JPG",    "sub/b.txt",  "sub/deeper/c.txt", "other/x.txt"};
#ifndef _WIN32
    for (const char* n : {"q\"uote.txt", "\xFF.bin", "dot."}) names.emplace_back(n);
#endif
    for (const std::string& n : names) writeFile(d.path((n.starts_with("other/") ? "" : "tree/") + n), "x");
    std::filesystem::create_directories(fixtures::fsPath(d.path("tree/empty")));
    std::vector<std::string> absolute = {"tree", "tree/", "tree//", "tree/sub/..", "other/../tree", "tree/."};
    std::vector<std::string> relative = {"tree", "./tree/", "tree/sub/../sub", ".", "other/.."};
#ifndef _WIN32
    // Through a link: "via/" is walked (the trailing separator follows it);
    // ".." after it is lexical, while the walk goes to the target's parent.
    std::filesystem::create_directory_symlink("../tree", d.path("other/via"));
    std::filesystem::create_directory_symlink("deeper", d.path("tree/sub/to-folder"));
    std::filesystem::create_symlink("../a,b.txt", d.path("tree/sub/to-file"));
    for (const char* r : {"other/via/", "other/via/sub", "other/via/.."}) absolute.emplace_back(r);
    relative.emplace_back("other/via/");
#else
    // Another spelling of the drive path, a prefixed one (cleaned entry by
    // entry), and the current folder of a drive, which the walk spells as
    // "C:\name": the drive's root, not that folder.
    std::string forward = d.path("tree");
    std::replace(forward.begin(), forward.end(), '\\', '/');
    const std::vector<std::string> windowsRoots = {forward, "\\\\?\\" + d.path("tree"), d.path().substr(0, 2)};
#endif
    const auto check = [](const std::string& root) -> size_t {
        FileQueue q;
        addPath(q, root);
        const FileQueue want = queuedEntryByEntry(root);
        EXPECT_EQ(q.paths(), want.paths()) << root;
        for (size_t i = 0; i < want.size() && i < q.size(); ++i) {
            EXPECT_EQ(q.packed().walked(i).From, want.packed().walked(i).From) << root << ": " << want[i];
            EXPECT_EQ(q.packed().walked(i).Regular, want.packed().walked(i).Regular) << root << ": " << want[i];
        }
        return want.size();
    };
    for (const std::string& r : absolute) EXPECT_GT(check(d.path() + platform::pathSeparator + native(r)), 0u) << r;
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(fixtures::fsPath(d.path()));
    for (const std::string& r : relative) EXPECT_GT(check(native(r)), 0u) << r;
#ifdef _WIN32
    std::filesystem::current_path(fixtures::fsPath(d.path("tree")));
    for (const std::string& r : windowsRoots) check(r);
#endif
    std::filesystem::current_path(old);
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
    // Otherwise tree/link would be refused as a duplicate and the earlier entries would still be
    // listed.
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
    // Without any permission the folder can't be listed; neither it nor its file gets an entry.
    chmod(d.path("locked").c_str(), 0);
    addPath(d.path());
    EXPECT_EQ(queued(), (std::vector<std::string>{d.path("a.txt"), d.path("z.txt")}));
}

TEST_F(QueueTest, NamedPipeInAFolderIsQueuedWithoutBlocking) {
    TempDir d;
    writeFile(d.path("a.txt"), "x");
    // Opening a pipe for reading normally waits for a writer. None exists here, so a walk that
    // opened it that way would hang.
    ASSERT_EQ(mkfifo(d.path("pipe").c_str(), 0600), 0);
    addPath(d.path());
    EXPECT_EQ(queued(), (std::vector<std::string>{d.path("a.txt"), d.path("pipe")}));
}

TEST_F(QueueTest, DeepTreeBeyondThePathLimitNeitherOverflowsNorStops) {
    TempDir d;
    // Built with relative steps so no single path exceeds the system's limit.
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(d.path());
    // Each level adds three bytes, a slash and two letters, so the leaf's path grows past 6,000
    // bytes.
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
    // Sorting moves the entries, so the duplicate test must still recognise /a at its new
    // position.
    q.sortByBytes();
    EXPECT_EQ(q.paths(), (std::vector<std::string>{"/a", "/b"}));
    EXPECT_FALSE(q.append("/a"));
    q.clear();
    EXPECT_TRUE(q.append("/a"));
}

TEST(FileQueue, RemovedPositionsGoWithTheirKeysAndTheRestKeepsItsOrder) {
    FileQueue q;
    for (const char* p : {"/a", "/b", "/c", "/d"}) q.append(p);
    // The positions refer to the list before the call. Taken one after another, the second 1 would
    // remove /c as well, leaving only /a.
    q.removeAt({3, 1, 1, 99});  // any order, a repeat and a position past the end
    EXPECT_EQ(q.paths(), (std::vector<std::string>{"/a", "/c"}));
    EXPECT_TRUE(q.append("/b"));
    EXPECT_FALSE(q.append("/c"));
    q.removeAt({});
    EXPECT_EQ(q.size(), 3u);
}

TEST(FileQueue, EachPathKeepsItsWalkedPlaceThroughSortingAndRemoval) {
    FileQueue q;
    // The adding order differs from byte order, so a place that didn't move with its path would
    // show up against the wrong one.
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

namespace {

// What the queue must hold, kept the plain way.
struct QueueModel {
    std::vector<std::pair<std::string, WalkedPlace>> Entries;
    std::set<std::string> Keys;

    // The key decides whether a path is new, but the entry keeps the spelling it was given. A
    // refused path leaves both containers as they were.
    bool append(const std::string& p, WalkedPlace w) {
        if (!Keys.insert(platform::pathKey(p)).second) return false;
        Entries.emplace_back(p, w);
        return true;
    }
};

// A failed ASSERT leaves only this function, not the test that called it. Step -1 marks the check
// after the loop.
void expectSame(const FileQueue& q, const QueueModel& model, int step) {
    ASSERT_EQ(q.size(), model.Entries.size()) << "step " << step;
    for (size_t i = 0; i < q.size(); ++i) {
        ASSERT_EQ(q[i], model.Entries[i].first) << "step " << step << ", entry " << i;
        ASSERT_EQ(q.packed().walked(i).From, model.Entries[i].second.From) << "step " << step << ", entry " << i;
        ASSERT_EQ(q.packed().walked(i).Regular, model.Entries[i].second.Regular) << "step " << step;
    }
}

}  // namespace

// Appends of paths that often repeat (or differ only in letter case, or by a
// character whose folding changes its length), appends of paths known to be
// new (left out of the duplicate index until an append needs it), removals,
// sorting and a clear, against the plain model: through many rehashes and
// blocks the queue keeps the model's order, entries and duplicate test.
TEST(FileQueue, PackedQueueFollowsAPlainModel) {
    const std::vector<std::string> parts = {"/",        "a", "A", "b",    "\xC3\xA9",     "\xC3\x89",   "s",
                                            "\xC5\xBF", "k", "K", "\xFF", "\xE2\x84\xAA", "long-name-", ""};
    std::mt19937 rng(26);
    FileQueue q;
    QueueModel model;
    for (int step = 0; step < 20000; ++step) {
        const unsigned op = rng() % 1000;
        if (step == 7000) {
            q.clear();
            model = {};
        } else if (op < 985) {
            std::string p;
            for (unsigned n = rng() % 9; n > 0; --n) p += parts[rng() % parts.size()];
            const WalkedPlace w{static_cast<uint32_t>(rng() % 3 == 0 ? rng() : rng() % 200), rng() % 2 == 0};
            if (op < 900) {
                ASSERT_EQ(q.append(p, w), model.append(p, w)) << "step " << step << ": " << p;
            } else if (model.append(p, w)) {
                q.appendDistinct(p, w);
            }
        } else if (op < 996) {
            std::vector<size_t> positions;
            for (unsigned n = rng() % 6; n > 0; --n) positions.push_back(rng() % (model.Entries.size() + 3));
            q.removeAt(positions);
            std::vector<bool> drop(model.Entries.size(), false);
            for (size_t i : positions)
                if (i < drop.size()) drop[i] = true;
            std::vector<std::pair<std::string, WalkedPlace>> kept;
            for (size_t i = 0; i < model.Entries.size(); ++i) {
                if (drop[i])
                    model.Keys.erase(platform::pathKey(model.Entries[i].first));
                else
                    kept.push_back(model.Entries[i]);
            }
            model.Entries = std::move(kept);
        } else {
            q.sortByBytes();
            std::sort(model.Entries.begin(), model.Entries.end(),
                      [](const auto& x, const auto& y) { return x.first < y.first; });
        }
        if (step % 5000 == 0) expectSame(q, model, step);
    }
    expectSame(q, model, -1);
    EXPECT_GT(q.size(), 5000u);
}

// A path of no bytes, paths longer than a block of the packed list, and
// walked places of every size come back whole through sorting, removal and
// the hand-over to a run; the queue is empty after it and can be filled again.
TEST(FileQueue, PathsOfAnyLengthComeBackWholeWithTheirPlaces) {
    const std::string huge(3 << 20, 'h');
    const std::vector<std::pair<std::string, WalkedPlace>> added = {
        {huge + "2", {127, false}},           {"", {0, false}},
        {huge, {UINT32_MAX, true}},           {"/x", {1, true}},
        {std::string(300, 'm'), {128, true}}, {huge + "1", {16384, false}}};
    FileQueue q;
    for (const auto& [p, w] : added) ASSERT_TRUE(q.append(p, w));
    for (const auto& [p, w] : added) EXPECT_FALSE(q.append(p)) << p.size();
    q.sortByBytes();
    // Each number is an index into added: the first, 1, is the empty path. A path sorts before
    // longer ones that begin with it, so huge precedes huge + "1".
    const std::vector<size_t> sorted = {1, 3, 2, 5, 0, 4};  // "", "/x", huge, huge1, huge2, mmm
    for (size_t i = 0; i < sorted.size(); ++i) {
        ASSERT_EQ(q[i], added[sorted[i]].first) << i;
        EXPECT_EQ(q.packed().walked(i).From, added[sorted[i]].second.From) << i;
        EXPECT_EQ(q.packed().walked(i).Regular, added[sorted[i]].second.Regular) << i;
    }
    q.removeAt({2});
    // Removal freed the key, so the path is accepted again, now at the end as entry 5 and with its
    // new place.
    EXPECT_TRUE(q.append(huge, {5, true}));
    EXPECT_FALSE(q.append(huge + "1"));
    PackedPaths taken = q.takePaths();
    EXPECT_TRUE(q.empty());
    ASSERT_EQ(taken.size(), 6u);
    EXPECT_EQ(taken[5], huge);
    EXPECT_EQ(taken.walked(5).From, 5u);
    EXPECT_EQ(taken[0], "");
    // Taking the paths also cleared the duplicate keys.
    EXPECT_TRUE(q.append(huge));
    EXPECT_EQ(q.size(), 1u);
}
