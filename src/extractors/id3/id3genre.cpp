/*
 * Turns genre numbers and tag text into readable genre names. A fixed table, indexed by genre
 * number, is the single source for both public functions. The text decoder peels parenthesised
 * references off the front, resolves each through a helper that ends in the table lookup, and then
 * deals with whatever text is left. Text that does not resolve is kept as written, so an unknown
 * reference is shown rather than lost. Nothing here keeps state between calls.
 */
#include "extractors/id3/id3genre.h"

#include <array>
#include <vector>

#include "platform/text.h"

namespace {

// ID3v1 genres 0-79, then Winamp's 80-191, in the spellings of the common readers.
constexpr std::array<const char*, 192> genreNames = {
    "Blues",
    "Classic Rock",
    "Country",
    "Dance",
    "Disco",
    "Funk",
    "Grunge",
    "Hip-Hop",
    "Jazz",
    "Metal",
    "New Age",
    "Oldies",
    "Other",
    "Pop",
    "R&B",
    "Rap",
    "Reggae",
    "Rock",
    "Techno",
    "Industrial",
    "Alternative",
    "Ska",
    "Death Metal",
    "Pranks",
    "Soundtrack",
    "Euro-Techno",
    "Ambient",
    "Trip-Hop",
    "Vocal",
    "Jazz+Funk",
    "Fusion",
    "Trance",
    "Classical",
    "Instrumental",
    "Acid",
    "House",
    "Game",
    "Sound Clip",
    "Gospel",
    "Noise",
    "Alt. Rock",
    "Bass",
    "Soul",
    "Punk",
    "Space",
    "Meditative",
    "Instrumental Pop",
    "Instrumental Rock",
    "Ethnic",
    "Gothic",
    "Darkwave",
    "Techno-Industrial",
    "Electronic",
    "Pop-Folk",
    "Eurodance",
    "Dream",
    "Southern Rock",
    "Comedy",
    "Cult",
    "Gangsta Rap",
    "Top 40",
    "Christian Rap",
    "Pop/Funk",
    "Jungle",
    "Native American",
    "Cabaret",
    "New Wave",
    "Psychedelic",
    "Rave",
    "Showtunes",
    "Trailer",
    "Lo-Fi",
    "Tribal",
    "Acid Punk",
    "Acid Jazz",
    "Polka",
    "Retro",
    "Musical",
    "Rock & Roll",
    "Hard Rock",
    "Folk",
    "Folk-Rock",
    "National Folk",
    "Swing",
    "Fast-Fusion",
    "Bebop",
    "Latin",
    "Revival",
    "Celtic",
    "Bluegrass",
    "Avantgarde",
    "Gothic Rock",
    "Progressive Rock",
    "Psychedelic Rock",
    "Symphonic Rock",
    "Slow Rock",
    "Big Band",
    "Chorus",
    "Easy Listening",
    "Acoustic",
    "Humour",
    "Speech",
    "Chanson",
    "Opera",
    "Chamber Music",
    "Sonata",
    "Symphony",
    "Booty Bass",
    "Primus",
    "Porn Groove",
    "Satire",
    "Slow Jam",
    "Club",
    "Tango",
    "Samba",
    "Folklore",
    "Ballad",
    "Power Ballad",
    "Rhythmic Soul",
    "Freestyle",
    "Duet",
    "Punk Rock",
    "Drum Solo",
    "A Cappella",
    "Euro-House",
    "Dance Hall",
    "Goa",
    "Drum & Bass",
    "Club-House",
    "Hardcore",
    "Terror",
    "Indie",
    "BritPop",
    "Afro-Punk",
    "Polsk Punk",
    "Beat",
    "Christian Gangsta Rap",
    "Heavy Metal",
    "Black Metal",
    "Crossover",
    "Contemporary Christian",
    "Christian Rock",
    "Merengue",
    "Salsa",
    "Thrash Metal",
    "Anime",
    "JPop",
    "Synthpop",
    "Abstract",
    "Art Rock",
    "Baroque",
    "Bhangra",
    "Big Beat",
    "Breakbeat",
    "Chillout",
    "Downtempo",
    "Dub",
    "EBM",
    "Eclectic",
    "Electro",
    "Electroclash",
    "Emo",
    "Experimental",
    "Garage",
    "Global",
    "IDM",
    "Illbient",
    "Industro-Goth",
    "Jam Band",
    "Krautrock",
    "Leftfield",
    "Lounge",
    "Math Rock",
    "New Romantic",
    "Nu-Breakz",
    "Post-Punk",
    "Post-Rock",
    "Psytrance",
    "Shoegaze",
    "Space Rock",
    "Trop Rock",
    "World Music",
    "Neoclassical",
    "Audiobook",
    "Audio Theatre",
    "Neue Deutsche Welle",
    "Podcast",
    "Indie Rock",
    "G-Funk",
    "Dubstep",
    "Garage Rock",
    "Psybient",
};

// A reference to the version 1 list: a number of at most three digits, or
// ID3v2.3 §4.2.1's "RX" (remix) and "CR" (cover); empty text for anything else.
std::string referencedGenre(std::string_view ref) {
    if (ref == "RX") return "Remix";
    if (ref == "CR") return "Cover";
    // Three digits at most keep n at 999 or below, so the sum cannot overflow; leading zeros pass,
    // so "017" is 17.
    if (ref.empty() || ref.size() > 3) return {};
    unsigned n = 0;
    for (const char c : ref) {
        if (c < '0' || c > '9') return {};
        n = n * 10 + unsigned(c - '0');
    }
    const char* name = id3v1GenreName(n);
    // A number beyond the table gives nullptr, which must not reach std::string's constructor; the
    // empty string tells the caller "no reference".
    return name ? name : std::string();
}

}  // namespace

// The position in the table is the genre number, so entries must not be reordered or removed. The
// pointer refers to a string literal and stays valid for the whole run.
const char* id3v1GenreName(unsigned number) { return number < genreNames.size() ? genreNames[number] : nullptr; }

std::string tconGenre(std::string_view value) {
    // ID3v2.3 §4.2.1: references in parentheses, then an optional refinement;
    // "((" starts a refinement that begins with "(". Version 2.4 writes a bare
    // number, "RX" or "CR".
    std::vector<std::string> names;
    size_t at = 0;
    while (at < value.size() && value[at] == '(') {
        // The bound is tested first because value may end in "(". Skipping one parenthesis turns
        // "((Live)" into the refinement "(Live)".
        if (at + 1 < value.size() && value[at + 1] == '(') {
            ++at;
            break;
        }
        const size_t close = value.find(')', at);
        if (close == std::string_view::npos) break;
        std::string name = referencedGenre(value.substr(at + 1, close - at - 1));
        // Leaving before at moves keeps the unresolved reference in the remaining text:
        // "(17)(999)" gives "Rock / (999)".
        if (name.empty()) break;
        names.push_back(std::move(name));
        // Each pass moves at behind a closing parenthesis, so the loop ends; at is at most
        // value.size(), which substr below accepts.
        at = close + 1;
    }
    const std::string refinement = platform::trimSpace(value.substr(at));
    // Only when no parenthesised reference resolved is the rest tried as a bare one: "17" becomes
    // "Rock", while "(abc)" is returned trimmed but otherwise unchanged.
    if (names.empty()) {
        std::string name = referencedGenre(refinement);
        return name.empty() ? refinement : name;
    }
    bool named = false;
    // The comparison is exact, case included: "(17)Rock" gives "Rock", but "(17)rock" gives "Rock
    // / rock".
    for (const std::string& n : names) named = named || n == refinement;
    if (!refinement.empty() && !named) names.push_back(refinement);
    std::string out;
    for (const std::string& n : names) {
        if (!out.empty()) out += " / ";
        out += n;
    }
    return out;
}
