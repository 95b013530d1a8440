/*
 * Turns a book id and a size into an image address, and such an address back into a decoded
 * picture. Url writes the address with the book's current revision; when QML loads it,
 * requestImageResponse parses it into a file path and returns a response that starts a decoding
 * job on the provider's pool. The job's result comes back to the response as a queued signal, and
 * the response then tells the engine that it has finished. Bump must come before Url for a remade
 * thumbnail to get a new address.
 */
#include "Common/ThumbnailSource.h"

#include "Model/Storage/LocalDataFolders.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QRunnable>
#include <QStandardPaths>
#include <QThread>

namespace Quillbeck::Vellix::App::Common {

namespace {

// These names are part of the address and must match the ones Parse accepts.
QString SizeName(ThumbnailSource::ThumbnailSize size)
{
    switch (size) {
    case ThumbnailSource::ThumbnailSize::Large: return QStringLiteral("large");
    case ThumbnailSource::ThumbnailSize::Wide: return QStringLiteral("wide");
    case ThumbnailSource::ThumbnailSize::Small: break;
    }
    return QStringLiteral("small");
}

} // namespace

QHash<QUuid, int>& ThumbnailSource::Revisions()
{
    // Kept in memory only, so the revisions start at 0 again with each run.
    static QHash<QUuid, int> revisions;
    return revisions;
}

QUrl ThumbnailSource::Url(const QUuid& bookId, ThumbnailSize size)
{
    // After two Bumps the large picture's address ends in "/large?v=2". Addresses handed out
    // earlier do not change.
    return QUrl(QStringLiteral("image://%1/%2/%3?v=%4")
                    .arg(QLatin1String(ProviderId), bookId.toString(QUuid::WithoutBraces), SizeName(size))
                    .arg(Revision(bookId)));
}

int ThumbnailSource::Revision(const QUuid& bookId)
{
    return Revisions().value(bookId, 0);
}

void ThumbnailSource::Bump(const QUuid& bookId)
{
    // A book not seen before is inserted with 0 and becomes 1, which already differs from the 0
    // that Revision gives for an unknown book.
    ++Revisions()[bookId];
}

bool ThumbnailSource::Parse(const QString& id, QUuid* bookId, ThumbnailSize* size)
{
    const QString path = id.section(QLatin1Char('?'), 0, 0);
    const auto parts = path.split(QLatin1Char('/'));
    if (parts.size() != 2)
        return false;
    // Malformed text gives a null id, so it is refused together with the null id itself.
    const QUuid parsed = QUuid::fromString(parts[0]);
    if (parsed.isNull())
        return false;
    ThumbnailSize found;
    if (parts[1] == QLatin1String("small"))
        found = ThumbnailSize::Small;
    else if (parts[1] == QLatin1String("large"))
        found = ThumbnailSize::Large;
    else if (parts[1] == QLatin1String("wide"))
        found = ThumbnailSize::Wide;
    else
        return false;
    // The results are written only once both parts are valid, so a failed parse leaves them
    // untouched. Either pointer may be null.
    if (bookId)
        *bookId = parsed;
    if (size)
        *size = found;
    return true;
}

QString ThumbnailSource::FilePath(const QUuid& bookId, ThumbnailSize size)
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QLatin1Char('/')
        + Model::Storage::LocalDataFolders::_thumbnailsFolderName + QLatin1Char('/')
        + Model::Storage::LocalDataFolders::GetThumbnailName(bookId, size);
}

// Atomic because the pool's threads count at the same time.
std::atomic<int> ThumbnailImageProvider::_decoded{0};
std::atomic<int> ThumbnailImageProvider::_decodedOnMain{0};

namespace {

// The decode runs apart from the response: the engine may drop a response before its job
// starts, and a queued connection then simply finds no receiver.
class ThumbnailJob : public QObject, public QRunnable
{
    Q_OBJECT
public:
    ThumbnailJob(QString path, QSize requestedSize) : _path(std::move(path)), _requestedSize(requestedSize) {}
    // Runs on a pool thread; the pool deletes the job afterwards, as is the default for a
    // QRunnable.
    void run() override { Q_EMIT Done(ThumbnailImageProvider::Decode(_path, _requestedSize)); }

Q_SIGNALS:
    void Done(QImage image);

private:
    QString _path;
    QSize _requestedSize;
};

class ThumbnailResponse : public QQuickImageResponse
{
    Q_OBJECT
public:
    ThumbnailResponse(const QString& path, QSize requestedSize, QThreadPool& pool)
    {
        auto* job = new ThumbnailJob(path, requestedSize);
        // Connected before the job starts, or a quick decode could signal to nobody. The queued
        // connection runs OnDone in the response's own thread, and never inside this constructor.
        connect(job, &ThumbnailJob::Done, this, &ThumbnailResponse::OnDone, Qt::QueuedConnection);
        _path = path;
        pool.start(job);
    }

    QQuickTextureFactory* textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(_image);
    }
    QString errorString() const override { return _error; }

private:
    void OnDone(const QImage& image)
    {
        _image = image;
        // A null image is the only sign of failure, including the one for an address that did not
        // parse. finished is emitted either way, since the engine waits for it.
        if (_image.isNull())
            _error = QStringLiteral("The thumbnail does not read: ") + _path;
        Q_EMIT finished();
    }

    QString _path;
    QImage _image;
    QString _error;
};

} // namespace

// With 8 hardware threads the pool gets 4, with 6 it gets 3, and with 2 it still gets 2.
ThumbnailImageProvider::ThumbnailImageProvider()
{
    // Thumbnails are small: a few threads below the interface's priority keep the grid fed
    // without taking the cores the thumbnail generation needs.
    _pool.setMaxThreadCount(std::max(2, std::min(4, QThread::idealThreadCount() / 2)));
    _pool.setThreadPriority(QThread::LowPriority);
}

ThumbnailImageProvider::~ThumbnailImageProvider()
{
    // Blocks until the queued and running jobs have ended.
    _pool.waitForDone();
}

QQuickImageResponse* ThumbnailImageProvider::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    QUuid bookId;
    ThumbnailSource::ThumbnailSize size;
    // Only a book id and a size name ever reach the file system.
    const QString path = ThumbnailSource::Parse(id, &bookId, &size) ? ThumbnailSource::FilePath(bookId, size) : QString();
    return new ThumbnailResponse(path, requestedSize, _pool);
}

QImage ThumbnailImageProvider::Decode(const QString& path, const QSize& requestedSize)
{
    if (path.isEmpty())
        return {};
    // Counts attempts: a file that then fails to read is included, an empty path is not.
    ++_decoded;
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        ++_decodedOnMain;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    QRect crop;
    if (size.isValid() && requestedSize.isValid() && !requestedSize.isEmpty()) {
        QSize wanted = requestedSize;
        if (wanted.width() <= 0)
            wanted.setWidth(size.width() * wanted.height() / std::max(1, size.height()));
        if (wanted.height() <= 0)
            wanted.setHeight(size.height() * wanted.width() / std::max(1, size.width()));
        // The smallest size of the same shape that covers the request: 400x800 for a request of
        // 150x225 gives 150x300.
        const QSize scaled = size.scaled(wanted, Qt::KeepAspectRatioByExpanding);
        // Scaling is only ever downwards and is left to the reader, which can spare a full-size
        // decode. A 100x100 file for the same request stays 100x100, so the result can be smaller
        // than asked for.
        if (scaled.width() < size.width())
            reader.setScaledSize(scaled);
        const QSize decoded = scaled.width() < size.width() ? scaled : size;
        const QSize target = wanted.boundedTo(decoded);
        // Cuts equally from both sides: 150x300 for 150x225 starts at y = (300 - 225) / 2 = 37.
        crop = QRect(QPoint((decoded.width() - target.width()) / 2, (decoded.height() - target.height()) / 2), target);
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // The crop stays invalid when the request is empty or the reader knows no size; the whole
    // image is then kept.
    if (crop.isValid() && crop.size() != image.size())
        image = image.copy(crop);
    // The result has no alpha channel.
    return image.convertToFormat(QImage::Format_RGB32);
}

void ThumbnailImageProvider::ResetCounters()
{
    _decoded = 0;
    _decodedOnMain = 0;
}

} // namespace Quillbeck::Vellix::App::Common

#include "ThumbnailSource.moc"
