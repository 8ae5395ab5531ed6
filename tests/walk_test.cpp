// The folder walk and the opening of walked entries against a tree that
// changes under them: swapped folders, named pipes, depths past PATH_MAX.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <thread>

#include "analysis/analyze.h"
#include "analysis/session.h"
#include "platform/walk.h"
#include "support/fixtures.h"

namespace {

using fixtures::TempDir;

std::vector<std::string> walked(const std::string& root) {
    std::vector<std::string> out;
    platform::walkTree(root, [&](const std::string& p) { out.push_back(p); });
    return out;
}

}  // namespace

TEST(Walk, AFolderSwappedForALinkNeverLeadsOutOfTheTree) {
    TempDir d;
    fixtures::writeFile(d.path("outside/secret.txt"), std::string("x"));
    fixtures::writeFile(d.path("root/a/inside.txt"), std::string("x"));
    ASSERT_EQ(symlink(d.path("outside").c_str(), d.path("root/b").c_str()), 0);
    // Names listed after "a" widen the time between listing "a" and entering it.
    for (int i = 0; i < 2000; ++i) fixtures::writeFile(d.path("root/z" + std::to_string(i)), std::string());
    // Swaps root/a and root/b (a folder and a link to outside) in one step, as fast as it can.
    std::atomic<bool> stop{false};
    std::atomic<long> swaps{0};
    std::thread swapper([&] {
        const std::string a = d.path("root/a"), b = d.path("root/b");
        while (!stop) {
            if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0) break;
            ++swaps;
        }
    });
    int escaped = 0, insideSeen = 0;
    for (int run = 0; run < 300; ++run) {
        for (const std::string& p : walked(d.path("root"))) {
            if (p.find("secret") != std::string::npos) ++escaped;
            if (p.find("inside.txt") != std::string::npos) ++insideSeen;
        }
    }
    stop = true;
    swapper.join();
    if (swaps == 0) GTEST_SKIP() << "this file system cannot exchange names";
    EXPECT_EQ(escaped, 0);
    EXPECT_GT(insideSeen, 0);
}

TEST(Walk, AFolderSwappedForALinkAfterTheWalkNeverRedirectsTheRead) {
    TempDir d;
    // The same names inside and outside; only the bytes tell where a file was read.
    for (int i = 0; i < 10; ++i) {
        fixtures::writeFile(d.path("outside/f" + std::to_string(i)), std::string("SECRET"));
        fixtures::writeFile(d.path("root/a/f" + std::to_string(i)), std::string("x"));
    }
    ASSERT_EQ(symlink(d.path("outside").c_str(), d.path("root/b").c_str()), 0);
    std::atomic<bool> stop{false};
    std::atomic<long> swaps{0};
    std::thread swapper([&] {
        const std::string a = d.path("root/a"), b = d.path("root/b");
        while (!stop) {
            if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0) break;
            ++swaps;
        }
    });
    // Each run walks the tree afresh and then opens what it listed, while the
    // folder and the link keep trading places.
    int readOutside = 0, readInside = 0;
    for (int run = 0; run < 300; ++run) {
        AnalysisSession session;
        session.Workers = 2;
        addPath(session.Queue, d.path("root"));
        session.analyzeAll();
        for (const Meta& m : session.Records) {
            const auto sig = m.Info.find("File Signature");
            if (sig == m.Info.end()) continue;
            if (sig->second == "534543524554") ++readOutside;
            if (sig->second == "78") ++readInside;
        }
    }
    stop = true;
    swapper.join();
    if (swaps == 0) GTEST_SKIP() << "this file system cannot exchange names";
    EXPECT_EQ(readOutside, 0);
    EXPECT_GT(readInside, 0);
}

TEST(Walk, AFileReplacedAfterTheWalkIsTakenAsItIsNow) {
    // Listed as ordinary files, then replaced: by a pipe (never read, the run
    // does not block) and by a link to a file, which as any link entry is followed.
    TempDir d;
    fixtures::writeFile(d.path("root/a.txt"), std::string("x"));
    fixtures::writeFile(d.path("root/b.txt"), std::string("x"));
    fixtures::writeFile(d.path("elsewhere.txt"), std::string("y"));
    AnalysisSession session;
    addPath(session.Queue, d.path("root"));
    ASSERT_EQ(unlink(d.path("root/a.txt").c_str()), 0);
    ASSERT_EQ(mkfifo(d.path("root/a.txt").c_str(), 0600), 0);
    ASSERT_EQ(unlink(d.path("root/b.txt").c_str()), 0);
    ASSERT_EQ(symlink(d.path("elsewhere.txt").c_str(), d.path("root/b.txt").c_str()), 0);
    session.analyzeAll();
    ASSERT_EQ(session.Records.size(), 2u);
    EXPECT_EQ(session.Records[0].Status, "Error");
    EXPECT_EQ(session.Records[1].Status, "OK");
    EXPECT_EQ(session.Records[1].Info.at("File Signature"), "79");
}

TEST(Walk, AChainOfTwoThousandLevelsKeepsEveryPathWhole) {
    // Every level holds a file after its subfolder ("dd" < "f"): the walk
    // goes to the bottom first and spells each file's path on the way back.
    TempDir d;
    const int depth = 2000;  // about 6,000 bytes of path, past PATH_MAX
    int fd = open(d.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    const auto putFile = [](int at, int level) {
        const int f = openat(at, "f", O_WRONLY | O_CREAT, 0600);
        const std::string body(static_cast<size_t>(level % 7) + 1, 'x');
        const bool ok = f >= 0 && write(f, body.data(), body.size()) == static_cast<ssize_t>(body.size());
        if (f >= 0) close(f);
        return ok;
    };
    for (int i = 0; i < depth; ++i) {
        ASSERT_TRUE(putFile(fd, i));
        ASSERT_EQ(mkdirat(fd, "dd", 0700), 0);
        const int next = openat(fd, "dd", O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
        ASSERT_GE(fd, 0);
    }
    ASSERT_TRUE(putFile(fd, depth));
    close(fd);

    AnalysisSession session;
    addPath(session.Queue, d.path());
    ASSERT_EQ(session.Queue.size(), static_cast<size_t>(depth) + 1);
    std::string folder = d.path();
    for (int i = 0; i < depth; ++i) folder += "/dd";
    for (int level = depth; level >= 0; --level) {
        ASSERT_EQ(session.Queue[static_cast<size_t>(depth - level)], folder + "/f") << level;
        if (level > 0) folder.resize(folder.size() - 3);
    }
    // A few files are opened through the walked folders: the deepest, those
    // around the last level a worker keeps open, the top one.
    std::vector<size_t> dropped;
    for (size_t i = 2; i < static_cast<size_t>(depth) - 20; ++i) dropped.push_back(i);
    session.Queue.removeAt(dropped);
    session.analyzeAll();
    ASSERT_EQ(session.Records.size(), 23u);
    for (const Meta& m : session.Records) {
        const size_t level = (m.Path.size() - d.path().size() - 2) / 3;
        ASSERT_EQ(m.Status, "OK") << level;
        ASSERT_EQ(m.SizeBytes, level % 7 + 1) << level;
    }
}

TEST(Walk, APipeWithAWaitingWriterIsRecordedButNeverOpened) {
    TempDir d;
    const std::string fifo = d.path("in/pipe.mp3");
    fixtures::writeFile(d.path("in/a.txt"), std::string("x"));
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> released{false};
    std::thread writer([&] {
        const int fd = open(fifo.c_str(), O_WRONLY);  // blocks until some reader opens
        released = true;
        if (fd >= 0) close(fd);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<Meta> records;
    for (const std::string& p : walked(d.path("in"))) records.push_back(analyzeFile(p));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const bool releasedByAnalysis = released;
    // Let the writer go.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    writer.join();
    if (reader >= 0) close(reader);

    EXPECT_FALSE(releasedByAnalysis) << "the pipe was opened";
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].Name, "pipe.mp3");
    EXPECT_EQ(records[1].Status, "Error");
    EXPECT_FALSE(records[1].Modified.empty());  // its record keeps what the name tells
    EXPECT_EQ(records[1].Type, "MP3 audio");
}

TEST(Walk, DepthIsNotBoundByThePathLimit) {
    TempDir d;
    // Built relative to each folder's descriptor, as no path may spell it out.
    int fd = open(d.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    const std::string name(40, 'd');
    const int depth = 400;  // about 16,000 bytes of path, past PATH_MAX and the held-folder count
    for (int i = 0; i < depth; ++i) {
        ASSERT_EQ(mkdirat(fd, name.c_str(), 0700), 0);
        const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
        ASSERT_GE(fd, 0);
    }
    const int leaf = openat(fd, "bottom.jpg", O_WRONLY | O_CREAT, 0600);
    ASSERT_EQ(write(leaf, "\xFF\xD8\xFF\xD9", 4), 4);
    close(leaf);
    close(fd);
    fixtures::writeFile(d.path("z.txt"), std::string("x"));

    const auto paths = walked(d.path());
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[1], d.path("z.txt"));  // the walk came back up through every level
    std::string expected = d.path();
    for (int i = 0; i < depth; ++i) expected += "/" + name;
    EXPECT_EQ(paths[0], expected + "/bottom.jpg");
    const Meta m = analyzeFile(paths[0]);
    EXPECT_EQ(m.Status, "OK");
    EXPECT_EQ(m.Size, "4 B");
}

TEST(Walk, AFolderMountedInsideItselfIsNotEnteredAgain) {
    // A bind mount shows the same folder (device and inode) below itself, as
    // no link does: only the walk's record of the folders it is in ends it.
    TempDir d;
    fixtures::writeFile(d.path("root/x.txt"), std::string("x"));
    fixtures::writeFile(d.path("root/a/loop/.keep"), std::string());
    if (mount(d.path("root").c_str(), d.path("root/a/loop").c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "no bind mounts here (needs root and a mount namespace that allows them)";
    const auto paths = walked(d.path("root"));
    umount2(d.path("root/a/loop").c_str(), MNT_DETACH);
    EXPECT_EQ(paths, std::vector<std::string>{d.path("root/x.txt")});
}

#endif
