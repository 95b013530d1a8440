#pragma once
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QQuickImageProvider>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <memory>

class QIODevice;

namespace Quillbeck::Vellix::App::Common {

// Images that QML shows by address ("image://vellixpages/<n>"), fed from decoded pages.
class PageImageProvider : public QQuickImageProvider
{
public:
    static constexpr const char* ProviderId = "vellixpages";
    PageImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    static QUrl Publish(const QImage& image);
    static void Release(const QUrl& url);

private:
    static QMutex& Lock();
    static QHash<QString, QImage>& Images();
};

// A displayable image from a page's encoded content.
class ImageSourceHelper
{
public:
    // Rewinds the stream and decodes it off the UI thread; a page that does not decode gives
    // a null image, never a failure.
    static QCoro::Task<QImage> GetBitmapImageFromPage(std::shared_ptr<QIODevice> content);
    static QCoro::Task<QImage> GetBitmapImageFromBytes(QByteArray content);
};

} // namespace Quillbeck::Vellix::App::Common
