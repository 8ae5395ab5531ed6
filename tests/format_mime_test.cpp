/*
 * Checks the lookup of a MIME type by extension, where an unknown or empty extension gives an
 * empty string, and the filter that registry pairs pass through.
 */
#include <gtest/gtest.h>

#include "analysis/mime.h"

TEST(Mime, BuiltInTable) {
    EXPECT_EQ(mimeLookup(".jpg"), "image/jpeg");
    EXPECT_EQ(mimeLookup(".html"), "text/html; charset=utf-8");
    EXPECT_EQ(mimeLookup(".nosuch"), "");
    EXPECT_EQ(mimeLookup(""), "");
}

TEST(Mime, RegistryValuesAreValidatedAndGetACharset) {
    const auto got = acceptedRegistryTypes({
        {".txt", "text/plain"},
        {".csv", "text/csv; charset=windows-1252"},
        {".js", "text/plain"},
        {".js", "application/x-javascript"},
        {".bad", "not a type"},
        {".bad2", "text/"},
        {".x", "application/x-thing; q=\"a;b\""},
        {".", "image/png"},
        {"png", "image/png"},
    });
    // Survivors keep their input order. Of the two .js pairs only the second comes through, and a
    // charset already given is not replaced.
    const std::vector<std::pair<std::string, std::string>> want = {
        {".txt", "text/plain; charset=utf-8"},
        {".csv", "text/csv; charset=windows-1252"},
        {".js", "application/x-javascript"},
        {".x", "application/x-thing; q=\"a;b\""},
    };
    EXPECT_EQ(got, want);
}
