/*
 * Opens an EPUB archive, locates its package document through META-INF/container.xml and serves
 * content documents, images and metadata from it. Construction runs in a fixed order: find the
 * package, parse it, index the manifest, then build the table of contents from the NCX or the
 * navigation document. Later requests turn an href into a container path, look that path up in the
 * manifest index and fetch the bytes through ReadEntry, which keeps a shared cache. Content
 * documents are searched with regular expressions instead of being parsed as XML.
 */
#include "ePubReader/Epub.h"

#include "ePubReader/EPubPath.h"
#include "ePubReader/PackageReader.h"
#include "ePubReader/XmlElement.h"
#include "Framework/Utils/Exceptions.h"

#include <QRegularExpression>
#include <QStringConverter>
#include <QStringDecoder>

using namespace Quillbeck::Framework::Utils;

namespace ePubReader {

namespace {

// Package, container and navigation documents are small; a larger one is not an EPUB.
constexpr std::uint64_t MaxXmlBytes = 32ull * 1024 * 1024;

const QString ContainerNamespace = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:container");

constexpr auto RegexOptions = QRegularExpression::CaseInsensitiveOption;
// The dot has to match line breaks too, since a body or style element normally spans many lines.
constexpr auto RegexOptionsDotAll =
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption;

// Attribute values in XHTML may carry character references ("a&amp;b.jpg").
QString DecodeXmlReferences(const QString& value)
{
    if (!value.contains(u'&'))
        return value;
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        const qsizetype end = c == u'&' ? value.indexOf(u';', i) : -1;
        // A ";" more than 12 characters away is taken as unrelated text, so a bare "&" stays
        // literal. In "a&amp;b.jpg" i is 1 and end is 5, the name is "amp", and the loop resumes
        // at "b".
        if (end < 0 || end - i > 12) {
            out += c;
            continue;
        }
        const QStringView name = QStringView(value).mid(i + 1, end - i - 1);
        char32_t code = 0;
        if (name == u"amp")
            code = '&';
        else if (name == u"lt")
            code = '<';
        else if (name == u"gt")
            code = '>';
        else if (name == u"quot")
            code = '"';
        else if (name == u"apos")
            code = '\'';
        else if (name.startsWith(u"#x") || name.startsWith(u"#X")) {
            bool ok = false;
            code = char32_t(name.mid(2).toUInt(&ok, 16));
            if (!ok)
                code = 0;
        } else if (name.startsWith(u'#')) {
            bool ok = false;
            code = char32_t(name.mid(1).toUInt(&ok, 10));
            if (!ok)
                code = 0;
        }
        // Unknown names, unreadable numbers and values beyond the Unicode range end up here. Only
        // the "&" is written and i stays put, so the rest of the reference is copied unchanged by
        // the following rounds.
        if (code == 0 || code > 0x10FFFF) {
            out += c;
            continue;
        }
        out += QString::fromUcs4(&code, 1);
        i = end;
    }
    return out;
}

// Returns the alternative that took part in the match. An unused group is null while src=""
// captures an empty, non-null string, so the test must be isNull and not isEmpty.
QString FirstQuoted(const QRegularExpressionMatch& match)
{
    for (const char* group : {"dq", "sq", "bare"}) {
        const QString value = match.captured(QString::fromLatin1(group));
        if (!value.isNull())
            return value;
    }
    return {};
}

// The patterns that read content documents. Compiled once per thread: a pool thread opens
// many books, and a compiled pattern is not shared between threads.
struct Patterns
{
    // The greedy ".+" runs to the last closing tag and needs at least one character, so
    // "<body></body>" does not match and callers have to cope with a null capture.
    QRegularExpression bodyRegex{QStringLiteral("<body[^>]*>(?<body>.+)</body>"), RegexOptionsDotAll};
    QRegularExpression titleRegex{QStringLiteral("<title[^>]*>(?<title>.+)</title>"), RegexOptionsDotAll};
    QRegularExpression styleRegex{QStringLiteral("<style[^>]*>(?<style>.+)</style>"), RegexOptionsDotAll};
    // The group repeated twice accepts href and type="text/css" in either order with other
    // attributes between them. The link must end in "/>", and one with a single href and no type
    // is passed over.
    QRegularExpression cssRegex{
        QStringLiteral(
            R"re(<link\s+[^>]*?(href\s*=\s*("|')(?<href>[^"']+)("|')[^>]*?|type\s*=\s*("|')text/css("|')[^>]*?){2}[^>]*?/>)re"),
        RegexOptions};
    // Every attribute that can name an image (src, href, xlink:href, data, poster) ...
    QRegularExpression referenceRegex{
        QStringLiteral(R"re(\b(?:src|href|data|poster)\s*=\s*(?:"(?<dq>[^"]*)"|'(?<sq>[^']*)'))re"), RegexOptions};
    // ... and url(...) of inline styles.
    QRegularExpression urlRegex{
        QStringLiteral(R"re(url\(\s*(?:"(?<dq>[^"]*)"|'(?<sq>[^']*)'|(?<bare>[^)'"\s]+))\s*\))re"), RegexOptions};

    static const Patterns& Get()
    {
        static thread_local const Patterns patterns;
        return patterns;
    }
};

} // namespace

Epub::Epub(const QString& filePath, ZipLimits limits) : Epub(ZipContainer::OpenFile(filePath, limits)) {}

Epub::Epub(QByteArray data, ZipLimits limits) : Epub(ZipContainer::OpenBytes(std::move(data), limits)) {}

// Both public constructors delegate here, so a caller gets either a fully read book or an
// exception. If Initialize throws, the destructor does not run, but the members already built are
// still destroyed.
Epub::Epub(ZipContainer container) : epubFile(std::move(container))
{
    Initialize();
}

Epub::~Epub()
{
    Dispose();
}

// Can run twice, once from a caller and again from the destructor. The package, the indexes and
// the table of contents are kept, so the metadata getters still answer afterwards.
void Epub::Dispose()
{
    epubFile.Close();
    resources.clear();
}

void Epub::Initialize()
{
    const QString opfPath = GetOpfFilePath();
    const QStringList parts = opfPath.split(u'/');
    // "OEBPS/content.opf" gives "OEBPS", and "content.opf" gives "/". Path resolution does not use
    // this value; it takes the folder of _packagePath.
    contentFolder = parts.size() > 1 ? parts.mid(0, parts.size() - 1).join(u'/') : QStringLiteral("/");

    std::optional<qsizetype> entry;
    if (!opfPath.isEmpty()) {
        // The path is tried as written before it is resolved, because resolving percent-decodes it
        // and would miss an entry whose real name contains an escape such as "%20".
        QString bare = opfPath;
        while (bare.startsWith(u'/'))
            bare.remove(0, 1);
        entry = epubFile.Find(bare);
        if (!entry) {
            const QString resolved = EPubPath::Resolve(QString(), opfPath);
            if (!resolved.isEmpty())
                entry = epubFile.Find(resolved);
        }
    }
    // A missing container.xml or one without a usable rootfile also arrives here, as an empty
    // opfPath.
    if (!entry)
        throw FormatException("Invalid epub file.");
    // Keeps the archive's own spelling of the name, which may differ in case from the one in
    // container.xml.
    _packagePath = epubFile.EntryNames()[*entry];

    // Item paths are resolved against the same folder that ResolveHref uses later. The two must
    // agree, or lookups by href would miss their items.
    _package = PackageReader::Read(epubFile.Read(*entry, MaxXmlBytes), EPubPath::FolderOf(_packagePath));
    IndexManifest();
    // Needs the manifest just read. A version such as 3.2 counts as 3; any other major version
    // looks for an NCX.
    _toc = _package.MajorVersion() == 3 ? GetEpub3Navs() : GetEpubNavs();
}

QString Epub::GetOpfFilePath()
{
    const auto entry = epubFile.Find(QStringLiteral("META-INF/container.xml"));
    if (!entry)
        return QString();
    const XmlElement root = XmlElement::Parse(epubFile.Read(*entry, MaxXmlBytes));

    // A container without a default namespace is read as if it declared the container's.
    const QString declared = root.DeclaredNamespace(QString());
    const auto inContainerNamespace = [&](const XmlElement& e) {
        if (!declared.isNull())
            return e.NamespaceUri() == declared;
        return e.NamespaceUri().isEmpty() || e.NamespaceUri() == ContainerNamespace;
    };
    // The media type is compared without regard to case, and a rootfile of another type is
    // skipped.
    const XmlElement* rootfile = root.FindDescendant([&](const XmlElement& e) {
        return e.LocalName() == u"rootfile" && inContainerNamespace(e) && e.HasAttribute(QStringLiteral("full-path"))
               && e.Attribute(QStringLiteral("media-type"))
                          .compare(u"application/oebps-package+xml", Qt::CaseInsensitive)
                      == 0;
    });
    return rootfile ? rootfile->Attribute(QStringLiteral("full-path")) : QString();
}

namespace {

// Joins path and fragment again because the Nav constructor splits them at "#". With folder
// "OEBPS", "ch1.xhtml#s2" becomes "OEBPS/ch1.xhtml#s2".
QString NavSource(const QString& folder, const QString& reference)
{
    if (reference.isEmpty())
        return QString();
    const QString path = EPubPath::Resolve(folder, reference);
    const QString fragment = EPubPath::Fragment(reference);
    return fragment.isEmpty() ? path : path + u'#' + fragment;
}

// Converts one NCX navPoint and recurses into the nested ones, so the result mirrors the
// document's tree. A missing label or content leaves that field null without dropping the entry,
// and a missing or non-numeric playOrder becomes 0.
Nav ConverNavPointToNav(const XmlElement& navPoint, const QString& ns, const QString& folder)
{
    bool ok = false;
    int order = navPoint.Attribute(QStringLiteral("playOrder")).toInt(&ok);
    if (!ok)
        order = 0;
    QString title;
    if (const XmlElement* label = navPoint.Child(QStringLiteral("navLabel"), ns))
        if (const XmlElement* text = label->Child(QStringLiteral("text"), ns))
            title = text->Text();
    QString source;
    if (const XmlElement* content = navPoint.Child(QStringLiteral("content"), ns))
        source = NavSource(folder, content->Attribute(QStringLiteral("src")));
    QList<Nav> children;
    for (const XmlElement* child : navPoint.ChildrenNamed(QStringLiteral("navPoint"), ns))
        children.append(ConverNavPointToNav(*child, ns, folder));
    return Nav(navPoint.Attribute(QStringLiteral("id")), title, source, order, std::move(children));
}

// Counterpart for EPUB 3 lists. An li without a link keeps an empty title and source but still
// carries the entries of its nested ol. Order stays 0, as these lists have no playOrder.
Nav ConverLiToNav(const XmlElement& li, const QString& ns, const QString& folder)
{
    QString title;
    QString source;
    if (const XmlElement* a = li.Child(QStringLiteral("a"), ns)) {
        title = a->Text();
        source = NavSource(folder, a->Attribute(QStringLiteral("href")));
    }
    QList<Nav> children;
    if (const XmlElement* ol = li.Child(QStringLiteral("ol"), ns))
        for (const XmlElement* child : ol->ChildrenNamed(QStringLiteral("li"), ns))
            children.append(ConverLiToNav(*child, ns, folder));
    return Nav(li.Attribute(QStringLiteral("id")), title, source, std::move(children));
}

} // namespace

// The NCX is found by media type, and the first such item is used. A book without one, or whose
// entry is absent, opens with an empty table of contents, whereas an NCX lacking navMap makes
// construction fail.
QList<Nav> Epub::GetEpubNavs()
{
    const Item* ncx = nullptr;
    for (const Item& item : _package.Manifest)
        if (item.MediaType == u"application/x-dtbncx+xml") {
            ncx = &item;
            break;
        }
    if (!ncx || ncx->Path.isEmpty())
        return {};
    const auto entry = epubFile.Find(ncx->Path);
    if (!entry)
        return {};
    const XmlElement root = XmlElement::Parse(epubFile.Read(*entry, MaxXmlBytes));
    // With no default namespace declared, as when elements carry a prefix, the root element's own
    // namespace is used for the lookups below.
    QString ns = root.DeclaredNamespace(QString());
    if (ns.isNull())
        ns = root.NamespaceUri();
    const XmlElement* navMap = root.Child(QStringLiteral("navMap"), ns);
    if (!navMap)
        throw FormatException("The table of contents has no 'navMap' element.");
    const QString folder = EPubPath::FolderOf(ncx->Path);
    QList<Nav> navs;
    for (const XmlElement& child : navMap->Children())
        navs.append(ConverNavPointToNav(child, ns, folder));
    return navs;
}

// The navigation document must have both the "nav" property and the XHTML media type. Every
// missing piece, from the item down to the list itself, gives an empty table of contents instead
// of an exception.
QList<Nav> Epub::GetEpub3Navs()
{
    const Item* navItem = nullptr;
    for (const Item& item : _package.Manifest)
        if (item.Properties.contains(u"nav") && item.MediaType == u"application/xhtml+xml") {
            navItem = &item;
            break;
        }
    if (!navItem || navItem->Path.isEmpty())
        return {};
    const auto entry = epubFile.Find(navItem->Path);
    if (!entry)
        return {};
    const XmlElement root = XmlElement::Parse(epubFile.Read(*entry, MaxXmlBytes));
    QString ns = root.DeclaredNamespace(QString());
    if (ns.isNull())
        ns = QStringLiteral("");
    // The type attribute is looked up by the namespace bound to the "epub" prefix on the root, or
    // by an empty namespace if that prefix is not declared there.
    QString epubNs = root.DeclaredNamespace(QStringLiteral("epub"));
    if (epubNs.isNull())
        epubNs = QStringLiteral("");

    // The whole attribute value must be "toc", so other nav elements such as landmarks or page
    // lists are not picked.
    const XmlElement* toc = root.FindDescendant([&](const XmlElement& e) {
        return e.Is(QStringLiteral("nav"), ns) && e.Attribute(epubNs, QStringLiteral("type")) == u"toc";
    });
    const XmlElement* ol = toc ? toc->Child(QStringLiteral("ol"), ns) : nullptr;
    if (!ol)
        return {};
    const QString folder = EPubPath::FolderOf(navItem->Path);
    QList<Nav> navs;
    for (const XmlElement& child : ol->Children())
        navs.append(ConverLiToNav(child, ns, folder));
    return navs;
}

QString Epub::ResolveHref(const QString& href) const
{
    return EPubPath::Resolve(EPubPath::FolderOf(_packagePath), href);
}

void Epub::IndexManifest()
{
    // Both indexes store positions in _package.Manifest, so they must be rebuilt if that list is
    // ever replaced or reordered.
    _itemById.clear();
    _itemByPath.clear();
    _itemById.reserve(_package.Manifest.size());
    _itemByPath.reserve(_package.Manifest.size());
    for (qsizetype i = 0; i < _package.Manifest.size(); ++i) {
        const Item& item = _package.Manifest[i];
        // The first item of an id or a path wins, as a scan in manifest order would find it.
        if (!item.Id.isNull() && !_itemById.contains(item.Id))
            _itemById.insert(item.Id, i);
        // Items whose href names nothing in the container have an empty path; they can be found by
        // id only.
        if (!item.Path.isEmpty() && !_itemByPath.contains(item.Path))
            _itemByPath.insert(item.Path, i);
    }
}

// The pointer refers into _package.Manifest and is valid only as long as this object lives and the
// list is unchanged.
const Item* Epub::FindItemById(const QString& id) const
{
    const auto it = _itemById.constFind(id);
    return it == _itemById.cend() ? nullptr : &_package.Manifest[*it];
}

const Item* Epub::FindItemByPath(const QString& path) const
{
    if (path.isEmpty())
        return nullptr;
    const auto it = _itemByPath.constFind(path);
    return it == _itemByPath.cend() ? nullptr : &_package.Manifest[*it];
}

// The encoding comes from a byte order mark if there is one and is UTF-8 otherwise; the encoding
// in an XML declaration is not consulted.
QString Epub::DecodeText(const QByteArray& bytes)
{
    const auto encoding = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    return decoder.decode(bytes);
}

std::optional<Content> Epub::GetContent(const QString& href)
{
    const Item* item = FindItemByPath(ResolveHref(href));
    if (!item)
        return std::nullopt;
    const auto bytes = ReadEntry(item->Path);
    if (!bytes)
        return std::nullopt;

    const QString text = DecodeText(*bytes);
    const QString folder = EPubPath::FolderOf(item->Path);
    ePubReader::Content content;
    content.Path = item->Path;
    const Patterns& patterns = Patterns::Get();
    // Linked stylesheets are added before the style elements, whatever their order in the
    // document. A link to a stylesheet outside the manifest adds an empty string.
    for (auto it = patterns.cssRegex.globalMatch(text); it.hasNext();)
        content.Styles.append(CssEvaluator(it.next(), folder));
    // Capture 0 keeps the surrounding tags, so these entries have the same form as the wrapped
    // ones from CssEvaluator.
    for (auto it = patterns.styleRegex.globalMatch(text); it.hasNext();)
        content.Styles.append(it.next().captured(0));
    content.Body = patterns.bodyRegex.match(text).captured(u"body");
    content.Title = patterns.titleRegex.match(text).captured(u"title");
    if (content.Body.isNull())
        content.Body = QStringLiteral("");
    if (content.Title.isNull())
        content.Title = QStringLiteral("");
    // Only the body is searched, so images named in the head or in linked stylesheets are not
    // included.
    content.ImageReferences = ImageReferencesOf(content.Body, folder);
    return content;
}

std::optional<QSet<QString>> Epub::GetImageReferences(const QString& href)
{
    const Item* item = FindItemByPath(ResolveHref(href));
    if (!item)
        return std::nullopt;
    // Read once by a walk over the whole spine: not worth keeping.
    const auto bytes = ReadEntry(item->Path, false);
    if (!bytes)
        return std::nullopt;
    // A document without a matching body gives an empty set; nullopt is kept for one that could
    // not be found.
    const QString body = Patterns::Get().bodyRegex.match(DecodeText(*bytes)).captured(u"body");
    return ImageReferencesOf(body, EPubPath::FolderOf(item->Path));
}

// Since href is among the matched attributes, the set also contains targets of ordinary links. Use
// it to ask whether a known image path occurs, not as a list of images.
QSet<QString> Epub::ImageReferencesOf(const QString& body, const QString& documentFolder)
{
    QSet<QString> references;
    const Patterns& patterns = Patterns::Get();
    for (const QRegularExpression* regex : {&patterns.referenceRegex, &patterns.urlRegex}) {
        for (auto it = regex->globalMatch(body); it.hasNext();) {
            // XML references must be decoded before the path is resolved, because resolving cuts
            // the fragment: "a&#38;b.jpg" would otherwise lose everything after its "#".
            const QString path = EPubPath::Resolve(documentFolder, DecodeXmlReferences(FirstQuoted(it.next())));
            if (!path.isEmpty())
                references.insert(path);
        }
    }
    return references;
}

// The href is relative to the content document, not to the package. A stylesheet listed in the
// manifest but absent from the archive yields an empty style element.
QString Epub::CssEvaluator(const QRegularExpressionMatch& match, const QString& documentFolder)
{
    const Item* item = FindItemByPath(EPubPath::Resolve(documentFolder, DecodeXmlReferences(match.captured(u"href"))));
    if (!item)
        return QString();
    return QStringLiteral("<style type='text/css'>%1</style>").arg(QString::fromUtf8(GetBinaryResources(item->Path)));
}

bool Epub::PageContainsImage(const ePubReader::Content& pageContent, const QString& imageHref) const
{
    // Both sides are container paths, so different spellings meet: "img/a.png" from a package in
    // "OEBPS" and "../img/a.png" from a page in "OEBPS/text" both become "OEBPS/img/a.png".
    const QString path = ResolveHref(imageHref);
    return !path.isEmpty() && pageContent.ImageReferences.contains(path);
}

std::optional<QByteArray> Epub::GetImageContent(const QString& href)
{
    const Item* item = FindItemByPath(ResolveHref(href));
    if (!item)
        return std::nullopt;
    return ReadEntry(item->Path);
}

std::optional<QByteArray> Epub::ReadEntry(const QString& path, bool keep)
{
    // Stripping the slashes first lets "/a.css" and "a.css" share one cache key.
    QString bare = path;
    while (bare.startsWith(u'/'))
        bare.remove(0, 1);
    if (bare.isEmpty())
        return std::nullopt;
    // An entry cached earlier is returned even when keep is false; that flag only prevents
    // storing. Failed lookups are not remembered.
    const auto cached = resources.constFind(bare);
    if (cached != resources.cend())
        return *cached;
    const auto entry = epubFile.Find(bare);
    if (!entry)
        return std::nullopt;
    QByteArray bytes = epubFile.Read(*entry);
    if (keep)
        resources.insert(bare, bytes);
    return bytes;
}

QByteArray Epub::GetBinaryResources(const QString& path)
{
    return ReadEntry(path).value_or(QByteArray());
}

// Bypasses the cache and uses the name as given, without stripping slashes or ignoring case.
QByteArray Epub::GetStandaloneBinaryResource(const QString& entryName)
{
    const auto entry = epubFile.FindExact(entryName);
    return entry ? epubFile.Read(*entry) : QByteArray();
}

QByteArray Epub::Cover()
{
    const Item* cover = nullptr;
    if (_package.MajorVersion() == 2) {
        // In version 2 the cover is named by item id, taken from the "cover" meta element or
        // assumed to be "cover-image". The comparison ignores case, which the exact id index
        // cannot do, hence the scan.
        QString id = _package.Metadata.CoverContent;
        if (id.isEmpty())
            id = QStringLiteral("cover-image");
        for (const Item& item : _package.Manifest)
            if (item.Id.compare(id, Qt::CaseInsensitive) == 0) {
                cover = &item;
                break;
            }
    } else {
        // Every other version relies on the manifest property instead.
        for (const Item& item : _package.Manifest)
            if (item.Properties.contains(u"cover-image")) {
                cover = &item;
                break;
            }
    }
    if (!cover || cover->Path.isEmpty())
        return QByteArray();
    return GetBinaryResources(cover->Path);
}

QString Epub::Published() const
{
    // Dates without an event were stored as "publication" by the package reader. If there is none,
    // the first date of any kind is returned, which may be a modification date.
    for (const Date& date : _package.Metadata.Dates)
        if (date.Name == u"publication")
            return date.DateTime;
    return _package.Metadata.Dates.isEmpty() ? QString() : _package.Metadata.Dates.first().DateTime;
}

QString Epub::Language() const
{
    return _package.Metadata.Language;
}

QString Epub::Author() const
{
    // Creators are listed in document order whatever their role, so an illustrator given as a
    // creator appears too.
    QStringList names;
    for (const Creator& creator : _package.Metadata.Creators)
        names.append(creator.Name);
    return names.join(QStringLiteral(", "));
}

QString Epub::Identifier() const
{
    return _package.Metadata.Identifier;
}

QString Epub::Title() const
{
    return _package.Metadata.Title;
}

} // namespace ePubReader
