#include "analysis/recordcap.h"

namespace {

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The largest cut at or below n that does not split a UTF-8 character. Bytes
// that are no UTF-8 are cut where they stand.
size_t characterBoundary(const std::string& s, size_t n) {
    size_t cut = n;
    // A character is at most four bytes: its lead and three continuations.
    for (int back = 0; back < 3 && cut > 0 && continuationByte(s[cut]); ++back) --cut;
    const unsigned char lead = static_cast<unsigned char>(s[cut]);
    return continuationByte(s[cut]) || lead < 0xC0 ? n : cut;
}

size_t bytesOf(const Info& info) {
    size_t n = 0;
    for (const auto& [key, value] : info) n += key.size() + value.size();
    return n;
}

}  // namespace

void capRecord(Info& info, size_t limit) {
    size_t left = limit;
    auto it = info.begin();
    for (; it != info.end(); ++it) {
        if (it->first.size() > left) break;
        left -= it->first.size();
        std::string& value = it->second;
        if (value.size() <= left) {
            left -= value.size();
            continue;
        }
        value.resize(characterBoundary(value, left));
        value.shrink_to_fit();
        ++it;
        break;
    }
    info.erase(it, info.end());
}

void capReadings(Info& raw, Info& decoded) {
    const size_t rawBytes = bytesOf(raw);
    if (rawBytes <= maxRecordBytes && bytesOf(decoded) <= maxRecordBytes - rawBytes) return;
    capRecord(raw, maxRecordBytes / 2);
    capRecord(decoded, maxRecordBytes / 2);
}
