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
// Each is handed over as a texture of the decoded image itself: never encoded again and
// never rescaled here (pages are decoded at the size they are shown).
class PageImageProvider : public QQuickImageProvider
{
public:
    static constexpr const char* ProviderId = "vellixpages";
    PageImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
    QQuickTextureFactory* requestTexture(const QString& id, QSize* size, const QSize& requestedSize) override;
    // Puts a provider on the engine unless it has one.
    static void EnsureInstalled(class QQmlEngine* engine);
    static int Count();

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
