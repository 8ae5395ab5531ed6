// Matroska (RFC 9559) and WebM, read from the Segment's top level: Info
// (§5.1.2), Tracks (§5.1.4), Tags (§5.1.8) and Attachments (§5.1.6), wherever
// they sit. The walk goes in order up to the first Cluster and then follows
// the SeekHead (§5.1.1); Clusters, and so the blocks and their lacing, are
// never read, so a file costs its headers whatever its length. Nesting is
// walked by one function per element the reader knows, never by recursion.
#include "extractors/matroska/matroska.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "extractors/datetext.h"
#include "extractors/duration.h"
#include "extractors/ebml/ebml.h"
#include "extractors/framerate.h"
#include "extractors/source/bytesource.h"
#include "platform/text.h"

namespace {

enum : uint32_t {
    idEbml = 0x1A45DFA3,
    idDocType = 0x4282,
    idSegment = 0x18538067,
    idSeekHead = 0x114D9B74,
    idSeek = 0x4DBB,
    idSeekId = 0x53AB,
    idSeekPosition = 0x53AC,
    idInfo = 0x1549A966,
    idTimestampScale = 0x2AD7B1,
    idDuration = 0x4489,
    idDateUtc = 0x4461,
    idTitle = 0x7BA9,
    idMuxingApp = 0x4D80,
    idWritingApp = 0x5741,
    idTracks = 0x1654AE6B,
    idTrackEntry = 0xAE,
    idTrackType = 0x83,
    idCodecId = 0x86,
    idDefaultDuration = 0x23E383,
    idVideo = 0xE0,
    idPixelWidth = 0xB0,
    idPixelHeight = 0xBA,
    idAudio = 0xE1,
    idSamplingFrequency = 0xB5,
    idChannels = 0x9F,
    idBitDepth = 0x6264,
    idTags = 0x1254C367,
    idTag = 0x7373,
    idTargets = 0x63C0,
    idTargetTypeValue = 0x68CA,
    idTagTrackUid = 0x63C5,
    idTagEditionUid = 0x63C9,
    idTagChapterUid = 0x63C4,
    idTagAttachmentUid = 0x63C6,
    idSimpleTag = 0x67C8,
    idTagName = 0x45A3,
    idTagString = 0x4487,
    idAttachments = 0x1941A469,
    idAttachedFile = 0x61A7,
    idFileName = 0x466E,
    idFileMimeType = 0x4660,
    idFileData = 0x465C,
    idCluster = 0x1F43B675,
    idCues = 0x1C53BB6B,
    idChapters = 0x1043A770,
};
enum : uint64_t { trackVideo = 1, trackAudio = 2 };
// Tag targets (§5.1.8.1.1.1): 50 is an album or a film, 30 a song or a chapter.
constexpr uint64_t targetTrack = 30, targetAlbum = 50;

// The EBML header is a few dozen bytes; its DocType must be there.
constexpr uint64_t maxEbmlHeaderBody = 4096;
// A top-level element read into memory is cut here: headers and tags are
// kilobytes; a larger one is read as far as the bound.
constexpr uint64_t maxMasterBytes = 8ull << 20;
// Top-level elements walked before the first Cluster, and SeekHeads followed.
constexpr unsigned maxTopLevel = 4096;
constexpr unsigned maxSeekHeads = 8;
constexpr unsigned maxSeekEntries = 4096;
// A file tags a few dozen values; more are not kept.
constexpr size_t maxTagValues = 10000;

// The Segment's own children: where a child of unknown size meets one, it ended.
bool isTopLevel(uint32_t id) {
    switch (id) {
    case idSeekHead:
    case idInfo:
    case idTracks:
    case idTags:
    case idAttachments:
    case idCluster:
    case idCues:
    case idChapters:
    case idSegment:
    case idEbml: return true;
    default: return false;
    }
}

std::string docType(ByteSource& src) {
    EbmlElement h;
    if (!readEbmlHeader(src, 0, h) || h.Id != idEbml) return {};
    const uint64_t size = h.Unknown ? maxEbmlHeaderBody : std::min(h.Size, maxEbmlHeaderBody);
    const std::vector<uint8_t> body = src.prefix(h.Body, static_cast<size_t>(size));
    const ByteView v{body.data(), body.size()};
    std::string type;
    walkEbmlChildren(v, 0, v.Size, [&](const EbmlElement& e) {
        if (e.Id != idDocType) return true;
        type = ebmlString(ebmlBody(v, e));
        return false;
    });
    return type;
}

// Where the top-level elements the reader wants stand.
struct SegmentParts {
    EbmlElement Info, Tracks, Tags, Attachments;
    bool HasInfo = false, HasTracks = false, HasTags = false, HasAttachments = false;
};

struct Segment {
    uint64_t Body = 0, End = 0;
};

bool findSegment(ByteSource& src, Segment& seg) {
    EbmlElement h;
    if (!readEbmlHeader(src, 0, h) || h.Id != idEbml || h.Unknown || h.Size > src.size() - h.Body) return false;
    EbmlElement s;
    if (!readEbmlHeader(src, h.Body + h.Size, s) || s.Id != idSegment) return false;
    seg.Body = s.Body;
    // An unknown size (a live recording) runs to the file's end.
    seg.End = s.Unknown || s.Size > src.size() - s.Body ? src.size() : s.Body + s.Size;
    return true;
}

void note(SegmentParts& parts, const EbmlElement& e) {
    auto take = [&](EbmlElement& slot, bool& has) {
        if (has) return;
        slot = e;
        has = true;
    };
    if (e.Id == idInfo) take(parts.Info, parts.HasInfo);
    if (e.Id == idTracks) take(parts.Tracks, parts.HasTracks);
    if (e.Id == idTags) take(parts.Tags, parts.HasTags);
    if (e.Id == idAttachments) take(parts.Attachments, parts.HasAttachments);
}

// An element's body into memory, at most maxMasterBytes of it. An unknown
// size reads to the Segment's end; its children then stop at the next
// top-level element.
std::vector<uint8_t> bodyOf(ByteSource& src, const Segment& seg, const EbmlElement& e) {
    if (e.Body > seg.End) return {};
    const uint64_t size = std::min(e.Unknown ? seg.End - e.Body : std::min(e.Size, seg.End - e.Body), maxMasterBytes);
    return src.prefix(e.Body, static_cast<size_t>(size));
}

// Seek entries (§5.1.1.1): the ID of a top-level element and its position
// from the Segment's body.
void readSeekHead(ByteSource& src, const Segment& seg, const EbmlElement& head, std::vector<EbmlElement>& targets) {
    const std::vector<uint8_t> body = bodyOf(src, seg, head);
    const ByteView v{body.data(), body.size()};
    walkEbmlChildren(v, 0, v.Size, isTopLevel, [&](const EbmlElement& seek) {
        if (seek.Id != idSeek) return true;
        uint64_t id = 0, position = 0;
        bool hasId = false, hasPosition = false;
        walkEbmlChildren(v, seek.Body, seek.Body + seek.Size, [&](const EbmlElement& e) {
            if (e.Id == idSeekId) hasId = ebmlUnsigned(ebmlBody(v, e), id);
            if (e.Id == idSeekPosition) hasPosition = ebmlUnsigned(ebmlBody(v, e), position);
            return true;
        });
        if (hasId && hasPosition && position < seg.End - seg.Body) {
            EbmlElement t;
            t.Id = static_cast<uint32_t>(id);
            t.Body = seg.Body + position;
            targets.push_back(t);
        }
        return targets.size() < maxSeekEntries;
    });
}

SegmentParts findParts(ByteSource& src, Segment& seg) {
    SegmentParts parts;
    if (!findSegment(src, seg)) return parts;
    std::vector<EbmlElement> targets;
    std::vector<uint64_t> seekHeadsRead;
    auto seekHead = [&](const EbmlElement& e) {
        if (seekHeadsRead.size() >= maxSeekHeads ||
            std::find(seekHeadsRead.begin(), seekHeadsRead.end(), e.Body) != seekHeadsRead.end())
            return;
        seekHeadsRead.push_back(e.Body);
        readSeekHead(src, seg, e, targets);
    };
    unsigned count = 0;
    uint64_t off = seg.Body;
    while (off < seg.End && count++ < maxTopLevel) {
        EbmlElement e;
        if (!readEbmlHeader(src, off, e) || e.Id == idCluster) break;
        if (e.Id == idSeekHead) seekHead(e);
        note(parts, e);
        if (e.Unknown) {
            // Its end is where the next top-level element starts.
            const std::vector<uint8_t> body = bodyOf(src, seg, e);
            const ByteView v{body.data(), body.size()};
            const uint64_t end = walkEbmlChildren(v, 0, v.Size, isTopLevel, [](const EbmlElement&) { return true; });
            if (end >= v.Size) break;
            off = e.Body + end;
        } else {
            if (e.Size > seg.End - e.Body) break;
            off = e.Body + e.Size;
        }
    }
    // The SeekHead's pointers, a SeekHead among them (mkvmerge writes a second
    // one behind the Clusters); each target must be the element it was said to be.
    for (size_t i = 0; i < targets.size() && i < maxSeekEntries; ++i) {
        EbmlElement e;
        if (!readEbmlHeader(src, targets[i].Body, e) || e.Id != targets[i].Id) continue;
        if (e.Id == idSeekHead) seekHead(e);
        note(parts, e);
    }
    return parts;
}

std::string numberText(double v) {
    if (!(v > 0) || v > 1e12) return {};
    return std::to_string(static_cast<uint64_t>(std::llround(v)));
}

void readInfo(const ByteView v, Info& readable) {
    uint64_t scale = 1000000;
    double duration = -1;
    walkEbmlChildren(v, 0, v.Size, isTopLevel, [&](const EbmlElement& e) {
        const ByteView b = ebmlBody(v, e);
        switch (e.Id) {
        case idTimestampScale: {
            uint64_t s;
            if (ebmlUnsigned(b, s) && s > 0) scale = s;
            break;
        }
        case idDuration: ebmlFloat(b, duration); break;
        case idDateUtc: {
            // Nanoseconds from 2001-01-01T00:00:00 UTC.
            int64_t ns;
            constexpr int64_t millenniumUnix = 978307200;
            if (ebmlSigned(b, ns)) {
                std::string text = utcDateText(ns / 1000000000 + millenniumUnix);
                if (!text.empty()) readable["Create Date"] = std::move(text);
            }
            break;
        }
        case idTitle:
        case idMuxingApp:
        case idWritingApp: {
            std::string text = platform::trimSpace(ebmlString(b));
            const char* key = e.Id == idTitle       ? "Title"
                              : e.Id == idMuxingApp ? "Muxing Application"
                                                    : "Writing Application";
            if (!text.empty()) readable[key] = std::move(text);
            break;
        }
        default: break;
        }
        return true;
    });
    if (duration > 0 && std::isfinite(duration)) {
        std::string text = durationText(duration * static_cast<double>(scale) / 1e9);
        if (!text.empty()) readable["Duration"] = std::move(text);
    }
}

struct Track {
    uint64_t Type = 0;
    std::string Codec;
    uint64_t DefaultDuration = 0;
    uint64_t Width = 0, Height = 0;
    double Rate = 0;
    uint64_t Channels = 1;  // the default where the element is missing
    uint64_t BitDepth = 0;
};

Track readTrack(const ByteView v, const EbmlElement& entry) {
    Track t;
    walkEbmlChildren(v, entry.Body, entry.Body + entry.Size, [&](const EbmlElement& e) {
        const ByteView b = ebmlBody(v, e);
        switch (e.Id) {
        case idTrackType: ebmlUnsigned(b, t.Type); break;
        case idCodecId: t.Codec = platform::trimSpace(ebmlString(b)); break;
        case idDefaultDuration: ebmlUnsigned(b, t.DefaultDuration); break;
        case idVideo:
            walkEbmlChildren(v, e.Body, e.Body + e.Size, [&](const EbmlElement& c) {
                if (c.Id == idPixelWidth) ebmlUnsigned(ebmlBody(v, c), t.Width);
                if (c.Id == idPixelHeight) ebmlUnsigned(ebmlBody(v, c), t.Height);
                return true;
            });
            break;
        case idAudio:
            walkEbmlChildren(v, e.Body, e.Body + e.Size, [&](const EbmlElement& c) {
                const ByteView cb = ebmlBody(v, c);
                if (c.Id == idSamplingFrequency) ebmlFloat(cb, t.Rate);
                if (c.Id == idChannels) ebmlUnsigned(cb, t.Channels);
                if (c.Id == idBitDepth) ebmlUnsigned(cb, t.BitDepth);
                return true;
            });
            break;
        default: break;
        }
        return true;
    });
    return t;
}

// The first video and the first audio track give the keys. Returns whether
// there is a video track.
bool readTracks(const ByteView v, Info& readable) {
    bool video = false, audio = false;
    walkEbmlChildren(v, 0, v.Size, isTopLevel, [&](const EbmlElement& entry) {
        if (entry.Id != idTrackEntry) return true;
        const Track t = readTrack(v, entry);
        if (t.Type == trackVideo && !video) {
            video = true;
            if (!t.Codec.empty()) readable["Video Codec"] = t.Codec;
            if (t.Width) readable["Image Width"] = std::to_string(t.Width);
            if (t.Height) readable["Image Height"] = std::to_string(t.Height);
            if (t.DefaultDuration) {
                std::string fps = frameRateText(1e9 / static_cast<double>(t.DefaultDuration));
                if (!fps.empty()) readable["Frame Rate"] = std::move(fps);
            }
        } else if (t.Type == trackAudio && !audio) {
            audio = true;
            if (!t.Codec.empty()) readable["Audio Codec"] = t.Codec;
            if (t.Channels > 0 && t.Channels < 256) readable["Channels"] = std::to_string(t.Channels);
            if (std::string rate = numberText(t.Rate); !rate.empty()) readable["Sample Rate"] = std::move(rate);
            if (t.BitDepth > 0 && t.BitDepth < 256) readable["Bits Per Sample"] = std::to_string(t.BitDepth);
        }
        return true;
    });
    return video;
}

struct TagKey {
    const char* Name;
    const char* Key;
};
// The Matroska tag names (Matroska tagging, "Tag names") and those muxers
// write beyond them (ffmpeg's ALBUM, ALBUM_ARTIST and DATE).
constexpr TagKey tagKeys[] = {
    {"TITLE", "Title"},
    {"ARTIST", "Artist"},
    {"LEAD_PERFORMER", "Artist"},
    {"ALBUM", "Album"},
    {"ALBUM_ARTIST", "Album Artist"},
    {"COMPOSER", "Composer"},
    {"GENRE", "Genre"},
    {"DATE_RELEASED", "Year"},
    {"DATE_RECORDED", "Year"},
    {"DATE", "Year"},
    {"COMMENT", "Comment"},
    {"DESCRIPTION", "Comment"},
    {"COPYRIGHT", "Copyright"},
    {"ENCODER", "Encoder"},
    {"PART_NUMBER", "Track"},
};

const char* tagKey(std::string_view name) {
    for (const TagKey& k : tagKeys)
        if (name == k.Name) return k.Key;
    return nullptr;
}

struct TagValue {
    uint64_t Target = targetAlbum;
    std::string Name, Value;
};

// The SimpleTags of Tags that target the whole file, not one track, edition,
// chapter or attachment. A SimpleTag nested in another is not read.
void readTags(const ByteView v, Info& readable) {
    std::vector<TagValue> values;
    walkEbmlChildren(v, 0, v.Size, isTopLevel, [&](const EbmlElement& tag) {
        if (tag.Id != idTag) return true;
        uint64_t target = targetAlbum;
        bool wholeFile = true;
        std::vector<TagValue> simple;
        walkEbmlChildren(v, tag.Body, tag.Body + tag.Size, [&](const EbmlElement& e) {
            if (e.Id == idTargets) {
                walkEbmlChildren(v, e.Body, e.Body + e.Size, [&](const EbmlElement& t) {
                    uint64_t n = 0;
                    const bool got = ebmlUnsigned(ebmlBody(v, t), n);
                    if (t.Id == idTargetTypeValue && got) target = n;
                    const bool uid = t.Id == idTagTrackUid || t.Id == idTagEditionUid || t.Id == idTagChapterUid ||
                                     t.Id == idTagAttachmentUid;
                    // A UID of 0 targets everything.
                    if (uid && (!got || n != 0)) wholeFile = false;
                    return true;
                });
            } else if (e.Id == idSimpleTag && values.size() + simple.size() < maxTagValues) {
                TagValue tv;
                walkEbmlChildren(v, e.Body, e.Body + e.Size, [&](const EbmlElement& s) {
                    if (s.Id == idTagName) tv.Name = platform::toUpper(ebmlString(ebmlBody(v, s)));
                    if (s.Id == idTagString) tv.Value = platform::trimSpace(ebmlString(ebmlBody(v, s)));
                    return true;
                });
                if (!tv.Name.empty() && !tv.Value.empty()) simple.push_back(std::move(tv));
            }
            return true;
        });
        if (wholeFile)
            for (TagValue& tv : simple) {
                tv.Target = target;
                values.push_back(std::move(tv));
            }
        return values.size() < maxTagValues;
    });
    // Where a song's tags sit beside its album's, the album's title and artist
    // are the album's; otherwise the file's own.
    const bool hasTrackLevel =
        std::any_of(values.begin(), values.end(), [](const TagValue& tv) { return tv.Target <= targetTrack; });
    std::map<std::string, std::vector<std::string>> keyed;
    std::string totalParts;
    // Track-level values first, so that they come before the album's.
    std::stable_sort(values.begin(), values.end(),
                     [](const TagValue& a, const TagValue& b) { return a.Target < b.Target; });
    for (const TagValue& tv : values) {
        if (tv.Name == "TOTAL_PARTS") {
            if (totalParts.empty()) totalParts = tv.Value;
            continue;
        }
        const char* key = tagKey(tv.Name);
        if (!key) continue;
        const bool albumLevel = hasTrackLevel && tv.Target >= targetAlbum;
        if (albumLevel && tv.Name == "TITLE") key = "Album";
        if (albumLevel && (tv.Name == "ARTIST" || tv.Name == "LEAD_PERFORMER")) key = "Album Artist";
        if (albumLevel && tv.Name == "PART_NUMBER") continue;
        std::vector<std::string>& list = keyed[key];
        // Several names may fill one key (DATE_RELEASED, DATE): the first wins
        // for a date; the same value twice is given once.
        if (std::string_view(key) == "Year" && !list.empty()) continue;
        if (std::find(list.begin(), list.end(), tv.Value) == list.end()) list.push_back(tv.Value);
    }
    for (auto& [key, list] : keyed) {
        std::string joined;
        for (const std::string& s : list) joined += (joined.empty() ? "" : "; ") + s;
        if (key == "Track" && !totalParts.empty()) joined += "/" + totalParts;
        readable[key] = std::move(joined);
    }
}

struct Attachment {
    std::string Name, Mime;
    uint64_t Data = 0, Length = 0;
    bool HasData = false;
};

// The attached pictures, read through the source: FileData is located, not read.
template <class Visit>
void eachAttachment(ByteSource& src, const Segment& seg, const EbmlElement& attachments, Visit visit) {
    const uint64_t end = attachments.Unknown || attachments.Size > seg.End - attachments.Body
                             ? seg.End
                             : attachments.Body + attachments.Size;
    walkEbmlChildren(src, attachments.Body, end, isTopLevel, [&](const EbmlElement& file) {
        if (file.Id != idAttachedFile) return true;
        Attachment a;
        walkEbmlChildren(src, file.Body, file.Body + file.Size, [&](const EbmlElement& e) {
            if (e.Id == idFileData) {
                a.Data = e.Body;
                a.Length = e.Size;
                a.HasData = true;
            } else if ((e.Id == idFileName || e.Id == idFileMimeType) && e.Size <= 1024) {
                std::vector<uint8_t> b = src.prefix(e.Body, static_cast<size_t>(e.Size));
                std::string text = platform::trimSpace(ebmlString(ByteView{b.data(), b.size()}));
                (e.Id == idFileName ? a.Name : a.Mime) = std::move(text);
            }
            return true;
        });
        return visit(a);
    });
}

bool isPictureMime(const std::string& mime) {
    const std::string m = platform::toLower(mime);
    return m == "image/jpeg" || m == "image/jpg" || m == "image/png";
}

// The cover (Matroska attachments, "Cover Art": cover.jpg or cover.png),
// else the first picture attached.
bool findCover(ByteSource& src, const Segment& seg, const SegmentParts& parts, Attachment& cover) {
    if (!parts.HasAttachments) return false;
    bool found = false;
    eachAttachment(src, seg, parts.Attachments, [&](const Attachment& a) {
        if (!isPictureMime(a.Mime) || !a.HasData) return true;
        const bool named = platform::toLower(a.Name).rfind("cover.", 0) == 0;
        if (!found || named) {
            cover = a;
            found = true;
        }
        return !named;
    });
    return found;
}

}  // namespace

bool recognisesMatroska(Reader& r, ByteView head) {
    if (!head.has(0, 4) || u32be(head.at(0)) != idEbml) return false;
    ByteSource src(r, r.size());
    const std::string type = docType(src);
    return type == "matroska" || type == "webm";
}

void parseMatroska(Reader& r, Info& readable) {
    ByteSource src(r, r.size());
    const std::string type = docType(src);
    const bool webm = type == "webm";
    Segment seg;
    const SegmentParts parts = findParts(src, seg);
    bool video = false;
    if (parts.HasTracks) {
        const std::vector<uint8_t> body = bodyOf(src, seg, parts.Tracks);
        video = readTracks(ByteView{body.data(), body.size()}, readable);
    }
    const bool audioOnly = !video && readable.count("Audio Codec");
    readable["Format"] = std::string(webm ? "WebM" : "Matroska") + (audioOnly ? " audio" : " video");
    if (parts.HasInfo) {
        const std::vector<uint8_t> body = bodyOf(src, seg, parts.Info);
        readInfo(ByteView{body.data(), body.size()}, readable);
    }
    if (parts.HasTags) {
        Info tagged;
        const std::vector<uint8_t> body = bodyOf(src, seg, parts.Tags);
        readTags(ByteView{body.data(), body.size()}, tagged);
        // The segment's own title stands; the tags fill the rest.
        for (auto& [key, value] : tagged) readable.emplace(key, std::move(value));
    }
    Attachment cover;
    if (findCover(src, seg, parts, cover)) readable["Picture MIME Type"] = platform::toLower(cover.Mime);
}

bool matroskaPicture(Reader& r, EmbeddedPicture& out) {
    ByteSource src(r, r.size());
    Segment seg;
    const SegmentParts parts = findParts(src, seg);
    Attachment cover;
    if (!findCover(src, seg, parts, cover) || cover.Length == 0 || cover.Length > maxPictureBytes) return false;
    std::vector<uint8_t> data;
    if (!src.bytes(cover.Data, static_cast<size_t>(cover.Length), data)) return false;
    std::string bytes(data.begin(), data.end());
    if (pictureKind(bytes) == PictureKind::None) return false;
    out.Bytes = std::move(bytes);
    return true;
}
