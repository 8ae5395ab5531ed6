#include <gtest/gtest.h>

#include <numeric>

#include "extractors/source/bytesource.h"
#include "platform/file.h"
#include "support/fixtures.h"

namespace {

fixtures::Bytes counting(size_t n) {
    fixtures::Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return b;
}

// A reader over memory that hides its buffer, so reads go through the pages,
// and that fails every read from failAt on.
class PagedMemory final : public Reader {
public:
    PagedMemory(const fixtures::Bytes& b, uint64_t failAt = UINT64_MAX) : b_(b), failAt_(failAt) {}
    uint64_t size() const override { return b_.size(); }
    size_t readAt(uint64_t off, uint8_t* out, size_t len) override {
        ++Calls;
        if (off >= b_.size() || off >= failAt_) return 0;
        size_t n = std::min<uint64_t>(len, b_.size() - off);
        n = std::min<uint64_t>(n, failAt_ - off);
        std::copy_n(b_.begin() + static_cast<ptrdiff_t>(off), n, out);
        fetched_ += n;
        return n;
    }
    int Calls = 0;

private:
    const fixtures::Bytes& b_;
    uint64_t failAt_;
};

}  // namespace

TEST(ByteSource, BoundsAreCheckedWithoutWrapAround) {
    const auto data = counting(100);
    MemoryReader r(data);
    ByteSource src(r, 64);
    EXPECT_EQ(src.size(), 64u);
    uint8_t b[8];
    EXPECT_TRUE(src.read(56, b, 8));
    EXPECT_FALSE(src.read(57, b, 8));
    EXPECT_FALSE(src.read(UINT64_MAX - 2, b, 4));
    EXPECT_FALSE(src.has(8, UINT64_MAX - 4));
    EXPECT_TRUE(src.has(64, 0));
    uint32_t v;
    EXPECT_FALSE(src.u32be(62, v));
    EXPECT_EQ(src.prefix(60, 100).size(), 4u);
    // Past the bound, the whole file is still reachable for trailers.
    EXPECT_TRUE(src.readFromFile(92, b, 8));
    EXPECT_EQ(b[7], data[99]);
    EXPECT_FALSE(src.readFromFile(93, b, 8));
}

TEST(ByteSource, PagedReadsEqualTheBufferEverywhere) {
    const auto data = counting(200000);
    PagedMemory r(data);
    ByteSource src(r, 150000);
    MemoryReader whole(data);
    ByteSource ref(whole, 150000);
    // Reads that start and end inside pages, straddle page edges, and exceed a page.
    for (uint64_t off : {0ull, 1ull, 16383ull, 16384ull, 40000ull, 149990ull, 100000ull, 5ull}) {
        for (size_t len : {1u, 2u, 4u, 100u, 16385u, 40000u}) {
            std::vector<uint8_t> a, b;
            EXPECT_EQ(src.bytes(off, len, a), ref.bytes(off, len, b)) << off << "+" << len;
            EXPECT_EQ(a, b) << off << "+" << len;
        }
    }
}

TEST(ByteSource, DataSmallerThanAPageReadsLikeTheBuffer) {
    // Jumps, reads close behind them (growing windows) and reads at the end,
    // over spans sized to the data rather than to a page.
    for (size_t n : {size_t{1}, size_t{37}, size_t{5000}, openingPage - 1}) {
        const auto data = counting(n);
        PagedMemory r(data);
        ByteSource src(r, 1 << 20);
        MemoryReader whole(data);
        ByteSource ref(whole, 1 << 20);
        for (uint64_t off : {uint64_t{0}, uint64_t{n / 2}, uint64_t{n / 2 + 3}, uint64_t{n - 1}, uint64_t{n / 3}}) {
            for (size_t len : {size_t{1}, size_t{4}, size_t{900}, n}) {
                std::vector<uint8_t> a, b;
                EXPECT_EQ(src.bytes(off, len, a), ref.bytes(off, len, b)) << n << ": " << off << "+" << len;
                EXPECT_EQ(a, b) << n << ": " << off << "+" << len;
            }
        }
    }
}

TEST(ByteSource, ReadsOnlyThePagesTouched) {
    const auto data = counting(8 << 20);
    PagedMemory r(data);
    ByteSource src(r, 8 << 20);
    uint16_t v;
    for (uint64_t off = 0; off < 30000; off += 2) ASSERT_TRUE(src.u16be(off, v));
    ASSERT_TRUE(src.u16be((8 << 20) - 2, v));
    EXPECT_LE(r.bytesFetched(), 3u * 16384);
    EXPECT_LE(r.Calls, 3);
}

TEST(ByteSource, AShortReadIsTheEndOfTheData) {
    const auto data = counting(100000);
    PagedMemory r(data, 50000);  // the file "ends" early, as when truncated meanwhile
    ByteSource src(r, 1 << 20);
    uint8_t b[4];
    EXPECT_TRUE(src.read(10, b, 4));
    EXPECT_FALSE(src.read(60000, b, 4));
    EXPECT_LE(src.size(), 60000u);
    EXPECT_EQ(src.prefix(0, 1 << 20).size(), 50000u);
    EXPECT_EQ(src.size(), 50000u);
}

TEST(ByteSource, FileReaderServesItsOpeningPageFromMemory) {
    fixtures::TempDir d;
    const auto data = counting(40000);
    fixtures::writeFile(d.path("f.bin"), data);
    platform::InputFile f;
    ASSERT_TRUE(f.open(d.path("f.bin")));
    FileReader r(f);
    ASSERT_EQ(r.readHead(), static_cast<int64_t>(openingPage));
    EXPECT_EQ(r.bytesFetched(), openingPage);

    std::vector<uint8_t> got(1000);
    ASSERT_EQ(r.readAt(100, got.data(), 50), 50u);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 50, data.begin() + 100));
    EXPECT_EQ(r.bytesFetched(), openingPage);  // nothing more from the file

    // Across the page's end: the page's part from memory, the rest from the file.
    const uint64_t off = openingPage - 384;
    ASSERT_EQ(r.readAt(off, got.data(), 1000), 1000u);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin() + off));
    EXPECT_EQ(r.bytesFetched(), openingPage + 616);

    // At the end of the file the read comes up short, as without the page.
    ASSERT_EQ(r.readAt(39900, got.data(), 1000), 100u);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 100, data.begin() + 39900));
}

TEST(ByteSource, FileReaderOverARealFile) {
    fixtures::TempDir d;
    const auto data = counting(70000);
    fixtures::writeFile(d.path("f.bin"), data);
    platform::InputFile f;
    ASSERT_TRUE(f.open(d.path("f.bin")));
    FileReader r(f);
    ByteSource src(r, 65536);
    std::vector<uint8_t> got;
    ASSERT_TRUE(src.bytes(65000, 536, got));
    EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin() + 65000));
    EXPECT_FALSE(src.bytes(65000, 537, got));
}
