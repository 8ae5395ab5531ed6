/*
 * Checks how the thumbnail of an Office package is found and read. The helpers write a
 * relationships part, which is zipped with candidate pictures, opened by ZipReader and passed to
 * readOfficeThumbnail with a size limit. The name comes from the relationships where they give a
 * usable one and otherwise from the customary docProps/thumbnail.jpeg. The last test calls the
 * name lookup alone on relationship text.
 */
#include "extractors/office/officethumb.h"

#include <gtest/gtest.h>

#include "extractors/source/reader.h"
#include "extractors/zip/zipreader.h"
#include "support/office_fixtures.h"

using namespace fixtures;

namespace {

const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "tiny";
const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + "tiny";

std::string rels(const std::string& relationships) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           relationships + "</Relationships>";
}

// Every relationship gets the same Id, so tests with two of them depend on Type and order. Text in
// extra must begin with a space, as it directly follows the closing quote of Target.
std::string rel(const std::string& type, const std::string& target, const std::string& extra = "") {
    return "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/" + type + "\" Target=\"" + target +
           "\"" + extra + "/>";
}

const std::string thumbType = "package/2006/relationships/metadata/thumbnail";
const std::string coreType = "package/2006/relationships/metadata/core-properties";

}  // namespace

TEST(OfficeThumbnail, PartFromRelationshipsElseTheUsualName) {
    struct Case {
        const char* What;
        std::vector<ZipEntry> Entries;
        size_t Limit;
        std::string Expected;  // empty: no thumbnail
    };
    // The target /media/Thumb.PNG must reach the entry media/thumb.png, so the leading slash is
    // dropped and letter case is ignored. The limit is inclusive: jpeg is 8 bytes long, so 7
    // refuses it and 8 accepts it.
    const std::vector<Case> cases = {
        {"the usual name, no relationships", {{"docProps/thumbnail.jpeg", jpeg}}, maxOfficeThumbnailBytes, jpeg},
        {"named by the relationships, absolute, stored",
         {{"_rels/.rels", rels(rel(coreType, "docProps/core.xml") + rel(thumbType, "/media/Thumb.PNG"))},
          {"media/thumb.png", png, false}},
         maxOfficeThumbnailBytes,
         png},
        {"an external target falls back to the usual name",
         {{"_rels/.rels", rels(rel(thumbType, "http://example.com/t.jpeg", " TargetMode=\"External\""))},
          {"docProps/thumbnail.jpeg", jpeg}},
         maxOfficeThumbnailBytes,
         jpeg},
        {"a named part that is missing", {{"_rels/.rels", rels(rel(thumbType, "docProps/gone.jpeg"))}}, 1 << 20, ""},
        {"a metafile is no picture we show", {{"docProps/thumbnail.jpeg", "\xD7\xCD\xC6\x9A metafile"}}, 1 << 20, ""},
        {"an empty part", {{"docProps/thumbnail.jpeg", ""}}, 1 << 20, ""},
        {"over the limit", {{"docProps/thumbnail.jpeg", jpeg}}, jpeg.size() - 1, ""},
        {"exactly at the limit", {{"docProps/thumbnail.jpeg", jpeg}}, jpeg.size(), jpeg},
        {"malformed relationships",
         {{"_rels/.rels", "<Relationships><Rel"}, {"docProps/thumbnail.jpeg", png}},
         1 << 20,
         png},
    };
    for (const Case& c : cases) {
        const Bytes archive = zipOf(c.Entries);
        MemoryReader reader(archive);
        ZipReader zip;
        ASSERT_TRUE(zip.open(reader)) << c.What;
        // Starts out non-empty so that a failed read must also clear it; the refused cases expect
        // an empty string.
        std::string out = "stale";
        EXPECT_EQ(readOfficeThumbnail(zip, out, c.Limit), !c.Expected.empty()) << c.What;
        EXPECT_EQ(out, c.Expected) << c.What;
    }
}

TEST(OfficeThumbnail, EntityDeclarationsStopTheRelationships) {
    // If the entity were expanded, the target would become docProps/x.png. The expected result is
    // no name at all.
    const std::string bomb =
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"docProps/x.png\">]>" + rels(rel(thumbType, "&a;"));
    EXPECT_EQ(officeThumbnailPart(bomb), "");
    // With two thumbnail relationships the first one wins, and its leading slash is removed to
    // match the names of ZIP entries.
    EXPECT_EQ(officeThumbnailPart(rels(rel(thumbType, "/docProps/a.png") + rel(thumbType, "b.png"))), "docProps/a.png");
}
