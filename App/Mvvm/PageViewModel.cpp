/*
 * Holds the state of one reading screen: up to two page images with their sizes, opacities and
 * layout flags. Setting an image drops its opacity to 0, which starts a timer shared by both
 * slots; FadeStep then raises the opacities until both are full. ResetImages returns slots to the
 * placeholder, and UnloadImages queues the same work.
 */
#include "Mvvm/PageViewModel.h"

#include "Mvvm/ReadViewModel.h"

#include <QPointer>

namespace Quillbeck::Vellix::App::Mvvm {

PageViewModel::PageViewModel(ReadViewModel* rvm, std::optional<int> page1IndexInBook,
                             std::optional<int> page2IndexInBook)
    : Image1Index(page1IndexInBook), Image2Index(page2IndexInBook)
{
    SetMasterViewModel(rvm);
    _fadeTimer.setInterval(OpacityDelay);
    connect(&_fadeTimer, &QTimer::timeout, this, &PageViewModel::FadeStep);
    ResetImages(true, true);
}

PageViewModel::~PageViewModel() = default;

// The switch is static, so it applies to every item, but a fade already running continues.
void PageViewModel::SetFadeEnabled(bool enabled)
{
    _fadeEnabled = enabled;
}

// The old source is cleared and the opacity lowered before the new source is announced, so the new
// page does not flash at full strength. The size is stored before the notification because
// ImageSize1 shares the source's signal. An empty url starts no fade.
void PageViewModel::SetImageSource1(const QUrl& url, QSize size)
{
    _imageSource1 = QUrl();
    if (_fadeEnabled && !url.isEmpty())
        SetImageOpacity1(0.0);
    _imageSource1 = url;
    _imageSize1 = url.isEmpty() ? QSize() : size;
    OnPropertyChanged(QStringLiteral("ImageSource1"));
}

void PageViewModel::SetImageSource2(const QUrl& url, QSize size)
{
    _imageSource2 = QUrl();
    if (_fadeEnabled && !url.isEmpty())
        SetImageOpacity2(0.0);
    _imageSource2 = url;
    _imageSize2 = url.isEmpty() ? QSize() : size;
    OnPropertyChanged(QStringLiteral("ImageSource2"));
}

// Only exactly 0.0 starts a fade; another value, such as 0.5, is just stored unless the timer is
// already running, which then raises it to 1.
void PageViewModel::SetImageOpacity1(double value)
{
    _imageOpacity1 = value;
    OnPropertyChanged(QStringLiteral("ImageOpacity1"));
    if (value == 0.0)
        StartFade();
}

void PageViewModel::SetImageOpacity2(double value)
{
    _imageOpacity2 = value;
    OnPropertyChanged(QStringLiteral("ImageOpacity2"));
    if (value == 0.0)
        StartFade();
}

// A running timer is left alone, since restarting it would delay the next step of the other slot.
void PageViewModel::StartFade()
{
    if (!_fadeTimer.isActive())
        _fadeTimer.start();
}

// Each tick adds 0.05, capped at 1.0, so a fade from 0 takes about 20 ticks of 10 ms, roughly 200
// ms. Slots that are already full are skipped, and the timer stops once neither needs another
// step.
void PageViewModel::FadeStep()
{
    bool running = false;
    if (_imageOpacity1 < 1.0) {
        _imageOpacity1 = std::min(1.0, _imageOpacity1 + OpacityStep);
        OnPropertyChanged(QStringLiteral("ImageOpacity1"));
        running = running || _imageOpacity1 < 1.0;
    }
    if (_imageOpacity2 < 1.0) {
        _imageOpacity2 = std::min(1.0, _imageOpacity2 + OpacityStep);
        OnPropertyChanged(QStringLiteral("ImageOpacity2"));
        running = running || _imageOpacity2 < 1.0;
    }
    if (!running)
        _fadeTimer.stop();
}

void PageViewModel::SetIsTwoPageSpread(bool value)
{
    if (_isTwoPageSpread == value)
        return;
    _isTwoPageSpread = value;
    OnPropertyChanged(QStringLiteral("IsTwoPageSpread"));
}

void PageViewModel::SetContinuesOnNextPage(bool value)
{
    if (_continuesOnNextPage == value)
        return;
    _continuesOnNextPage = value;
    OnPropertyChanged(QStringLiteral("ContinuesOnNextPage"));
}

bool PageViewModel::IsManga() const
{
    // The master is guarded: an item QML still holds may outlive its reading view.
    const auto* master = qobject_cast<const ReadViewModel*>(MasterViewModel());
    return master && master->IsManga();
}

double PageViewModel::DimmerOpacity() const
{
    return ReadViewModel::SharedDimmerOpacity();
}

void PageViewModel::SetDimmerOpacity(double value)
{
    _dimmerOpacity = value;
    OnPropertyChanged(QStringLiteral("DimmerOpacity"));
}

void PageViewModel::ResetImages(bool resetImage1, bool resetImage2)
{
    // The placeholder is an empty source on a slot that has a page; it shows at once.
    if (resetImage1) {
        _imageSource1 = QUrl();
        _imageSize1 = QSize();
        // Full opacity also takes this slot out of a fade in progress, as FadeStep skips it from
        // here on.
        _imageOpacity1 = 1.0;
        OnPropertyChanged(QStringLiteral("ImageSource1"));
    }
    if (resetImage2) {
        _imageSource2 = QUrl();
        _imageSize2 = QSize();
        _imageOpacity2 = 1.0;
        OnPropertyChanged(QStringLiteral("ImageSource2"));
    }
}

// Runs later in the thread this object lives in, so the images are still set when the call
// returns. The guard covers an item destroyed before its turn.
void PageViewModel::UnloadImages(bool resetImage1, bool resetImage2)
{
    QPointer<PageViewModel> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, resetImage1, resetImage2] {
            if (self)
                self->ResetImages(resetImage1, resetImage2);
        },
        Qt::QueuedConnection);
}

// The timer stops first so that no further fade step notifies the view. Indexes and opacities keep
// their values.
void PageViewModel::DisposeItem()
{
    _fadeTimer.stop();
    _imageSource1 = QUrl();
    _imageSource2 = QUrl();
    _imageSize1 = QSize();
    _imageSize2 = QSize();
}

} // namespace Quillbeck::Vellix::App::Mvvm
