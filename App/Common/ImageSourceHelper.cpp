#include "Common/ImageSourceHelper.h"

#include "Framework/Utils/ThreadHelper.h"

#include <QBuffer>
#include <QImageReader>
#include <QIODevice>

#include <atomic>

namespace Quillbeck::Vellix::App::Common {

using Framework::Utils::ThreadHelper;

PageImageProvider::PageImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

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
    if (!image.isNull() && requestedSize.isValid() && requestedSize != image.size())
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QUrl PageImageProvider::Publish(const QImage& image)
{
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
    co_return co_await GetBitmapImageFromBytes(content->readAll());
}

QCoro::Task<QImage> ImageSourceHelper::GetBitmapImageFromBytes(QByteArray content)
{
    try {
        co_return co_await ThreadHelper::RunOnPool([bytes = std::move(content)]() {
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            reader.setAutoTransform(true);
            QImage image = reader.read();
            return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
        });
    } catch (...) {
        co_return QImage();
    }
}

} // namespace Quillbeck::Vellix::App::Common
