// EPUB: the Open Container Format's container.xml (OCF 3.3 §3.5.2.1) names the
// package document, whose metadata element (EPUB 3.3 §5.5; OPF 2.0.1 §2.2)
// holds Dublin Core fields and whose manifest names the cover image.
#include "extractors/epub/epub.h"

#include <algorithm>
#include <map>
#include <vector>

#include "extractors/picture.h"
#include "extractors/source/heavyfile.h"
#include "extractors/xml/xmlwalk.h"
#include "extractors/zip/zipparts.h"
#include "extractors/zip/zipreader.h"

namespace {

constexpr std::string_view epubMimetype = "application/epub+zip";
constexpr std::string_view containerPart = "META-INF/container.xml";
constexpr std::string_view packageMediaType = "application/oebps-package+xml";
constexpr size_t maxContainerBytes = 64 << 10;
constexpr size_t maxPackageBytes = size_t{1} << 20;
// Repeated fields (creators, subjects) past this many are left out.
constexpr size_t maxRepeats = 64;

// Keeps the first rootfile whose media type is the package's; entries of another type are passed
// over, and Path stays empty if none fits.
class ContainerReader final : public XmlElementVisitor {
public:
    void start(size_t, std::string_view, std::string_view name, std::span<const XmlAttribute> attributes) override {
        if (name != "rootfile" || !Path.empty()) return;
        std::string_view path, type;
        for (const XmlAttribute& a : attributes) {
            if (a.Name == "full-path") path = a.Value;
            if (a.Name == "media-type") type = a.Value;
        }
        if (type == packageMediaType) Path = path;
    }
    void end(size_t, std::string_view, std::string_view, std::string_view) override {}
    std::string Path;
};

// Role is the element's own role attribute, or empty until finish() looks it up by Id.
struct Creator {
    std::string Id, Name, Role;
};

// Collects fields while the XML walk runs; finish() then joins what may come in either order.
// Depth 1 is the root, depth 2 a section such as metadata or manifest, and depth 3 the entries
// read. start() keeps an entry's attributes in members because end(), which gets the text, is not
// given them. finish() moves the collected data out, so it is called once, after the walk.
class PackageReader final : public XmlElementVisitor {
public:
    void start(size_t depth, std::string_view, std::string_view name,
               std::span<const XmlAttribute> attributes) override {
        if (depth == 1) {
            for (const XmlAttribute& a : attributes) {
                if (a.Name == "version") version_ = a.Value;
                if (a.Name == "unique-identifier") uniqueId_ = a.Value;
            }
        }
        if (depth == 2) {
            // Set anew for each section, so both flags drop when a section of another name begins.
            inMetadata_ = name == "metadata";
            inManifest_ = name == "manifest";
        }
        if (depth != 3) return;
        // Cleared per entry, so one element's id or role cannot pass to the next. Deeper elements
        // return above and leave the enclosing entry's values intact.
        id_.clear();
        role_.clear();
        property_.clear();
        refines_.clear();
        if (inManifest_ && name == "item") {
            std::string_view id, href, properties;
            for (const XmlAttribute& a : attributes) {
                if (a.Name == "id") id = a.Value;
                if (a.Name == "href") href = a.Value;
                if (a.Name == "properties") properties = a.Value;
            }
            // The first item with a given id wins, as emplace does not replace. The cover-image
            // property is tested apart from this bound, so a later item can still supply the
            // cover.
            if (items_.size() < 4096) items_.emplace(std::string(id), std::string(href));
            if (coverImage_.empty() && hasToken(properties, "cover-image")) coverImage_ = href;
            return;
        }
        if (!inMetadata_) return;
        std::string_view metaName, content;
        for (const XmlAttribute& a : attributes) {
            if (a.Name == "id") id_ = a.Value;
            if (a.Name == "role") role_ = a.Value;
            if (a.Name == "property") property_ = a.Value;
            if (a.Name == "refines") refines_ = a.Value;
            if (a.Name == "name") metaName = a.Value;
            if (a.Name == "content") content = a.Value;
        }
        // OPF 2.0.1: <meta name="cover" content="the cover's manifest id"/>.
        if (name == "meta" && metaName == "cover") coverId_ = content;
    }

    void end(size_t depth, std::string_view, std::string_view name, std::string_view text) override {
        if (depth != 3 || !inMetadata_ || text.empty()) return;
        if (name == "meta") {
            // EPUB 3.3 §5.5.6: a meta refines another element by its id.
            if (property_ == "dcterms:modified" && refines_.empty()) fields_["Modified"] = text;
            // A meta refining "#c1" with the text "aut" stores roles_["c1"] = "aut". The creator
            // it refines may not have been read yet, so the two are matched in finish().
            if (property_ == "role" && !refines_.empty() && refines_[0] == '#') roles_[refines_.substr(1)] = text;
            return;
        }
        if (name == "creator") {
            if (creators_.size() < maxRepeats) creators_.push_back({id_, std::string(text), role_});
        } else if (name == "subject") {
            if (subjects_.size() < maxRepeats) subjects_.emplace_back(text);
        } else if (name == "identifier") {
            // The first identifier serves as a fallback; the one whose id the root's
            // unique-identifier names replaces it, wherever it stands.
            if (identifier_.empty() || (!uniqueId_.empty() && id_ == uniqueId_)) identifier_ = text;
        } else {
            static constexpr std::pair<std::string_view, const char*> simple[] = {
                {"title", "Title"},
                {"publisher", "Publisher"},
                {"date", "Date"},
                {"language", "Language"},
                {"description", "Description"},
                {"rights", "Rights"},
                {"contributor", "Contributor"},
            };
            // The first non-empty value of each element wins; later titles or dates are ignored.
            for (const auto& [element, key] : simple)
                if (name == element && !fields_.count(key)) fields_[key] = text;
        }
    }

    EpubPackage finish() {
        EpubPackage p;
        p.Fields = std::move(fields_);
        std::map<std::string, std::string> byRole;
        for (Creator& c : creators_) {
            // A role attribute on the creator itself takes precedence over a refining meta.
            if (c.Role.empty() && roles_.count(c.Id)) c.Role = roles_[c.Id];
            // MARC relator codes: "aut" is the author; other roles keep their code.
            const std::string key = c.Role.empty() || c.Role == "aut" ? "Author" : "Creator (" + c.Role + ")";
            // Creators sharing a role are joined in document order: two authors A and B give "A;
            // B" under Author, while an "ill" creator goes under "Creator (ill)".
            std::string& v = byRole[key];
            if (!v.empty()) v += "; ";
            v += c.Name;
        }
        for (auto& [key, value] : byRole) p.Fields[key] = std::move(value);
        std::string subjects;
        for (const std::string& s : subjects_) subjects += (subjects.empty() ? "" : "; ") + s;
        if (!subjects.empty()) p.Fields["Subject"] = subjects;
        if (!identifier_.empty()) p.Fields["Identifier"] = identifier_;
        if (!version_.empty()) p.Fields["EPUB Version"] = version_;
        p.CoverHref = coverImage_;
        // The manifest's cover-image property comes first; the older cover meta is used only
        // without it, and only if its id names a known item.
        if (p.CoverHref.empty() && items_.count(coverId_)) p.CoverHref = items_[coverId_];
        return p;
    }

private:
    // Compares whole space-separated tokens: "svg cover-image" matches, "cover-image-old" does
    // not.
    static bool hasToken(std::string_view list, std::string_view token) {
        while (!list.empty()) {
            const size_t space = list.find(' ');
            if (list.substr(0, space) == token) return true;
            if (space == std::string_view::npos) break;
            list.remove_prefix(space + 1);
        }
        return false;
    }

    bool inMetadata_ = false, inManifest_ = false;
    std::string version_, uniqueId_, id_, role_, property_, refines_, coverImage_, coverId_, identifier_;
    Info fields_;
    std::vector<Creator> creators_;
    std::vector<std::string> subjects_;
    std::map<std::string, std::string> roles_, items_;
};

// The value of a hex digit, or -1, by which the caller knows to keep a percent sign as plain text.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The package document named by the container, read; false without one.
bool readPackage(ZipReader& zip, std::string& path, std::string& opf) {
    std::string container;
    if (!readNamedEntry(zip, containerPart, maxContainerBytes, container)) return false;
    ContainerReader c;
    walkXmlElements(container, c);
    path = c.Path;
    // One step only: a container that names itself, or a package naming
    // another, is read once as what it is and leads nowhere further.
    return !path.empty() && readNamedEntry(zip, path, maxPackageBytes, opf);
}

}  // namespace

std::string epubRootfile(std::string_view containerXml) {
    ContainerReader c;
    walkXmlElements(containerXml, c);
    return c.Path;
}

EpubPackage decodeEpubPackage(std::string_view opf) {
    PackageReader p;
    walkXmlElements(opf, p);
    return p.finish();
}

// With base "OEBPS/content.opf", the href "../img/a%20b.jpg#x" loses its fragment, starts from the
// folder OEBPS, drops it at ".." and gives "img/a b.jpg".
std::string resolveEpubHref(std::string_view base, std::string_view href) {
    // OCF §3.4: paths are relative to the package document's folder; a
    // fragment or query names no other file.
    href = href.substr(0, std::min(href.find('#'), href.find('?')));
    if (href.empty() || href.find("://") != std::string_view::npos) return {};
    std::vector<std::string> parts;
    // A leading slash starts at the archive's root, so the base folder is not put in front.
    if (href[0] != '/') {
        const size_t slash = base.rfind('/');
        std::string_view folder = slash == std::string_view::npos ? std::string_view() : base.substr(0, slash);
        while (!folder.empty()) {
            const size_t s = folder.find('/');
            parts.emplace_back(folder.substr(0, s));
            folder = s == std::string_view::npos ? std::string_view() : folder.substr(s + 1);
        }
    }
    // Decoding comes before the split into parts, so an escaped slash or dot counts like a plain
    // one and an escaped ".." meets the same check below.
    std::string decoded;
    for (size_t i = 0; i < href.size(); ++i) {
        if (href[i] == '%' && i + 2 < href.size() && hexDigit(href[i + 1]) >= 0 && hexDigit(href[i + 2]) >= 0) {
            decoded += static_cast<char>(hexDigit(href[i + 1]) * 16 + hexDigit(href[i + 2]));
            i += 2;
        } else {
            decoded += href[i];
        }
    }
    std::string_view rest = decoded;
    while (!rest.empty()) {
        const size_t s = rest.find('/');
        const std::string_view part = rest.substr(0, s);
        if (part == "..") {
            // Going up with no folder left would leave the archive.
            if (parts.empty()) return {};
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        rest = s == std::string_view::npos ? std::string_view() : rest.substr(s + 1);
    }
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

bool recognisesEpub(Reader& r, ByteView head) {
    // The signature test on head comes first, so a file that does not begin with "PK" is refused
    // without looking for its mimetype entry.
    if (!head.has(0, 4) || head.Data[0] != 'P' || head.Data[1] != 'K') return false;
    return storedMimetype(r) == epubMimetype;
}

void parseEpub(Reader& r, Info& readable) {
    // Set before anything is opened, so a book whose package cannot be read still shows its
    // format.
    readable["Format"] = "EPUB book";
    ZipReader zip;
    std::string path, opf;
    HeavyFilePermit permit;
    if (!zip.open(r) || !readPackage(zip, path, opf)) return;
    permit.holding(opf.size());
    // Binding the loop to the member Fields keeps the whole returned temporary alive until the
    // loop ends, so its values can be moved out. Keys already in readable are replaced.
    for (auto& [key, value] : decodeEpubPackage(opf).Fields) readable[key] = std::move(value);
}

bool epubPicture(Reader& r, EmbeddedPicture& out) {
    ZipReader zip;
    std::string path, opf;
    if (!zip.open(r) || !readPackage(zip, path, opf)) return false;
    // The href is relative to the package document, so the path found by readPackage is the base.
    const std::string cover = resolveEpubHref(path, decodeEpubPackage(opf).CoverHref);
    // Asking for one byte over the limit lets the size test below tell a picture of exactly the
    // limit from a larger one. out.Bytes may hold data even when the result is false.
    if (cover.empty() || !readNamedEntry(zip, cover, maxPictureBytes + 1, out.Bytes)) return false;
    return out.Bytes.size() <= maxPictureBytes && pictureKind(out.Bytes) != PictureKind::None;
}
