/*
 * Turns byte counts, extensions and metadata maps into short display texts. The summary functions
 * share one appending routine, which takes its keys in a fixed order and leaves text already in
 * the buffer alone. Nothing is kept between calls but constant tables.
 */
#include "analysis/format.h"

#include <charconv>
#include <string_view>

#include "platform/text.h"

// The unit is chosen before rounding, so 1536 gives 1.50 KB but 1048575, one byte short of a
// mebibyte, gives 1024.00 KB. A negative n skips the loop and is printed as plain bytes.
std::string fmtBytes(int64_t n) {
    double x = static_cast<double>(n);
    int i = 0;
    // Six divisions reach E, the last unit letter, so the bound keeps the index inside that
    // string.
    while (x >= 1024 && i < 6) {
        x /= 1024;
        ++i;
    }
    char buf[64];
    if (i == 0) {
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
        return std::string(buf, end) + " B";
    }
    // to_chars rounds the exact binary value correctly, ties to even, on every
    // C library (MinGW's printf does not).
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 2);
    std::string s(buf, end);
    s += ' ';
    s += "BKMGTPE"[i];
    s += 'B';
    return s;
}

std::string typeName(const std::string& ext) {
    static const struct {
        std::string_view Ext, Name;
    } names[] = {
        {".jpg", "JPEG image"},     {".jpeg", "JPEG image"},     {".png", "PNG image"},
        {".gif", "GIF image"},      {".bmp", "BMP image"},       {".tif", "TIFF image"},
        {".tiff", "TIFF image"},    {".pdf", "PDF document"},    {".mp3", "MP3 audio"},
        {".wav", "WAV audio"},      {".mp4", "MP4 video"},       {".mov", "QuickTime video"},
        {".docx", "Word document"}, {".xlsx", "Excel workbook"}, {".pptx", "PowerPoint presentation"},
        {".zip", "ZIP archive"},
    };
    const std::string lower = platform::toLower(ext);
    for (const auto& n : names)
        if (n.Ext == lower) return std::string(n.Name);
    // An extension outside the table names itself: .heic becomes HEIC file.
    std::string upper = platform::toUpper(lower);
    if (!upper.empty() && upper[0] == '.') upper.erase(0, 1);
    return upper + " file";
}

namespace {

void appendSummary(std::string& out, const Info& info, bool signedPosition) {
    // Strings already, so that no lookup builds one.
    static const std::string keys[] = {
        "Camera Make", "Camera Model", "DateTime Original", "GPS Latitude", "GPS Longitude", "Author",  "Title",
        "Creator",     "Producer",     "Software",          "Artist",       "Album",         "Comment",
    };
    static const std::string latitude = "GPS Latitude", position = "GPS Position";
    // The readable reading's latitude and longitude are unsigned degrees
    // beside their references; its position carries the signs.
    const auto signedAt = signedPosition ? info.find(position) : info.end();
    // An absent or empty position falls back to latitude and longitude.
    const bool usePosition = signedAt != info.end() && !signedAt->second.empty();
    // Separators and the fallback text depend on what this call adds, not on what the buffer
    // already held.
    const size_t start = out.size();
    for (const std::string& k : keys) {
        // Index 4 is GPS Longitude, which the position written in latitude's slot already covers;
        // reordering keys must keep this index right.
        if (usePosition && &k == &keys[4]) continue;
        const std::string& key = usePosition && k == latitude ? position : k;
        const auto it = info.find(key);
        if (it == info.end() || it->second.empty()) continue;
        if (out.size() > start) out += "; ";
        out += key;
        out += '=';
        out += it->second;
    }
    if (out.size() == start) out += "Basic file metadata only";
}

}  // namespace

void appendSummaryMeta(std::string& out, const Info& info) { appendSummary(out, info, false); }

void appendReadableSummaryMeta(std::string& out, const Info& info) { appendSummary(out, info, true); }

std::string summaryMeta(const Info& info) {
    std::string out;
    appendSummaryMeta(out, info);
    return out;
}
