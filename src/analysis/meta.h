#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/queuedfile.h"
#include "extractors/info.h"
#include "platform/fileattr.h"

// The record of one analysed file.
struct Meta {
    std::string Path;
    std::string Name;
    std::string Type;
    std::string MIME;
    std::string Size;
    std::string Modified;
    ::Info Info;  // the type of the same name, qualified because the member shares it
    // The decoded reading of the same metadata: the keys of Info, each value
    // as text the way its format means the bytes (see extractors.h). Held in
    // full, not as differences from Info, so that a view picks either map as is.
    ::Info Decoded;
    std::string Status;
    // Why the record says Error ("access denied", "no such file", ...);
    // empty otherwise. The readable reports and JSON show it.
    std::string Error;
    // What Size and Modified show, as the file system gave it: for output
    // that a program reads. Empty when the file could not be examined.
    std::optional<uint64_t> SizeBytes;
    std::optional<platform::UnixTime> ModifiedAt;
    // How the analysis opened the file, for what reads it again later (a
    // preview): a folder swapped for a link since then leads nowhere.
    WalkedPlace Walked;
};

// Which of a record's two readings a view or a report shows.
enum class Reading { Raw, Decoded };
inline const ::Info& infoOf(const Meta& m, Reading reading) { return reading == Reading::Decoded ? m.Decoded : m.Info; }
