#pragma once
#include "ePubReader/Content.h"
#include "ePubReader/Nav.h"
#include "ePubReader/Package.h"
#include "ePubReader/ZipContainer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QRegularExpressionMatch>
#include <QString>

#include <optional>

namespace ePubReader {

// An opened EPUB container: the package and table of contents are read at construction;
// content documents and images are read on request. Blocking and not thread-safe: run it
// on one pool thread at a time and drop it at the end of the operation.
//
// Every reference is resolved against the document that holds it, percent-decoded, stripped
// of its fragment and compared as a whole container path; nothing outside the container is
// ever named.
class Epub
{
public:
    // Opens an EPUB file. Failures: IOException/FileNotFoundException (file), FormatException
    // ("Invalid epub file." when the container names no package that exists, damaged XML,
    // damaged archive, limits exceeded).
    explicit Epub(const QString& filePath, ZipLimits limits = {});
    // Opens an EPUB held in memory.
    explicit Epub(QByteArray data, ZipLimits limits = {});
    ~Epub();
    Epub(const Epub&) = delete;
    Epub& operator=(const Epub&) = delete;

    const ePubReader::Package& Package() const { return _package; }
    const QList<Nav>& TOC() const { return _toc; }
    // The package document's folder, "/" when it lies at the container's root.
    const QString& ContentFolder() const { return contentFolder; }
    // The container path of the package document.
    const QString& PackagePath() const { return _packagePath; }
    ZipContainer& Zip() { return epubFile; }

    // The container path a manifest href names (relative to the package document).
    QString ResolveHref(const QString& href) const;
    // The first manifest item naming this container path, or nullptr. Looked up through an
    // index built once, so that long manifests cost no more per lookup than short ones.
    const Item* FindItemByPath(const QString& path) const;
    // The first manifest item with exactly this id, or nullptr (indexed as well).
    const Item* FindItemById(const QString& id) const;

    // The content document a manifest href names; nothing when no manifest item or no entry
    // matches.
    std::optional<ePubReader::Content> GetContent(const QString& href);
    // The container paths of the images a content document's body refers to, as GetContent
    // gives them, without the rest of the document's work; nothing as for GetContent.
    std::optional<QSet<QString>> GetImageReferences(const QString& href);
    // Whether the document refers to the image that the manifest href names.
    bool PageContainsImage(const ePubReader::Content& pageContent, const QString& imageHref) const;
    // The bytes of the image that a manifest href names; nothing when no manifest item names
    // that path or the entry is missing.
    std::optional<QByteArray> GetImageContent(const QString& href);
    // The bytes of the entry at this container path (leading "/" ignored; exact name first,
    // then ignoring case), cached; empty when there is no such entry.
    QByteArray GetBinaryResources(const QString& path);
    // The bytes of the entry with exactly this name; empty when there is none.
    QByteArray GetStandaloneBinaryResource(const QString& entryName);
    // The cover image bytes, empty when the package names no cover that exists.
    QByteArray Cover();

    QString Published() const;
    QString Language() const;
    QString Author() const;
    QString Identifier() const;
    QString Title() const;

    // Closes the archive and forgets cached resources.
    void Dispose();

private:
    explicit Epub(ZipContainer container);
    void Initialize();
    void IndexManifest();
    QString GetOpfFilePath();
    QList<Nav> GetEpubNavs();
    QList<Nav> GetEpub3Navs();
    std::optional<QByteArray> ReadEntry(const QString& path, bool keep = true);
    static QSet<QString> ImageReferencesOf(const QString& body, const QString& documentFolder);
    QString CssEvaluator(const QRegularExpressionMatch& match, const QString& documentFolder);
    static QString DecodeText(const QByteArray& bytes);

    QHash<QString, QByteArray> resources;
    QString contentFolder;
    ZipContainer epubFile;
    QString _packagePath;
    ePubReader::Package _package;
    QList<Nav> _toc;
    // Manifest positions by id and by container path.
    QHash<QString, qsizetype> _itemById;
    QHash<QString, qsizetype> _itemByPath;
};

} // namespace ePubReader
