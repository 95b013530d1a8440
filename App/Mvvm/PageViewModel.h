#pragma once
#include "Mvvm/ViewModelBase.h"

#include <QSize>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace Quillbeck::Vellix::App::Mvvm {

class ReadViewModel;

// One screen of the reading view: one page, two facing pages, or one spread. A slot's index
// is absent for an empty slot and -1 for the empty slot beside the cover. A slot whose page
// is not decoded yet shows the placeholder (an empty source with HasSlot true).
class PageViewModel : public ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the reading view model")
    Q_PROPERTY(QVariant Image1Index READ Image1IndexValue NOTIFY IndexesChanged)
    Q_PROPERTY(QVariant Image2Index READ Image2IndexValue NOTIFY IndexesChanged)
    Q_PROPERTY(bool HasSlot1 READ HasSlot1 NOTIFY IndexesChanged)
    Q_PROPERTY(bool HasSlot2 READ HasSlot2 NOTIFY IndexesChanged)
    Q_PROPERTY(QUrl ImageSource1 READ ImageSource1 NOTIFY ImageSource1Changed)
    Q_PROPERTY(QUrl ImageSource2 READ ImageSource2 NOTIFY ImageSource2Changed)
    Q_PROPERTY(QSize ImageSize1 READ ImageSize1 NOTIFY ImageSource1Changed)
    Q_PROPERTY(QSize ImageSize2 READ ImageSize2 NOTIFY ImageSource2Changed)
    Q_PROPERTY(double ImageOpacity1 READ ImageOpacity1 WRITE SetImageOpacity1 NOTIFY ImageOpacity1Changed)
    Q_PROPERTY(double ImageOpacity2 READ ImageOpacity2 WRITE SetImageOpacity2 NOTIFY ImageOpacity2Changed)
    Q_PROPERTY(bool IsTwoPageSpread READ IsTwoPageSpread WRITE SetIsTwoPageSpread NOTIFY IsTwoPageSpreadChanged)
    Q_PROPERTY(bool ContinuesOnNextPage READ ContinuesOnNextPage WRITE SetContinuesOnNextPage NOTIFY
                   ContinuesOnNextPageChanged)
    Q_PROPERTY(bool IsLoaded READ IsLoaded NOTIFY ImageSource1Changed)
    Q_PROPERTY(bool IsManga READ IsManga NOTIFY IsMangaChanged)
    Q_PROPERTY(double DimmerOpacity READ DimmerOpacity WRITE SetDimmerOpacity NOTIFY DimmerOpacityChanged)
public:
    static constexpr double OpacityStep = 0.05;
    static constexpr int OpacityDelay = 10;

    PageViewModel(ReadViewModel* rvm, std::optional<int> page1IndexInBook, std::optional<int> page2IndexInBook);
    ~PageViewModel() override;

    std::optional<int> Image1Index;
    std::optional<int> Image2Index;
    // After the indexes changed: the view re-reads them.
    void NotifyIndexesChanged() { OnPropertyChanged(QStringLiteral("Image1Index")); }

    QVariant Image1IndexValue() const { return Image1Index ? QVariant(*Image1Index) : QVariant(); }
    QVariant Image2IndexValue() const { return Image2Index ? QVariant(*Image2Index) : QVariant(); }
    bool HasSlot1() const { return Image1Index && *Image1Index >= 0; }
    bool HasSlot2() const { return Image2Index && *Image2Index >= 0; }

    // The page's image: empty for the placeholder and for an empty slot.
    QUrl ImageSource1() const { return HasSlot1() ? _imageSource1 : QUrl(); }
    QUrl ImageSource2() const { return HasSlot2() ? _imageSource2 : QUrl(); }
    QSize ImageSize1() const { return HasSlot1() ? _imageSize1 : QSize(); }
    QSize ImageSize2() const { return HasSlot2() ? _imageSize2 : QSize(); }
    // A page image (a null url puts the placeholder back); a page fades in.
    void SetImageSource1(const QUrl& url, QSize size = {});
    void SetImageSource2(const QUrl& url, QSize size = {});
    // The stored image whatever the index (for moving images between items).
    QUrl StoredSource1() const { return _imageSource1; }
    QUrl StoredSource2() const { return _imageSource2; }
    QSize StoredSize1() const { return _imageSize1; }
    QSize StoredSize2() const { return _imageSize2; }

    double ImageOpacity1() const { return _imageOpacity1; }
    void SetImageOpacity1(double value);
    double ImageOpacity2() const { return _imageOpacity2; }
    void SetImageOpacity2(double value);

    bool IsTwoPageSpread() const { return _isTwoPageSpread; }
    void SetIsTwoPageSpread(bool value);
    bool ContinuesOnNextPage() const { return _continuesOnNextPage; }
    void SetContinuesOnNextPage(bool value);

    bool IsLoaded() const { return HasSlot1() && !_imageSource1.isEmpty(); }
    bool IsManga() const;
    void RaiseIsManga() { OnPropertyChanged(QStringLiteral("IsManga")); }

    double DimmerOpacity() const;
    void SetDimmerOpacity(double value);

    void ResetImages(bool resetImage1, bool resetImage2);
    // The same, queued on the UI thread.
    void UnloadImages(bool resetImage1, bool resetImage2);
    // Drops both images without notification.
    void DisposeItem();

    // Page images appear at once (tests, slow machines).
    static void SetFadeEnabled(bool enabled);
    static bool FadeEnabled() { return _fadeEnabled; }

Q_SIGNALS:
    void IndexesChanged();
    void ImageSource1Changed();
    void ImageSource2Changed();
    void ImageOpacity1Changed();
    void ImageOpacity2Changed();
    void IsTwoPageSpreadChanged();
    void ContinuesOnNextPageChanged();
    void IsMangaChanged();
    void DimmerOpacityChanged();

private:
    void StartFade();
    void FadeStep();

    static inline double _dimmerOpacity = 0.0;
    static inline bool _fadeEnabled = true;
    bool _isTwoPageSpread = false;
    QUrl _imageSource1;
    QSize _imageSize1;
    double _imageOpacity1 = 1.0;
    QUrl _imageSource2;
    QSize _imageSize2;
    double _imageOpacity2 = 1.0;
    bool _continuesOnNextPage = false;
    QTimer _fadeTimer;
};

} // namespace Quillbeck::Vellix::App::Mvvm
