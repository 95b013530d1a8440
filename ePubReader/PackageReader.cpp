/*
 * Turns the XML of a package document into a Package value. Read parses the text, settles on one
 * namespace and passes the root to a loader for each section. Metadata, manifest and spine are
 * required and their absence throws FormatException, while the guide is optional. Manifest hrefs
 * are resolved to container paths here, so later lookups can compare whole paths.
 */
#include "ePubReader/PackageReader.h"

#include "ePubReader/EPubPath.h"
#include "ePubReader/XmlElement.h"
#include "Framework/Utils/Exceptions.h"

#include <QSet>

#include <cmath>

using namespace Quillbeck::Framework::Utils;

namespace ePubReader {

namespace {

// Runs of spaces yield no empty parts, and a missing attribute gives an empty list.
QStringList SplitAtBlanks(const QString& value)
{
    if (value.isNull())
        return {};
    return value.split(u' ', Qt::SkipEmptyParts);
}

// Missing, malformed or out-of-range text counts as version 2.0, so "abc" and "-1" both give 2.0.
// The bounds also keep the later conversion to int in MajorVersion well defined.
double ReadVersion(const QString& text)
{
    bool ok = false;
    // QString::toDouble always uses "." whatever the user's locale.
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0 || value > 1000)
        return 2.0;
    return value;
}

// The returned reference points into root's tree, so root must outlive it.
const XmlElement& Required(const XmlElement& root, const QString& name, const QString& ns)
{
    const XmlElement* element = root.Child(name, ns);
    if (!element)
        throw FormatException("The package document has no '" + name.toStdString() + "' element.");
    return *element;
}

Creator ReadCreator(const XmlElement& element)
{
    Creator creator;
    creator.Name = element.Text().trimmed();
    creator.Role = element.Attribute(QStringLiteral("role"));
    if (creator.Role.isNull())
        creator.Role = QStringLiteral("aut");
    creator.FileAs = element.Attribute(QStringLiteral("file-as"));
    return creator;
}

// Keeps the first non-empty value when an element is repeated. It works only for fields that start
// out empty.
void SetOnce(QString& field, const QString& value)
{
    if (field.isEmpty())
        field = value;
}

} // namespace

Package PackageReader::Read(const QByteArray& xml, const QString& packageFolder)
{
    const XmlElement root = XmlElement::Parse(xml);
    // Falls back to the root's own namespace when the document declares no default one, for
    // instance because its elements are prefixed.
    QString ns = root.DeclaredNamespace(QString());
    if (ns.isNull())
        ns = root.NamespaceUri();

    const double version = ReadVersion(root.Attribute(QStringLiteral("version")));
    ePubReader::Metadata metadata = LoadMetadata(root, ns);
    QList<Item> manifest = LoadManifest(root, ns, packageFolder);
    QList<ItemRef> spine = LoadSpine(root, ns);
    ePubReader::Guide guide = LoadGuide(root, ns);
    return Package(version, std::move(metadata), std::move(manifest), std::move(spine), std::move(guide));
}

Metadata PackageReader::LoadMetadata(const XmlElement& root, const QString& ns)
{
    const XmlElement& element = Required(root, QStringLiteral("metadata"), ns);
    ePubReader::Metadata metadata;
    metadata.Namespace = ns;

    // The root's attribute holds the id of an identifier element; what is stored is that element's
    // text. Without a match the field keeps its default.
    const QString uniqueId = root.Attribute(QStringLiteral("unique-identifier"));
    if (!uniqueId.isNull()) {
        for (const XmlElement& child : element.Children()) {
            if (child.LocalName() == u"identifier" && child.Attribute(QStringLiteral("id")) == uniqueId) {
                metadata.UniqueIdentifier = child.Text().trimmed();
                break;
            }
        }
    }

    bool languageSeen = false;
    for (const XmlElement& child : element.Children()) {
        const QString& name = child.LocalName();
        const QString text = child.Text().trimmed();
        // Must come before the check for empty text, because a cover meta carries its value in
        // attributes and usually has no text.
        if (name == u"meta") {
            if (child.Attribute(QStringLiteral("property")) == u"dcterms:modified")
                metadata.Dates.append({QStringLiteral("modification"), text});
            if (child.Attribute(QStringLiteral("name")) == u"cover")
                metadata.CoverContent = child.Attribute(QStringLiteral("content"));
            continue;
        }
        if (text.isEmpty())
            continue;
        if (name == u"identifier")
            SetOnce(metadata.Identifier, text);
        else if (name == u"title")
            SetOnce(metadata.Title, text);
        else if (name == u"language") {
            // SetOnce would not work here: Language starts as "en", so a flag is needed to let the
            // first language found replace the default and later ones be ignored.
            if (!languageSeen)
                metadata.Language = text;
            languageSeen = true;
        } else if (name == u"creator")
            metadata.Creators.append(ReadCreator(child));
        else if (name == u"contributor")
            metadata.Contributors.append(ReadCreator(child));
        else if (name == u"subject")
            metadata.Subjects.append(text);
        else if (name == u"description")
            metadata.Descriptions.append(text);
        else if (name == u"publisher")
            metadata.Publishers.append(text);
        else if (name == u"type")
            SetOnce(metadata.Type, text);
        else if (name == u"format")
            SetOnce(metadata.Format, text);
        else if (name == u"date") {
            // A date without an event counts as the publication date, which is the name
            // Epub::Published looks for first.
            QString event = child.Attribute(QStringLiteral("event"));
            if (event.isNull())
                event = QStringLiteral("publication");
            metadata.Dates.append({event, text});
        } else if (name == u"source")
            metadata.Sources.append(text);
        else if (name == u"relation")
            SetOnce(metadata.Relation, text);
        else if (name == u"coverage")
            SetOnce(metadata.Coverage, text);
        else if (name == u"rights")
            SetOnce(metadata.Rights, text);
    }
    return metadata;
}

QList<Item> PackageReader::LoadManifest(const XmlElement& root, const QString& ns, const QString& packageFolder)
{
    const XmlElement& element = Required(root, QStringLiteral("manifest"), ns);
    QList<Item> manifest;
    manifest.reserve(qsizetype(element.Children().size()));
    // Document order is kept, since the first of several items with the same id or path wins when
    // Epub builds its indexes.
    for (const XmlElement& child : element.Children()) {
        Item item;
        item.Id = child.Attribute(QStringLiteral("id"));
        item.Href = child.Attribute(QStringLiteral("href"));
        item.MediaType = child.Attribute(QStringLiteral("media-type"));
        item.Fallback = child.Attribute(QStringLiteral("fallback"));
        item.Properties = SplitAtBlanks(child.Attribute(QStringLiteral("properties")));
        // Stays empty both when href is missing and when it names nothing inside the container.
        item.Path = item.Href.isNull() ? QString() : EPubPath::Resolve(packageFolder, item.Href);
        manifest.append(std::move(item));
    }
    return manifest;
}

QList<ItemRef> PackageReader::LoadSpine(const XmlElement& root, const QString& ns)
{
    const XmlElement& element = Required(root, QStringLiteral("spine"), ns);
    QList<ItemRef> spine;
    QSet<QString> seen;
    for (const XmlElement& child : element.Children()) {
        ItemRef ref;
        ref.Idref = child.Attribute(QStringLiteral("idref"));
        // One entry without idref rejects the whole package, as it could not be tied to a manifest
        // item.
        if (ref.Idref.isNull())
            throw FormatException("A spine item of the package document has no 'idref'.");
        const QString id = child.Attribute(QStringLiteral("id"));
        if (!id.isNull())
            ref.Id = id;
        // Only the exact value "no" makes an entry non-linear; a missing attribute means linear.
        ref.Linear = child.Attribute(QStringLiteral("linear")) != u"no";
        ref.Properties = SplitAtBlanks(child.Attribute(QStringLiteral("properties")));
        // Each idref is kept once, at its first position: c1, c2, c1 becomes c1, c2.
        if (seen.contains(ref.Idref))
            continue;
        // Has to happen before the move below, which may leave ref.Idref empty.
        seen.insert(ref.Idref);
        spine.append(std::move(ref));
    }
    return spine;
}

// A package without a guide gives an empty one.
Guide PackageReader::LoadGuide(const XmlElement& root, const QString& ns)
{
    ePubReader::Guide guide;
    if (const XmlElement* element = root.Child(QStringLiteral("guide"), ns)) {
        for (const XmlElement& child : element->Children()) {
            Reference reference{child.Attribute(QStringLiteral("type")), child.Attribute(QStringLiteral("title")),
                                child.Attribute(QStringLiteral("href"))};
            guide.Set(reference.Type, reference);
        }
    }
    return guide;
}

} // namespace ePubReader
