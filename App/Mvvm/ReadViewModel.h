#pragma once
#include "Common/PagePipeline.h"
#include "Model/Book.h"
#include "Model/FitMode.h"
#include "Model/PageMode.h"
#include "Model/Parsers/IBookParser.h"
#include "Model/Parsers/ReadCacheManager.h"
#include "Mvvm/PageItemsModel.h"
#include "Mvvm/ReadServices.h"
#include "Mvvm/ReadSpreads.h"
#include "Mvvm/RelayCommand.h"
#include "Mvvm/ViewModelBase.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace Quillbeck::Vellix::App::Mvvm {

class PageViewModel;

// The reading view: opens a book, lays its pages out in screens, loads the pages around
// the current one, saves the position on every turn.
//
// All of it runs on the UI thread. Page decoding goes to the pool as values; every result
// carries the generation it was asked for (a book, a layout, a processing) and is dropped
// when the generation moved on or its page left the window around the current page.
class ReadViewModel : public ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the reading page")
    Q_PROPERTY(Quillbeck::Vellix::App::Mvvm::PageItemsModel* PageItems READ PageItems CONSTANT)
    Q_PROPERTY(QString BookName READ BookName NOTIFY BookNameChanged)
    Q_PROPERTY(QString LoadingBookName READ LoadingBookName NOTIFY LoadingBookNameChanged)
    Q_PROPERTY(QUrl Thumbnail READ Thumbnail NOTIFY ThumbnailChanged)
    Q_PROPERTY(QUrl LargeThumbnail READ LargeThumbnail NOTIFY LargeThumbnailChanged)
    Q_PROPERTY(QUrl PrevThumbnail READ PrevThumbnail NOTIFY PrevThumbnailChanged)
    Q_PROPERTY(QUrl NextThumbnail READ NextThumbnail NOTIFY NextThumbnailChanged)
    Q_PROPERTY(QString PageBackgroundColor READ PageBackgroundColor NOTIFY PageBackgroundColorChanged)
    Q_PROPERTY(bool ShowCircularProgressBar READ ShowCircularProgressBar CONSTANT)
    Q_PROPERTY(bool ForceReloadComicBook READ ForceReloadComicBook WRITE SetForceReloadComicBook NOTIFY
                   ForceReloadComicBookChanged)
    Q_PROPERTY(bool IsLoading READ IsLoading NOTIFY IsLoadingChanged)
    Q_PROPERTY(int PageCount READ PageCount NOTIFY PageCountChanged)
    Q_PROPERTY(int DisplayPageCount READ DisplayPageCount NOTIFY DisplayPageCountChanged)
    Q_PROPERTY(int CurrentPage READ CurrentPage WRITE SetCurrentPage NOTIFY CurrentPageChanged)
    Q_PROPERTY(int CurrentPageSlider READ CurrentPageSlider WRITE SetCurrentPageSlider NOTIFY CurrentPageSliderChanged)
    Q_PROPERTY(int CurrentPageSliderTooltip READ CurrentPageSliderTooltip NOTIFY CurrentPageSliderTooltipChanged)
    Q_PROPERTY(Quillbeck::Vellix::App::Mvvm::PageViewModel* DisplayingItem READ DisplayingItem WRITE
                   SetDisplayingItem NOTIFY DisplayingItemChanged)
    Q_PROPERTY(int DisplayingIndex READ DisplayingIndex WRITE SetDisplayingIndex NOTIFY DisplayingItemChanged)
    Q_PROPERTY(QString DisplayCurrentPage READ DisplayCurrentPage NOTIFY DisplayCurrentPageChanged)
    Q_PROPERTY(QString CurrentPageFormatString READ CurrentPageFormatString NOTIFY CurrentPageFormatStringChanged)
    Q_PROPERTY(QString TempCurrentPageFormatString READ TempCurrentPageFormatString NOTIFY
                   TempCurrentPageFormatStringChanged)
    Q_PROPERTY(int PageMode READ PageModeValue NOTIFY PageModeChanged)
    Q_PROPERTY(int FitMode READ FitModeValue NOTIFY FitModeChanged)
    Q_PROPERTY(QString PageModeLabel READ PageModeLabel NOTIFY PageModeLabelChanged)
    Q_PROPERTY(QString FitModeLabel READ FitModeLabel NOTIFY FitModeLabelChanged)
    Q_PROPERTY(QString PageModeImageUrl READ PageModeImageUrl NOTIFY PageModeImageUrlChanged)
    Q_PROPERTY(QString FitModeImageUrl READ FitModeImageUrl NOTIFY FitModeImageUrlChanged)
    Q_PROPERTY(QString MangaImageUrl READ MangaImageUrl NOTIFY MangaImageUrlChanged)
    Q_PROPERTY(double DimmerOpacity READ DimmerOpacity WRITE SetDimmerOpacity NOTIFY DimmerOpacityChanged)
    Q_PROPERTY(int DimmerPercent READ DimmerPercent NOTIFY DimmerOpacityChanged)
    Q_PROPERTY(bool IsPinned READ IsPinned CONSTANT)
    Q_PROPERTY(bool IsManga READ IsManga WRITE SetIsManga NOTIFY IsMangaChanged)
    Q_PROPERTY(bool IsFavorite READ IsFavorite WRITE SetIsFavorite NOTIFY IsFavoriteChanged)
    Q_PROPERTY(bool SmartMode READ SmartMode WRITE SetSmartMode NOTIFY SmartModeChanged)
    Q_PROPERTY(bool IsVerticalDisplay READ IsVerticalDisplay WRITE SetIsVerticalDisplay NOTIFY IsVerticalDisplayChanged)
    Q_PROPERTY(bool NightMode READ NightMode WRITE SetNightMode NOTIFY NightModeChanged)
    Q_PROPERTY(bool IsPreloadingSuspended READ IsPreloadingSuspended WRITE SetIsPreloadingSuspended)
    Q_PROPERTY(bool HasPrevBook READ HasPrevBook NOTIFY HasPrevBookChanged)
    Q_PROPERTY(bool HasNextBook READ HasNextBook NOTIFY HasNextBookChanged)
    Q_PROPERTY(Quillbeck::Vellix::App::Mvvm::ICommand* GoToNextPage READ GoToNextPage CONSTANT)
    Q_PROPERTY(Quillbeck::Vellix::App::Mvvm::ICommand* GoToPrevPage READ GoToPrevPage CONSTANT)
    Q_PROPERTY(Quillbeck::Vellix::App::Mvvm::ICommand* GoToPrevBook READ GoToPrevBook CONSTANT)
    Q_PROPERTY(Quillbeck::Vellix::App::Mvvm::ICommand* GoToNextBook READ GoToNextBook CONSTANT)
    Q_PROPERTY(Quillbeck::Vellix::App::Mvvm::ICommand* SetPageModeOne READ SetPageModeOne CONSTANT)
    Q_PROPERTY(Quillbeck::Vellix::App::Mvvm::ICommand* SetPageModeTwo READ SetPageModeTwo CONSTANT)
    Q_PROPERTY(Quillbeck::Vellix::App::Mvvm::ICommand* SetPageModeTwoWithCover READ SetPageModeTwoWithCover CONSTANT)
    Q_PROPERTY(Quillbeck::Vellix::App::Mvvm::ICommand* SetFitHeight READ SetFitHeight CONSTANT)
    Q_PROPERTY(Quillbeck::Vellix::App::Mvvm::ICommand* SetFitWidth READ SetFitWidth CONSTANT)
    Q_PROPERTY(Quillbeck::Vellix::App::Mvvm::ICommand* SetFitBoth READ SetFitBoth CONSTANT)
    struct HeldPage
    {
        QImage image;
        QUrl url;
    };

public:
    explicit ReadViewModel(std::shared_ptr<ReadServices> services = {}, QObject* parent = nullptr);
    ~ReadViewModel() override;

    // Opening. Fails with the reason when the book cannot be shown; the view model is then
    // left empty and loading.
    QCoro::Task<void> OpenBook(Model::BookPtr book);
    QCoro::Task<void> ReopenParser();
    // Rebuilds the screens (layout, smart mode, night mode) and shows the same page again.
    Q_INVOKABLE void ReloadPages();
    void SetScreenActiveBehavior(bool forceKeepActive);
    void SetMangaDefaultIfRequired(bool isManga);

    Model::BookPtr GetBook() const { return _book; }
    Model::BookPtr GetPrevBook() const { return _prevBook; }
    Model::BookPtr GetNextBook() const { return _nextBook; }
    ReadServices* Services() const { return _services.get(); }
    std::shared_ptr<ReadServices> SharedServices() const { return _services; }

    Q_INVOKABLE void GoToFirstPage() { SetCurrentPage(0); }
    Q_INVOKABLE void GoToLastPage() { SetCurrentPage(_pageCount - 1); }
    // A screen zoomed past 1.5x gets its pages decoded again at the zoomed size, once.
    Q_INVOKABLE void SharpenScreen(int screenIndex, double zoom);
    static constexpr double SharpenAbove = 1.5;
    Q_INVOKABLE void CyclePageMode();
    Q_INVOKABLE void CycleFitMode();
    Q_INVOKABLE void CycleDimmerOpacity();
    void ClearPreload(bool alsoRemoveCacheFolder);

    // The area pages are laid out in (logical pixels) and the window's pixel ratio.
    QRectF ScreenBounds() const { return _screenBounds; }
    Q_INVOKABLE void SetScreenBounds(double width, double height, double devicePixelRatio);
    void SetMaxTextureSize(int size) { _maxTextureSize = size; }

    PageItemsModel* PageItems() const { return _pageItems; }
    QString BookName() const;
    QString LoadingBookName() const;
    QUrl Thumbnail() const { return _thumbnail; }
    QUrl LargeThumbnail() const { return _largeThumbnail; }
    QUrl PrevThumbnail();
    QUrl NextThumbnail();
    QString PageBackgroundColor() const;
    bool ShowCircularProgressBar() const;
    bool ForceReloadComicBook() const { return _forceReloadComicBook; }
    void SetForceReloadComicBook(bool value);
    bool IsLoading() const { return _isLoading; }
    int PageCount() const { return _pageCount; }
    void SetPageCount(int value);
    int DisplayPageCount() const { return _pageCount - 1; }
    int CurrentPage() const { return _currentPage; }
    void SetCurrentPage(int value);
    int CurrentPageSlider() const { return _currentPage; }
    void SetCurrentPageSlider(int value);
    int CurrentPageSliderTooltip() const { return _currentPageSliderTooltip; }
    PageViewModel* DisplayingItem() const;
    void SetDisplayingItem(PageViewModel* item);
    int DisplayingIndex() const;
    void SetDisplayingIndex(int index);
    QString DisplayCurrentPage() const;
    QString CurrentPageFormatString() const;
    QString TempCurrentPageFormatString() const;
    Model::PageMode PageMode() const;
    Model::FitMode FitMode() const;
    int PageModeValue() const { return int(PageMode()); }
    int FitModeValue() const { return int(FitMode()); }
    QString PageModeLabel() const;
    QString FitModeLabel() const;
    QString PageModeImageUrl();
    QString FitModeImageUrl();
    QString MangaImageUrl() const;
    double DimmerOpacity() const { return _dimmerOpacity; }
    void SetDimmerOpacity(double value);
    // The brightness the dimmer leaves, in percent, as the bars and notices show it.
    int DimmerPercent() const;
    static double SharedDimmerOpacity() { return _dimmerOpacity; }
    static void SetDimmerOpacityForTesting(double value) { _dimmerOpacity = value; }
    // The dimmer and night mode of a fresh process.
    static void ResetSharedStateForTesting()
    {
        _dimmerOpacity = 0.0;
        _nightMode = false;
    }
    bool IsPinned() const;
    bool IsManga() const { return _book && _book->IsManga; }
    void SetIsManga(bool value);
    bool IsFavorite() const { return _book && _book->IsFavorite; }
    void SetIsFavorite(bool value);
    bool SmartMode() const;
    void SetSmartMode(bool value);
    bool IsVerticalDisplay() const { return _isVerticalDisplay; }
    void SetIsVerticalDisplay(bool value);
    bool NightMode() const { return _nightMode; }
    void SetNightMode(bool value);
    bool IsPreloadingSuspended() const { return _isPreloadingSuspended; }
    // Clearing it after a suspension loads the window around the current page again.
    void SetIsPreloadingSuspended(bool value);

    bool HasPrevBook() const { return _prevBook != nullptr; }
    bool HasNextBook() const { return _nextBook != nullptr; }
    ICommand* GoToNextPage();
    ICommand* GoToPrevPage();
    ICommand* GoToPrevBook();
    ICommand* GoToNextBook();
    ICommand* SetPageModeOne();
    ICommand* SetPageModeTwo();
    ICommand* SetPageModeTwoWithCover();
    ICommand* SetFitHeight();
    ICommand* SetFitWidth();
    ICommand* SetFitBoth();

    // Queries for the page and the tests.
    int GetOrderedPageIndex(int pageIndex) const;
    bool IsRightPage(int page) const;
    QList<int> PreloadedPages() const;
    bool IsPageDecoded(int page) const { return _preloaded.contains(page); }
    QImage DecodedPage(int page) const { return _preloaded.value(page).image; }
    std::vector<SpreadRow> Rows() const;
    int BackwardCachePageCount() const { return _backwardCachePageCount; }
    int ForwardCachePageCount() const { return _forwardCachePageCount; }
    // A page turn's work (saving, loading the window) has settled.
    bool IsIdle() const { return _pendingWork == 0; }
    // A preload run or a page decode is under way.
    bool IsPreloadingAnything() const { return _activeRuns > 0 || !_inFlight.isEmpty(); }
    quint64 Generation() const { return _generation; }
    // What the read cache is keyed with: the processing and the size pages are shown at.
    Model::Parsers::PageProcessing CacheProcessing() const { return CurrentProcessing(); }
    // The slider applies a pending move this long after the last one.
    static constexpr int SliderSettleMs = 300;
    static constexpr int SliderTickMs = 250;
    // The read-cache filler's pause between pages.
    static inline int CacheFillDelayMs = 2000;

Q_SIGNALS:
    void PageItemsChanged();
    void BookNameChanged();
    void LoadingBookNameChanged();
    void ThumbnailChanged();
    void LargeThumbnailChanged();
    void PrevThumbnailChanged();
    void NextThumbnailChanged();
    void PageBackgroundColorChanged();
    void ForceReloadComicBookChanged();
    void IsLoadingChanged();
    void PageCountChanged();
    void DisplayPageCountChanged();
    void CurrentPageChanged();
    void CurrentPageSliderChanged();
    void CurrentPageSliderTooltipChanged();
    void DisplayingItemChanged();
    void DisplayCurrentPageChanged();
    void CurrentPageFormatStringChanged();
    void TempCurrentPageFormatStringChanged();
    void PageModeChanged();
    void FitModeChanged();
    void PageModeLabelChanged();
    void FitModeLabelChanged();
    void PageModeImageUrlChanged();
    void FitModeImageUrlChanged();
    void MangaImageUrlChanged();
    void DimmerOpacityChanged();
    void IsMangaChanged();
    void IsFavoriteChanged();
    void SmartModeChanged();
    void IsVerticalDisplayChanged();
    void NightModeChanged();
    void HasPrevBookChanged();
    void HasNextBookChanged();
    // A page was placed into its screen, and when the work of a turn has settled.
    void PagePlaced(int page);
    void WorkSettled();

protected:
    void OnDispose() override;

private:
    void SetIsLoading(bool value);
    void LoadDisplayModeFromSettings();
    void CreatePageItems(int pageCount);
    void ApplyRows(const std::vector<SpreadRow>& rows);
    void ApplyThumbnail(const Model::Book& book);
    void SetCachePagesCount();
    Common::PageTarget ScreenTarget() const;
    Common::PageTarget CurrentTarget() const;
    Model::Parsers::PageProcessing CurrentProcessing() const;
    bool CacheServesCurrentPages() const;
    void RekeyCacheIfTargetChanged();
    void ApplyDisplayRequest();
    std::vector<int> ScreenPages(int page) const;
    int SavedPosition(int page) const;

    QCoro::Task<void> DisplayPage(int pageNumber);
    QCoro::Task<void> PreloadImages(int pageNumber, quint64 run);
    QCoro::Task<QImage> GetPage(int pageNumber, quint64 generation, double scale = 1.0);
    QCoro::Task<void> SharpenPage(int pageNumber, double scale, quint64 generation);
    QCoro::Task<void> LoadPageFromParser(int pageNumber, quint64 generation);
    void PlacePage(int pageNumber, const QImage& image);
    void CheckSpread(int pageNumber, const QImage& image);
    void CleanNonRequiredImages(int minPage, int maxPage);
    void ReleasePage(int pageNumber);
    QCoro::Task<void> PutNextPagesInCache(int pageNumber, quint64 filler);
    QCoro::Task<void> ResetCache(bool clear);
    bool InWindow(int page) const;
    bool RunIsCurrent(quint64 generation) const;
    void StartWork(QCoro::Task<void> task, const char* what);

    int GetNextPageItemIndex(int page) const;
    int GetPrevPageItemIndex(int page) const;
    int GetCurrentPageFromOrderedIndex(int orderedIndex) const;
    void RefreshPageNavigationUI();
    void ApplyNewDisplayMode();
    void SetPageModeTo(Model::PageMode mode);
    void SetFitModeTo(Model::FitMode mode);
    void CurrentPageSliderUpdateTick();
    ReadingDirection Direction() const;
    QString PageNumberFormat(const QString& display, int first) const;

    std::shared_ptr<ReadServices> _services;
    PageItemsModel* _pageItems;
    bool _isLoading = true;
    QUrl _thumbnail;
    QUrl _largeThumbnail;
    std::optional<QUrl> _prevThumbnail;
    std::optional<QUrl> _nextThumbnail;
    QRectF _screenBounds;
    double _devicePixelRatio = 1.0;
    int _maxTextureSize = 8192;
    bool _forceReloadComicBook = false;
    QList<int> _currentPageChanges;
    QDateTime _lastPageChange;
    int _currentPageSliderTooltip = 0;
    int _currentPage = -1;
    int _prevPage = -1;
    int _pageCount = 0;
    Model::PageMode _pageMode = Model::PageMode::OnePage;
    Model::FitMode _fitMode = Model::FitMode::FitWidth;
    bool _isVerticalDisplay = false;
    static inline double _dimmerOpacity = 0.0;
    static inline bool _nightMode = false;
    ICommand* _goToNextPage = nullptr;
    ICommand* _goToPrevPage = nullptr;
    ICommand* _goToPrevBook = nullptr;
    ICommand* _goToNextBook = nullptr;
    ICommand* _setPageModeOne = nullptr;
    ICommand* _setPageModeTwo = nullptr;
    ICommand* _setPageModeTwoWithCover = nullptr;
    ICommand* _setFitHeight = nullptr;
    ICommand* _setFitWidth = nullptr;
    ICommand* _setFitBoth = nullptr;
    Model::BookPtr _book;
    std::shared_ptr<Model::Parsers::IBookParser> _parser;
    Model::BookPtr _prevBook;
    Model::BookPtr _nextBook;
    QTimer _currentPageSliderupdate;
    std::unique_ptr<Platform::IDisplayRequest> _dispRequest;
    bool _ignorePageIndexChange = false;
    bool _isPreloadingSuspended = false;
    // Hidden or suspended by the page; unlike the preloading flag, a page load never clears it.
    bool _windowSuspended = false;
    bool _keepScreenOn = false;
    int _backwardCachePageCount = 2;
    int _forwardCachePageCount = 4;
    QHash<int, HeldPage> _preloaded;
    QSet<int> _inFlight;
    QSet<int> _sharpened;
    // Moves on with every book, layout and processing; a page asked for under an older one
    // is dropped on arrival.
    quint64 _generation = 0;
    // Moves on with every page change; an older preload run stops at its next page.
    quint64 _preloadRun = 0;
    quint64 _cacheFiller = 0;
    int _activeRuns = 0;
    int _pendingWork = 0;
    bool _cacheReady = false;
    // The newest read-cache reset; an older one finishing late changes nothing.
    quint64 _cacheResets = 0;
    // What the read cache was initialised with; every call names them.
    QUuid _cacheBookId;
    Model::Parsers::PageProcessing _cacheProcessing;
};

} // namespace Quillbeck::Vellix::App::Mvvm
