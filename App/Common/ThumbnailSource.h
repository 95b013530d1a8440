#pragma once
#include "Model/Helpers/ImageHelper.h"

#include <QHash>
#include <QQuickAsyncImageProvider>
#include <QString>
#include <QThreadPool>
#include <QUrl>
#include <QUuid>

#include <atomic>

namespace Quillbeck::Vellix::App::Common {

// Addresses of the thumbnail files for the grids: "image://thumbnails/<book id>/<size>?v=<n>".
// The revision grows each time a book's thumbnail is made again, so that a new picture is not
// served from Qt's pixmap cache (which keys by address). Main thread.
class ThumbnailSource
{
public:
    using ThumbnailSize = Model::Helpers::ImageHelper::ThumbnailSize;
    static constexpr const char* ProviderId = "thumbnails";

    static QUrl Url(const QUuid& bookId, ThumbnailSize size);
    static int Revision(const QUuid& bookId);
    static void Bump(const QUuid& bookId);
    // The book and size of a provider id ("<uuid>/<size>", query ignored); false otherwise.
    static bool Parse(const QString& id, QUuid* bookId, ThumbnailSize* size);
    // The thumbnail file (no file system access: the folder is not created here).
    static QString FilePath(const QUuid& bookId, ThumbnailSize size);

private:
    static QHash<QUuid, int>& Revisions();
};

// Decodes thumbnails for the grids on a pool of its own, at the size the tile asks for, so
// that neither the main thread nor Qt's single image-reader thread decodes them. Counts
// where it decoded, for the benchmarks.
class ThumbnailImageProvider : public QQuickAsyncImageProvider
{
public:
    ThumbnailImageProvider();
    ~ThumbnailImageProvider() override;
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

    // Decodes the file at `requestedSize`, filling it and cropping the overflow (the grid's
    // tiles all have one shape); the image's own size when the request is empty.
    static QImage Decode(const QString& path, const QSize& requestedSize);

    static int DecodedCount() { return _decoded.load(); }
    static int DecodedOnMainThreadCount() { return _decodedOnMain.load(); }
    static void ResetCounters();

private:
    QThreadPool _pool;
    static std::atomic<int> _decoded;
    static std::atomic<int> _decodedOnMain;
};

} // namespace Quillbeck::Vellix::App::Common
