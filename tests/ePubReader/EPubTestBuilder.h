/*
 * Assembles small books in memory for the reader tests. EPubSkeleton starts a ZipBuilder with the
 * fixed entries, a test adds the output of Opf, Xhtml and EncodeImage under names of its choice,
 * and Bytes() returns the finished archive by way of Save and a temporary file. Failures in
 * encoding or in libzip are thrown as std::runtime_error.
 */
#pragma once
// Builds EPUB containers for tests with libzip: any entries, plus helpers for the usual
// container file, package documents and small images.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <zip.h>

#include <stdexcept>
#include <utility>

namespace VellixTest {

inline QByteArray EncodeImage(const QColor& color, const char* format = "jpg", QSize size = QSize(24, 36))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    // One pixel departs from the fill, so the image is not a single flat color; for green, with
    // red 0, it is (255, 0, 0).
    image.setPixelColor(0, 0, QColor(255 - color.red(), 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        throw std::runtime_error("image encoding failed");
    return bytes;
}

class ZipBuilder
{
public:
    // Names are not checked for duplicates here. With stored set, the entry is written
    // uncompressed.
    ZipBuilder& Add(const QString& name, const QByteArray& bytes, bool stored = false)
    {
        _entries.append({name, bytes, stored});
        return *this;
    }

    // Writes the archive to `path` (replacing it).
    void Save(const QString& path) const
    {
        QFile::remove(path);
        int error = 0;
        zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (!archive)
            throw std::runtime_error("zip_open failed");
        // libzip reads the buffers at zip_close, so keep them alive until then.
        QList<QByteArray> keep;
        for (const auto& e : _entries) {
            // Appending shares the bytes instead of copying them, so the pointer given to libzip
            // stays valid even when the list itself grows.
            keep.append(e.bytes);
            zip_source_t* source = zip_source_buffer(archive, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
            const zip_int64_t index = zip_file_add(archive, e.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
            if (index < 0) {
                // libzip takes over the source only when the add succeeds, so on failure it is
                // freed here, before the archive is discarded unwritten.
                zip_source_free(source);
                zip_discard(archive);
                throw std::runtime_error("zip_file_add failed");
            }
            if (e.stored)
                zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
        }
        if (zip_close(archive) != 0) {
            // A failed zip_close leaves the archive open, so it still has to be discarded.
            zip_discard(archive);
            throw std::runtime_error("zip_close failed");
        }
    }

    QByteArray Bytes() const
    {
        // The folder and the archive in it are deleted on return; the bytes have been read by
        // then.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("book.zip"));
        Save(path);
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

private:
    struct Entry
    {
        QString name;
        QByteArray bytes;
        bool stored;
    };
    QList<Entry> _entries;
};

inline QByteArray ContainerXml(const QString& opfPath)
{
    // The path is inserted without XML escaping, so a caller must escape characters such as "&".
    return QStringLiteral(R"x(<?xml version="1.0" encoding="UTF-8"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
  <rootfiles><rootfile full-path="%1" media-type="application/oebps-package+xml"/></rootfiles>
</container>)x")
        .arg(opfPath)
        .toUtf8();
}

// A package document: `manifest` and `spine` are the inner XML of those elements.
inline QByteArray Opf(const QString& version, const QString& manifest, const QString& spine,
                      const QString& extraMetadata = QString())
{
    // All four values go in through one arg() call, which replaces the markers in a single pass.
    // Chained calls would also scan the inserted text and could take the "%20" of an href for a
    // marker. The manifest and spine are inserted unescaped.
    return QStringLiteral(R"x(<?xml version="1.0" encoding="UTF-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="%1" unique-identifier="bookid">
  <metadata xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:opf="http://www.idpf.org/2007/opf">
    <dc:title>Test Book</dc:title>
    <dc:identifier id="bookid">urn:uuid:1234</dc:identifier>
    <dc:language>fr</dc:language>
    <dc:creator opf:role="aut" opf:file-as="Doe, Jane">Jane Doe</dc:creator>
    <dc:creator>John Roe</dc:creator>
    <dc:date opf:event="publication">2020-01-02</dc:date>
    %4
  </metadata>
  <manifest>%2</manifest>
  <spine toc="ncx">%3</spine>
</package>)x")
        .arg(version, manifest, spine, extraMetadata)
        .toUtf8();
}

inline QByteArray Xhtml(const QString& body, const QString& head = QString())
{
    // One arg() call for both values, for the same reason: a body may hold "%20" in its links.
    return QStringLiteral(R"x(<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops"><head><title>Page</title>%2</head>
<body>%1</body></html>)x")
        .arg(body, head)
        .toUtf8();
}

// A ZipBuilder already holding "mimetype" and a container file naming `opfPath`.
inline ZipBuilder EPubSkeleton(const QString& opfPath)
{
    ZipBuilder zip;
    // The EPUB container format wants "mimetype" as the first entry and uncompressed, so it is
    // added before anything else.
    zip.Add(QStringLiteral("mimetype"), "application/epub+zip", true);
    zip.Add(QStringLiteral("META-INF/container.xml"), ContainerXml(opfPath));
    return zip;
}

} // namespace VellixTest
