/*
 * Checks that a record's keys and values together stay within a byte limit: capRecord on one
 * record, capReadings on a raw and decoded pair, and analyzeFile on a PNG whose text unpacks to
 * far more than the limit.
 */
#include <gtest/gtest.h>

#include "analysis/analyze.h"
#include "analysis/recordcap.h"
#include "support/fixtures.h"
#include "support/png_fixtures.h"

using namespace fixtures;

TEST(RecordCap, KeysInOrderUntilTheLimitThenTheValueIsCutAndTheRestDropped) {
    const std::string e = "\xC3\xA9";  // two bytes of UTF-8
    // Keys count as well as values. In the second case a, 12 and b use 4 of 6 bytes, leaving 2 for
    // 34. With x and two two-byte characters at limit 5, the last would end at byte 6, so it is
    // dropped whole.
    const struct {
        const char* Name;
        Info In;
        size_t Limit;
        Info Expected;
    } cases[] = {
        {"fits exactly", {{"a", "12"}, {"b", "34"}}, 6, {{"a", "12"}, {"b", "34"}}},
        {"second value cut", {{"a", "12"}, {"b", "3456"}, {"c", "7"}}, 6, {{"a", "12"}, {"b", "34"}}},
        {"cut to nothing, key kept", {{"a", "12"}, {"b", "34"}}, 4, {{"a", "12"}, {"b", ""}}},
        {"key that does not fit", {{"a", "12"}, {"bbbb", "34"}}, 5, {{"a", "12"}}},
        {"never inside a character", {{"a", "x" + e + e}}, 5, {{"a", "x" + e}}},
        {"bytes that are no UTF-8 cut where they stand", {{"a", "\x80\x80\x80\x80\x80"}}, 3, {{"a", "\x80\x80"}}},
        {"empty", {}, 0, {}},
    };
    for (const auto& c : cases) {
        Info info = c.In;
        capRecord(info, c.Limit);
        EXPECT_EQ(info, c.Expected) << c.Name;
    }
}

TEST(RecordCap, BothReadingsTogetherHoldAtMostTheLimit) {
    const std::string half(maxRecordBytes / 2, 'x');
    Info raw{{"Title", half}}, decoded{{"Title", half}};
    capReadings(raw, decoded);  // 2 x (5 + 512 KiB): over, so each keeps half
    // Each reading may hold 524,288 bytes, 5 of them the key, so each value keeps 524,283.
    EXPECT_EQ(raw.at("Title").size() + decoded.at("Title").size(), maxRecordBytes - 10);
    Info small{{"Title", "Take"}}, smallDecoded = small;
    capReadings(small, smallDecoded);
    EXPECT_EQ(smallDecoded.at("Title"), "Take");
}

TEST(RecordCap, AnalysedFileKeepsAtMostOneMebibyte) {
    // Three compressed chunks of 1 MiB each, 3 KiB on disk.
    std::vector<Bytes> chunks;
    for (const char* k : {"A", "B", "C"}) chunks.push_back(compressedITXtChunk(k, std::string(1 << 20, ' ')));
    TempDir dir;
    writeFile(dir.path("x.png"), pngOf(8, 6, chunks));
    const Meta m = analyzeFile(dir.path("x.png"));
    // Keys are included in the sum because they count towards the limit.
    size_t held = 0;
    for (const auto& [k, v] : m.Info) held += k.size() + v.size();
    EXPECT_EQ(held, maxRecordBytes / 2);  // the decoded reading holds the other half
    // Key order: the image size comes first, "PNG A" is cut and the rest dropped.
    EXPECT_EQ(m.Info.at("Image Width"), "8");
    EXPECT_EQ(m.Info.count("PNG B"), 0u);
    EXPECT_EQ(m.Info.at("PNG A"), std::string(m.Info.at("PNG A").size(), ' '));
}
