// The analysis on worker threads: whatever the number of workers, the records
// are those of a one-worker run, in queue order; cancel keeps a prefix; a slow
// file holds back only a bounded number of finished records.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "analysis/engine.h"
#include "analysis/session.h"
#include "platform/path.h"
#include "support/fixtures.h"
#include "support/id3_fixtures.h"
#include "support/jpeg_fixtures.h"
#include "support/office_fixtures.h"
#include "support/pdf_fixtures.h"
#include "support/png_fixtures.h"
#include "support/riff_fixtures.h"

using fixtures::Bytes;
using fixtures::TempDir;
using namespace std::chrono_literals;

namespace {

// Flattens a record into one string, so that whole runs compare with == and a difference prints
// readably. The status comes last before the Info entries, and a search for the status relies on
// that.
std::string describe(const Meta& m) {
    std::string s =
        m.Path + "|" + m.Name + "|" + m.Type + "|" + m.MIME + "|" + m.Size + "|" + m.Modified + "|" + m.Status;
    for (const auto& [k, v] : m.Info) s += "|" + k + "=" + v;
    return s;
}

// A mixed tree: every family whole and cut short at several lengths, text,
// empty files, folders queued as files (they cannot be opened), files that
// vanish between queueing and the run, and names the analyzer throws on.
class MixedTree {
public:
    // Everything about a file follows from its index i: the folder from i % 37, the kind from i %
    // 12, the name from i itself. Trees of the same count therefore hold the same files, and names
    // never collide.
    explicit MixedTree(int count) {
        using namespace fixtures;
        const Bytes samples[] = {buildCameraJpeg(true), buildCameraJpeg(false), buildTextPng(), infoDictPdf(),
                                 taggedMp3(3),          taggedMp3(4),           pcmWav(),       buildDocx()};
        // Matched to samples by position, so the two arrays must stay the same length and in the
        // same order.
        const char* extensions[] = {".jpg", ".JPG", ".png", ".pdf", ".mp3", ".mp3", ".wav", ".docx"};
        for (int i = 0; i < count; ++i) {
            const std::string dir = "d" + std::to_string(i % 37) + "/";
            const std::string stem = dir + "f" + std::to_string(i);
            const int kind = i % 12;
            if (kind < 8) {
                const Bytes& whole = samples[kind];
                // Every third one is cut short: malformed input.
                const size_t cut = i % 3 == 0 ? (static_cast<size_t>(i) * 7919) % whole.size() : whole.size();
                // The cut is always shorter than the sample, and for i = 0 it is 0, which makes an
                // empty file.
                write(stem + extensions[kind], Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
            } else if (kind == 8) {
                // Both length and letter come from i: 8 gives eight times "i", and 200 gives an
                // empty file.
                write(stem + ".txt", Bytes(static_cast<size_t>(i % 50), static_cast<uint8_t>('a' + i % 26)));
            } else if (kind == 9) {
                // Creating inner makes the path that ends in .jpg a folder. Only that outer path
                // is queued.
                std::filesystem::create_directories(fixtures::fsPath(dir_.path(stem + ".folder.jpg/inner")));
                paths_.push_back(dir_.path(stem + ".folder.jpg"));
            } else if (kind == 10) {
                write(stem + ".gone.png", fixtures::buildTextPng());
                // write has just appended this path, so back() is the file to be deleted later. It
                // stays in paths_ and is queued all the same.
                vanishing_.push_back(paths_.back());
            } else {
                // The name is what makes throwingAnalyzer throw. The file itself exists and can be
                // read.
                write(stem + ".throw.bin", Bytes{1, 2, 3});
            }
        }
    }
    void queueInto(FileQueue& q) const {
        for (const std::string& p : paths_) q.append(p);
    }
    // A separate step, so that each test decides whether the files are gone before its run.
    void removeVanishing() const {
        for (const std::string& p : vanishing_) std::filesystem::remove(fixtures::fsPath(p));
    }

private:
    void write(const std::string& rel, const Bytes& bytes) {
        fixtures::writeFile(dir_.path(rel), bytes);
        paths_.push_back(dir_.path(rel));
    }
    TempDir dir_;
    std::vector<std::string> paths_;
    std::vector<std::string> vanishing_;
};

// A finished record made without touching the disk, for tests whose paths do not exist.
Meta okRecord(const std::string& p) {
    Meta m;
    m.Path = p;
    m.Status = "OK";
    return m;
}

std::vector<std::string> numberedPaths(int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) paths.push_back("/p" + std::to_string(100000 + i));
    return paths;
}

// Counts the files the workers have begun.
FileAnalyzer counting(std::atomic<size_t>& started) {
    return [&started](const std::string& p) {
        ++started;
        return okRecord(p);
    };
}

// Takes the records until the run ends; they must be the list's, in order.
void expectTheListInOrder(RecordEngine<Meta>& engine, const std::vector<std::string>& paths) {
    std::vector<Meta> out;
    while (!engine.take(out)) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(out.size(), paths.size());
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i].Path, paths[i]);
}

// Throws on the worker thread. The engine has to turn that into an error record for this one file
// and carry on with the others.
Meta throwingAnalyzer(const std::string& p) {
    if (p.find(".throw.") != std::string::npos) throw std::runtime_error("fault inside an extractor");
    return analyzeFile(p);
}

// Every call uses a new session, so no records or settings carry over between runs. The worker
// count and the analyzer have to be set before the analysis starts.
std::vector<std::string> runWith(const MixedTree& tree, unsigned workers, const FileAnalyzer& analyzer) {
    AnalysisSession s;
    tree.queueInto(s.Queue);
    s.Workers = workers;
    s.Analyzer = analyzer;
    s.analyzeAll();
    // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_EQ(s.Records.size(), s.Queue.size());
    std::vector<std::string> out;
    for (size_t i = 0; i < s.Records.size(); ++i) {
        EXPECT_EQ(s.Records[i].Path, s.Queue[i]) << "record " << i << " out of queue order";
        out.push_back(describe(s.Records[i]));
    }
    return out;
}

}  // namespace

TEST(Engine, RecordsAreTheSameForAnyNumberOfWorkers) {
    const MixedTree tree(3000);
    // Done before the first run, so that all the runs see the same files.
    tree.removeVanishing();
    const std::vector<std::string> one = runWith(tree, 1, throwingAnalyzer);
    ASSERT_EQ(one.size(), 3000u);
    size_t errors = 0;
    // Without Info entries the status ends the string, and with them another bar follows, so both
    // forms are searched for.
    for (const std::string& r : one) errors += r.ends_with("|Error") || r.find("|Error|") != std::string::npos;
    // Folders, vanished files and throwing names make up 250 of the 3000 each. Two of these kinds
    // alone would give only 500.
    EXPECT_GT(errors, 500u) << "the tree must hold files that fail";

    EXPECT_EQ(runWith(tree, 2, throwingAnalyzer), one);
    EXPECT_EQ(runWith(tree, 8, throwingAnalyzer), one);
    // Files finishing in a shuffled order still come out in queue order.
    std::atomic<unsigned> calls{0};
    const FileAnalyzer jittered = [&calls](const std::string& p) {
        // The counter is shared by the workers, so which files are delayed depends on how the
        // threads run. The result must not.
        if (calls.fetch_add(1) % 97 == 0) std::this_thread::sleep_for(2ms);
        return throwingAnalyzer(p);
    };
    EXPECT_EQ(runWith(tree, 8, jittered), one);
}

TEST(Engine, CancelKeepsAnAnalysedPrefixAndTheWholeQueue) {
    const MixedTree tree(600);
    // The uncancelled reference. The vanishing files are still there in both runs.
    const std::vector<std::string> full = runWith(tree, 1, analyzeFile);

    std::mutex m;
    std::condition_variable cv;
    bool reached = false, released = false;
    AnalysisSession s;
    tree.queueInto(s.Queue);
    s.Workers = 4;
    s.Analyzer = [&](const std::string& p) {
        // The worker that gets file 200 is held here, so the run cannot end before the cancel
        // arrives.
        if (p == s.Queue[200]) {
            std::unique_lock lock(m);
            reached = true;
            cv.notify_all();
            // The predicate covers spurious wake-ups and a release that comes before the wait
            // begins.
            cv.wait(lock, [&] { return released; });
        }
        return analyzeFile(p);
    };
    std::string status;
    s.OnStatus = [&](const std::string& text) { status = text; };
    s.start();
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, 30s, [&] { return reached; }));
    }
    // Cancel has to come before the release. The other way round, the workers could go on and
    // finish the queue first.
    s.cancel();
    {
        const std::lock_guard lock(m);
        // Set under the mutex, so that the change cannot fall between the worker's check and its
        // going to sleep, where the notification would be lost.
        released = true;
    }
    cv.notify_all();
    ASSERT_TRUE(s.wait(30s));
    EXPECT_TRUE(s.collect());
    EXPECT_FALSE(s.running());

    // File 200 was already in progress and is completed, so the records reach at least index 200.
    ASSERT_GT(s.Records.size(), 200u) << "the file in progress finishes";
    ASSERT_LT(s.Records.size(), 600u);
    // Comparing index by index shows that the records kept are a prefix without gaps.
    for (size_t i = 0; i < s.Records.size(); ++i) ASSERT_EQ(describe(s.Records[i]), full[i]) << i;
    EXPECT_EQ(s.Queue.size(), 600u);
    EXPECT_EQ(status, "Analysis cancelled: " + std::to_string(s.Records.size()) + " of 600 file(s).");
}

TEST(Engine, ASlowFileHoldsBackOnlyABoundedWindow) {
    const std::vector<std::string> paths = numberedPaths(5000);
    std::atomic<size_t> started{0};
    const FileAnalyzer analyzer = [&](const std::string& p) {
        ++started;
        if (p == paths[0]) std::this_thread::sleep_for(300ms);
        return okRecord(p);
    };
    AnalysisEngine engine(paths, 4, analyzer, nullptr);
    std::this_thread::sleep_for(200ms);
    // Four workers, a window of 64: at most 64 files claimed past the slow one.
    EXPECT_LE(started.load(), 64u + 4u);
    ASSERT_TRUE(engine.wait(60s));
    std::vector<Meta> out;
    EXPECT_TRUE(engine.take(out));
    ASSERT_EQ(out.size(), paths.size());
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i].Path, paths[i]);
}

TEST(Engine, HeldUntilTakenAnOwnerThatDoesNotTakeHoldsBackTheRun) {
    const std::vector<std::string> paths = numberedPaths(5000);
    std::atomic<size_t> started{0};
    AnalysisEngine engine(paths, 4, counting(started), nullptr, true);
    std::this_thread::sleep_for(200ms);
    // Nothing taken: a window of 64 records, and the files in progress.
    EXPECT_LE(started.load(), 64u + 4u);
    expectTheListInOrder(engine, paths);
}

// Weighed records count by their bytes too: large ones stop the workers
// before the (then larger) window of records is full.
TEST(Engine, HeldRecordsAreBoundedByTheirBytes) {
    const std::vector<std::string> paths = numberedPaths(5000);
    std::atomic<size_t> started{0};
    RecordEngine<Meta> engine(paths, 4, counting(started), nullptr, true, [](const Meta&) { return size_t{1} << 20; });
    std::this_thread::sleep_for(200ms);
    // 64 MiB of records of 1 MiB, and the claims in progress; the window
    // alone would allow 256.
    EXPECT_LE(started.load(), 64u + 4u * 16u);
    expectTheListInOrder(engine, paths);
}

TEST(Engine, NotifiesOncePerTakeAndAtTheEnd) {
    std::vector<std::string> paths(500, "/x");
    std::mutex m;
    std::condition_variable cv;
    // pending and calls change inside the callback and are guarded by m, while takes belongs to
    // the test's own thread.
    int pending = 0, calls = 0, takes = 0;
    AnalysisEngine engine(paths, 3, okRecord, [&] {
        const std::lock_guard lock(m);
        ++pending, ++calls;
        cv.notify_all();
    });
    std::vector<Meta> out;
    bool ended = false;
    while (!ended) {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, 30s, [&] { return pending > 0; }));
        // Cleared before the take, so that a signal arriving during it counts for the next round.
        // Clearing it afterwards could lose the signal for the end and leave the loop waiting.
        pending = 0;
        // Released before take, so that a callback needing m is not blocked meanwhile.
        lock.unlock();
        ended = engine.take(out);
        ++takes;
    }
    EXPECT_EQ(out.size(), 500u);
    const std::lock_guard lock(m);
    // One signal per take that re-armed it, and one for the end.
    EXPECT_LE(calls, takes + 1);
    EXPECT_GE(calls, 1);
}

TEST(Engine, DestroyedMidRunStopsAfterTheFilesInProgress) {
    // At 1 ms a file, eight workers need at least 1250 ms for the list, far more than the 20 ms
    // before the engine is destroyed.
    std::vector<std::string> paths(10000, "/slow");
    // Declared outside the block because the workers use it until the engine's destructor is done.
    std::atomic<int> finished{0};
    {
        AnalysisEngine engine(
            paths, 8,
            [&](const std::string& p) {
                std::this_thread::sleep_for(1ms);
                ++finished;
                return okRecord(p);
            },
            nullptr);
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_LT(finished.load(), 10000);
}

// Each worker reads its file's path and walked place from the packed list,
// whatever the path's length.
TEST(Engine, EachFileComesWithItsPathAndWalkedPlace) {
    PackedPaths paths;
    // Path lengths grow by seven characters a step, to more than 2,700, so an error in finding a
    // path in the packed list would soon show.
    for (uint32_t i = 0; i < 400; ++i)
        paths.push_back("/w" + std::string(i * 7, 'x') + std::to_string(i), {i * 1000, i % 3 == 0});
    const FileAnalyzer analyzer = [](const QueuedFile& f) {
        Meta m = okRecord(f.Path);
        // Error serves only to carry the walked place out of the worker: index 3 gives "3000r" and
        // index 1 gives "1000".
        m.Error = std::to_string(f.Walked.From) + (f.Walked.Regular ? "r" : "");
        return m;
    };
    AnalysisEngine engine(paths, 4, analyzer, nullptr);
    ASSERT_TRUE(engine.wait(60s));
    std::vector<Meta> out;
    EXPECT_TRUE(engine.take(out));
    ASSERT_EQ(out.size(), paths.size());
    for (uint32_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].Path, paths[i]);
        EXPECT_EQ(out[i].Error, std::to_string(i * 1000) + (i % 3 == 0 ? "r" : ""));
    }
}

// Workers started before the list is built wait for it, then analyse it as
// the one-step engine does; an engine that never gets its list still ends.
TEST(Engine, WorkersStartedEarlyWaitForTheList) {
    std::atomic<size_t> started{0};
    { RecordEngine<Meta> idle(4, counting(started), nullptr, true); }
    RecordEngine<Meta> engine(4, counting(started), nullptr, true);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(started.load(), 0u);
    EXPECT_FALSE(engine.finished());
    const std::vector<std::string> paths = numberedPaths(3000);
    engine.start(paths);
    expectTheListInOrder(engine, paths);

    RecordEngine<Meta> none(4, counting(started), nullptr, true);
    none.start({});
    EXPECT_TRUE(none.wait(30s));
    expectTheListInOrder(none, {});
}

TEST(Engine, AListHandedInPartsIsGoneThroughAsItGrows) {
    for (const unsigned workers : {1u, 4u, 16u}) {
        std::atomic<size_t> started{0};
        RecordEngine<Meta> engine(workers, counting(started), nullptr, true);
        const std::vector<std::string> paths = numberedPaths(3000);
        const auto part = [&](size_t from, size_t to) {
            return PackedPaths(std::vector<std::string>(paths.begin() + static_cast<long>(from),
                                                        paths.begin() + static_cast<long>(to)));
        };
        engine.start(part(0, 100), true);
        // The first part is gone through; the run waits for the rest.
        std::vector<Meta> out;
        // A deadline, not a count of sleeps: under Wine on a loaded machine a
        // short sleep lasts a timer tick, and the workers may start late.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (out.size() < 100 && std::chrono::steady_clock::now() < deadline) {
            engine.take(out);
            std::this_thread::sleep_for(100us);
        }
        ASSERT_EQ(out.size(), 100u) << workers;
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(started.load(), 100u);
        EXPECT_FALSE(engine.finished());
        // Parts of one path, none, and more than the window, from another thread.
        std::thread adder([&] {
            size_t at = 100;
            for (const size_t size : {size_t{1}, size_t{0}, size_t{7}, size_t{1500}, size_t{1}, size_t{1000}}) {
                engine.add(part(at, at + size));
                at += size;
                std::this_thread::sleep_for(1ms);
            }
            engine.add(part(at, paths.size()));
            engine.endList();
        });
        while (!engine.take(out)) std::this_thread::sleep_for(1ms);
        adder.join();
        ASSERT_EQ(out.size(), paths.size()) << workers;
        for (size_t i = 0; i < paths.size(); ++i) ASSERT_EQ(out[i].Path, paths[i]) << workers << " " << i;
        EXPECT_EQ(engine.total(), paths.size());
    }
}

TEST(Engine, EmptyListEndsAtOnce) {
    int calls = 0;
    AnalysisEngine engine({}, 8, analyzeFile, [&] { ++calls; });
    std::vector<Meta> out;
    // A zero timeout succeeds only if the run is already over when the constructor returns.
    EXPECT_TRUE(engine.wait(0ms));
    EXPECT_TRUE(engine.take(out));
    EXPECT_TRUE(out.empty());
    // The end is signalled even though there was no file, so an owner that waits for the callback
    // is not left waiting.
    EXPECT_EQ(calls, 1);
}

TEST(Session, ProgressTextGroupsThousands) {
    const struct {
        size_t N;
        const char* Text;
    } cases[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {20066, "20,066"}, {1234567, "1,234,567"}};
    // Digits are grouped in threes from the right: 999 needs no comma, 1000 is the first that
    // does, and the zero in 20,066 must survive at the head of its group.
    for (const auto& c : cases) EXPECT_EQ(groupThousands(c.N), c.Text);
}

// Files added after a run: only they are analysed, the earlier records stay
// as they were, and at the end every record is in queue order.
TEST(Session, StartMissingKeepsRecordsAndAnalysesTheRest) {
    TempDir dir;
    const auto file = [&](const std::string& name) {
        fixtures::writeFile(dir.path(name), Bytes{'x'});
        return dir.path(name);
    };
    AnalysisSession session;
    session.Workers = 2;
    for (const char* n : {"b.txt", "d.txt"}) session.Queue.append(file(n));
    session.analyzeAll();
    ASSERT_EQ(session.Records.size(), 2u);
    session.Records[0].Status = "kept";  // a mark the analysis would not make
    for (const char* n : {"a.txt", "c.txt", "e.txt"}) session.Queue.append(file(n));
    std::string status;
    session.OnStatus = [&](const std::string& s) { status = s; };
    EXPECT_EQ(session.startMissing(), 3u);
    while (!session.collect()) session.wait(100ms);
    ASSERT_EQ(session.Records.size(), 5u);
    const char* order[] = {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(session.Records[i].Name, order[i]);
    EXPECT_EQ(session.Records[1].Status, "kept");
    EXPECT_EQ(status, "Analysis complete: 3 file(s).");
    // Nothing left to analyse: no run starts.
    EXPECT_EQ(session.startMissing(), 0u);
    EXPECT_FALSE(session.running());
    EXPECT_EQ(session.Records.size(), 5u);
}

namespace {

// A read that never returns, as on a stalled mount.
[[noreturn]] void hangForever() {
    for (;;) std::this_thread::sleep_for(1h);
}

}  // namespace

// A file still in analysis past the timeout gets the timed-out record and
// the run goes on: every other record as without the timeout, in order,
// whether the file never returns or returns late (its result dropped), and
// with one worker too (its replacement takes over the rest of its claim).
TEST(Engine, AFileThatHangsIsGivenUpOnAndTheRunGoesOn) {
    const std::vector<std::string> paths = numberedPaths(3000);
    const std::set<size_t> hanging = {5, 6, 1500, 2999};
    const size_t late = 1500;
    for (const unsigned workers : {1u, 4u, 16u}) {
        // By value: a worker given up on still runs it after the test has moved on.
        const FileAnalyzer analyzer = [stalled = std::set<std::string>{paths[5], paths[6], paths[2999]},
                                       slow = paths[late]](const std::string& p) {
            if (stalled.count(p)) hangForever();
            if (p == slow) std::this_thread::sleep_for(900ms);
            return okRecord(p);
        };
        AnalysisEngine engine(paths, workers, analyzer, nullptr, false, 300ms);
        std::vector<Meta> out;
        while (!engine.take(out)) std::this_thread::sleep_for(1ms);
        ASSERT_EQ(out.size(), paths.size()) << workers;
        for (size_t i = 0; i < out.size(); ++i) {
            ASSERT_EQ(out[i].Path, paths[i]) << workers << " " << i;
            if (hanging.count(i)) {
                EXPECT_EQ(out[i].Status, "Error") << workers << " " << i;
                EXPECT_EQ(out[i].Error, "analysis timed out");
                EXPECT_EQ(out[i].Name, platform::lastElement(paths[i]));
            } else {
                ASSERT_EQ(out[i].Status, "OK") << workers << " " << i;
            }
        }
        EXPECT_EQ(engine.abandoned(), hanging.size());
    }
    // The late file of the last run returns after its engine has gone.
    std::this_thread::sleep_for(1s);
}

// Past maxAbandoned workers given up on, the owner is told once and later
// files are waited for, so a dead mount cannot start threads without end.
TEST(Engine, GivingUpIsBoundedAndTheOwnerIsTold) {
    const size_t limit = RecordEngine<Meta>::maxAbandoned;
    const std::vector<std::string> paths = numberedPaths(static_cast<int>(limit) + 2);
    std::atomic<int> told{0};
    FileTimeout<Meta> timeout{10ms, [](const QueuedFile& f) { return errorRecord(f, timedOutReason); },
                              [&told] { ++told; }};
    RecordEngine<Meta> engine(
        paths, 16,
        [](const QueuedFile& f) {
            std::this_thread::sleep_for(2s);
            return okRecord(f.Path);
        },
        nullptr, false, {}, timeout);
    std::vector<Meta> out;
    while (!engine.take(out)) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(out.size(), paths.size());
    size_t timedOut = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].Path, paths[i]);
        timedOut += out[i].Status == "Error";
    }
    EXPECT_EQ(timedOut, limit);
    EXPECT_EQ(engine.abandoned(), limit);
    EXPECT_EQ(told.load(), 1);
}
