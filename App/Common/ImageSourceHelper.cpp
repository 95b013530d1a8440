/*
 * Turns encoded pages into images and serves them to QML by address. ImageSourceHelper decodes on
 * the thread pool, Publish stores an image in a static table and returns its URL, and the provider
 * finds it there by id when QML asks. The table is shared by the providers of all engines and
 * guarded by one mutex. An image stays in memory until Release is called with its URL.
 */
#include "Common/ImageSourceHelper.h"

#include "Framework/Utils/ThreadHelper.h"

#include <QBuffer>
#include <QQmlEngine>
#include <QImageReader>
#include <QIODevice>

#include <atomic>

namespace Quillbeck::Vellix::App::Common {

using Framework::Utils::ThreadHelper;

// The Texture type makes Qt Quick call requestTexture; requestImage serves callers that ask for a
// plain image.
PageImageProvider::PageImageProvider() : QQuickImageProvider(QQuickImageProvider::Texture) {}

void PageImageProvider::EnsureInstalled(QQmlEngine* engine)
{
    if (engine && !engine->imageProvider(QString::fromLatin1(ProviderId)))
        engine->addImageProvider(QString::fromLatin1(ProviderId), new PageImageProvider());
}

int PageImageProvider::Count()
{
    QMutexLocker lock(&Lock());
    return int(Images().size());
}

QQuickTextureFactory* PageImageProvider::requestTexture(const QString& id, QSize* size, const QSize&)
{
    QImage image;
    {
        // The lock covers only the lookup: QImage is implicitly shared, so the copy is cheap and
        // stays valid even if Release removes the entry meanwhile.
        QMutexLocker lock(&Lock());
        image = Images().value(id);
    }
    if (size)
        *size = image.size();
    if (image.isNull())
        return nullptr;
    return QQuickTextureFactory::textureFactoryForImage(image);
}

QMutex& PageImageProvider::Lock()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, QImage>& PageImageProvider::Images()
{
    static QHash<QString, QImage> images;
    return images;
}

QImage PageImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    QImage image;
    {
        QMutexLocker lock(&Lock());
        image = Images().value(id);
    }
    if (size)
        *size = image.size();
    // A 1000x2000 image requested at 500x500 becomes 250x500, while size still reports 1000x2000.
    if (!image.isNull() && requestedSize.isValid() && requestedSize != image.size())
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QUrl PageImageProvider::Publish(const QImage& image)
{
    // Ids start at 1 and are not reused after Release, so QML's pixmap cache cannot show an old
    // page under a new address.
    static std::atomic<quint64> next{0};
    const QString id = QString::number(++next);
    {
        QMutexLocker lock(&Lock());
        Images().insert(id, image);
    }
    return QUrl(QStringLiteral("image://%1/%2").arg(QLatin1String(ProviderId), id));
}

void PageImageProvider::Release(const QUrl& url)
{
    QMutexLocker lock(&Lock());
    Images().remove(url.path().mid(1));
}

QCoro::Task<QImage> ImageSourceHelper::GetBitmapImageFromPage(std::shared_ptr<QIODevice> content)
{
    if (!content || !content->isOpen())
        co_return QImage();
    content->seek(0);
    QByteArray bytes = content->readAll();
    QImage image = co_await GetBitmapImageFromBytes(std::move(bytes));
    co_return image;
}

QCoro::Task<QImage> ImageSourceHelper::GetBitmapImageFromBytes(QByteArray content)
{
    // A named lambda: g++ 12 destroys an init-captured temporary twice inside co_await.
    auto decode = [bytes = std::move(content)]() {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        QImage decoded = reader.read();
        return decoded.isNull() ? decoded : decoded.convertToFormat(QImage::Format_RGB32);
    };
    QImage image;
    try {
        image = co_await ThreadHelper::RunOnPool(std::move(decode));
    } catch (...) {
        image = QImage();
    }
    co_return image;
}

} // namespace Quillbeck::Vellix::App::Common
