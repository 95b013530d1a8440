#pragma once
#include "Mvvm/LibraryContext.h"
#include "Mvvm/ViewModelBase.h"

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QUrl>
#include <qcoro/qcorotask.h>

namespace Quillbeck::Vellix::App::Mvvm {

// A page background made from the first page of a library book, and the disposal flag the
// whole chain of library view models shares. The picture reaches QML as an image address
// (the page image provider) that the page loads asynchronously.
class BackgroundViewModel : public ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the pages")
    Q_PROPERTY(QUrl BackgroundImage READ BackgroundImage NOTIFY BackgroundImageChanged)
    Q_PROPERTY(double BackgroundPadding READ BackgroundPadding WRITE SetBackgroundPadding NOTIFY BackgroundPaddingChanged)
    Q_PROPERTY(QRectF ScreenBounds READ ScreenBounds WRITE SetScreenBounds)
    // A page that draws no background sets it false: no book is then decoded for one. A
    // request made meanwhile is served when it becomes true again.
    Q_PROPERTY(bool ShowsBackground READ ShowsBackground WRITE SetShowsBackground NOTIFY ShowsBackgroundChanged)
public:
    explicit BackgroundViewModel(LibraryContextPtr context, QObject* parent = nullptr);
    ~BackgroundViewModel() override;

    QUrl BackgroundImage() const { return _backgroundImage; }
    double BackgroundPadding() const { return _backgroundPadding; }
    void SetBackgroundPadding(double value);
    QRectF ScreenBounds() const { return _screenBounds; }
    void SetScreenBounds(const QRectF& value) { _screenBounds = value; }
    bool ShowsBackground() const { return _showsBackground; }
    void SetShowsBackground(bool value);

    // Shows the decoded page as the background; nothing when it is null or the view model
    // was disposed meanwhile.
    QCoro::Task<void> ApplyBackgroundImage(QImage page);
    // The background of the settings and content pages: a random eligible book, after a
    // second, whatever background a derived view model would choose.
    void Load();
    virtual QCoro::Task<void> GetBackgroundImage();

    bool IsDisposedFlag() const { return _isDisposed; }
    const LibraryContextPtr& Context() const { return _context; }

Q_SIGNALS:
    void BackgroundImageChanged();
    void BackgroundPaddingChanged();
    void ShowsBackgroundChanged();

protected:
    void OnDispose() override;
    void SetBackgroundImage(const QUrl& value);
    void ClearBackgroundImage();
    // Renders the book's first page at the screen's size and shows it; failures end quietly.
    QCoro::Task<void> ShowFirstPageOf(Model::BookPtr book);
    // A random book that may decorate a page (kids corner and hidden books respected).
    Model::BookPtr PickRandomBackgroundBook() const;
    bool IsEligibleForBackground(const Model::Book& book) const;
    // Waits, then asks for the background unless the request was overtaken.
    static QCoro::Task<void> GetBackgroundImageAfter(QPointer<BackgroundViewModel> self, int delayMs,
                                                     quint64 generation, bool randomBook = false);

    bool _isDisposed = false;
    LibraryContextPtr _context;
    // Counts background requests: a late picture of an older request is dropped.
    quint64 _backgroundGeneration = 0;

private:
    bool _showsBackground = true;
    // A request waits for ShowsBackground.
    bool _backgroundPending = false;
    bool _pendingIsRandom = false;
    QUrl _backgroundImage;
    double _backgroundPadding = 0;
    QRectF _screenBounds;
};

} // namespace Quillbeck::Vellix::App::Mvvm
