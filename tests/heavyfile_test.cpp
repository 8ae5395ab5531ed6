/*
 * Checks that only one heavy file is held at a time and that the parsers wait for the permit when
 * their buffers grow large. A helper thread holds the permit while another thread tries to get on,
 * with atomics carrying the signals between them. The permit is shared by the threads of the
 * process, so each helper must be told to finish and be joined before its test ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "extractors/extractors.h"
#include "extractors/source/heavyfile.h"
#include "extractors/source/reader.h"
#include "support/fixtures.h"
#include "support/id3_fixtures.h"
#include "support/office_fixtures.h"
#include "support/png_fixtures.h"
#include "support/riff_fixtures.h"

namespace {

using namespace std::chrono_literals;

// Starts a thread that takes the permit for a heavy file and reports when it has it.
std::thread heavyFile(std::atomic<bool>& got, std::atomic<bool>& done) {
    // The flags are captured by reference, so the caller must keep them alive until it has joined
    // the thread. The permit lives until done is set.
    return std::thread([&] {
        HeavyFilePermit permit;
        // One byte more than the bound, as heavyFileBytes itself still counts as light.
        permit.holding(heavyFileBytes + 1);
        got = true;
        while (!done) std::this_thread::sleep_for(1ms);
    });
}

}  // namespace

TEST(HeavyFilePermit, OneHeavyFileAtATimeWhileLightFilesGoOn) {
    std::atomic<bool> firstGot{false}, firstDone{false}, secondGot{false}, secondDone{false};
    std::thread first = heavyFile(firstGot, firstDone);
    while (!firstGot) std::this_thread::sleep_for(1ms);

    {
        // Light text never waits, also when it is held again and again.
        HeavyFilePermit light;
        light.holding(0);
        light.holding(heavyFileBytes);
    }

    std::thread second = heavyFile(secondGot, secondDone);
    // Gives the second thread time to take the permit wrongly; too short a pause could miss that
    // but not fail a correct run.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(secondGot) << "two heavy files were held at once";
    // The first holder must go before the wait below, which would otherwise not end.
    firstDone = true;
    first.join();
    while (!secondGot) std::this_thread::sleep_for(1ms);
    secondDone = true;
    second.join();

    // A file that holds more and more keeps the one permit it took.
    HeavyFilePermit growing;
    growing.holding(heavyFileBytes + 1);
    // If this call waited for a permit again, the test would hang on its own.
    growing.holding(2 * heavyFileBytes);
}

TEST(HeavyFilePermit, AFilesSecondPermitSharesTheFirstAndItsScopeKeepsIt) {
    std::atomic<bool> got{false}, done{false};
    std::thread other;
    {
        // Declared outside the permits' block so that it outlives both: the permit goes back when
        // this scope ends, not when they do.
        const HeavyFileScope file;
        {
            HeavyFilePermit exact;
            exact.holding(heavyFileBytes + 1);
            // The readable reading of the same file: no wait for itself.
            HeavyFilePermit readable;
            // Waiting here would be a deadlock, since this same thread holds the permit.
            readable.holding(heavyFileBytes + 1);
        }
        // The record still holds the text until it is cut: the permit stays.
        other = heavyFile(got, done);
        std::this_thread::sleep_for(100ms);
        EXPECT_FALSE(got) << "the permit went before the file's scope ended";
    }
    while (!got) std::this_thread::sleep_for(1ms);
    done = true;
    other.join();
}

namespace {

using Parse = void (*)(Reader&, Info&, Info&);

// Whether parsing file goes on to its end while another file holds the
// permit: a file that allocates past heavyFileBytes, even for a moment,
// must wait.
bool finishesBesideAHeavyFile(Parse parse, const fixtures::Bytes& file) {
    std::atomic<bool> got{false}, done{false}, finished{false};
    std::thread holder = heavyFile(got, done);
    while (!got) std::this_thread::sleep_for(1ms);
    std::thread reader([&] {
        MemoryReader r(file);
        Info info, decoded;
        parse(r, info, decoded);
        finished = true;
    });
    // Polls for at least half a second before it takes the reader to be waiting; a light parse
    // slower than that would count as heavy.
    for (int i = 0; i < 500 && !finished; ++i) std::this_thread::sleep_for(1ms);
    // Read before the holder is let go: afterwards a waiting reader finishes too, and both
    // outcomes would look the same.
    const bool result = finished;
    done = true;
    holder.join();
    reader.join();
    return result;
}

// Each text takes two bytes, a letter and its terminator, behind one encoding byte: 64 Ki texts
// make a body of 131073 bytes.
fixtures::Bytes textListMp3(size_t texts) {
    fixtures::Bytes body{3};
    for (size_t i = 0; i < texts; ++i) body.insert(body.end(), {'a', 0});
    return fixtures::id3Tag({4, {}, {fixtures::id3Frame("TIT2", body, 4)}, 16});
}

// Zeros deflate to very little, so the file stays small while inflated sets the size of the buffer
// its reader needs.
fixtures::Bytes xrefBombPdf(size_t inflated) {
    const fixtures::Bytes data = fixtures::zlibOf(std::string(inflated, '\0'));
    std::string pdf = "%PDF-1.7\n";
    // The object's offset, which startxref must name: 9, the length of the header line.
    const size_t at = pdf.size();
    pdf += "1 0 obj\n<< /Type /XRef /Size 2 /W [1 4 2] /Filter /FlateDecode /Length " + std::to_string(data.size()) +
           " >>\nstream\n";
    pdf.append(data.begin(), data.end());
    pdf += "\nendstream\nendobj\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
    return fixtures::bytesOf(pdf);
}

// author goes into the XML unescaped, so it must hold no markup characters.
fixtures::Bytes documentByAuthor(const std::string& author) {
    return fixtures::zipOf({{"docProps/core.xml", fixtures::corePropsXml("<dc:creator>" + author + "</dc:creator>")}});
}

void parseDocument(Reader& r, Info& info, Info&) { parseOffice(r, info); }

}  // namespace

// Each format has an ordinary file beside its heavy one, so a parser that took the permit for
// every file would fail as well.
TEST(HeavyFilePermit, TransientBuffersOfEachReaderCount) {
    const struct {
        const char* What;
        Parse Read;
        fixtures::Bytes File;
        bool Heavy;
    } cases[] = {
        {"ordinary MP3", parseMP3, fixtures::taggedMp3(4), false},
        {"MP3 list of 64 Ki one-letter texts", parseMP3, textListMp3(64 << 10), true},
        {"ordinary WAV", parseRIFF, fixtures::pcmWav(), false},
        {"WAV comment of 300 KiB of 0x80", parseRIFF,
         fixtures::riffFile("WAVE", {fixtures::infoList({{"ICMT", std::string(300 << 10, '\x80')}})}), true},
        {"ordinary PNG", parsePNG, fixtures::buildTextPng(), false},
        {"PNG text of 100 KiB", parsePNG,
         fixtures::pngOf(1, 1, {fixtures::tEXtChunk("Comment", std::string(100 << 10, 'c')), fixtures::iendChunk()}),
         true},
        {"PDF xref stream of 1 KiB", parsePDF, xrefBombPdf(1 << 10), false},
        {"PDF xref stream inflating to 2 MiB", parsePDF, xrefBombPdf(2 << 20), true},
        {"ordinary document", parseDocument, documentByAuthor("Ann"), false},
        {"document naming a 500 KB author", parseDocument, documentByAuthor(std::string(500000, 'A')), true},
    };
    for (const auto& c : cases) EXPECT_EQ(finishesBesideAHeavyFile(c.Read, c.File), !c.Heavy) << c.What;
}
