#pragma once
#include "ePubReader/Package.h"

#include <QByteArray>
#include <QString>

namespace ePubReader {

class XmlElement;

// Parses an OPF package document. Manifest hrefs are resolved against `packageFolder`, the
// container folder of the package document. Malformed XML, a missing "metadata", "manifest"
// or "spine" element and a spine item without "idref" throw FormatException.
class PackageReader
{
public:
    static ePubReader::Package Read(const QByteArray& xml, const QString& packageFolder = {});

private:
    static ePubReader::Metadata LoadMetadata(const XmlElement& root, const QString& ns);
    static QList<Item> LoadManifest(const XmlElement& root, const QString& ns, const QString& packageFolder);
    static QList<ItemRef> LoadSpine(const XmlElement& root, const QString& ns);
    static ePubReader::Guide LoadGuide(const XmlElement& root, const QString& ns);
};

} // namespace ePubReader
