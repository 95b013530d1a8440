#include "Mvvm/ReadViewModel.h"

#include "Common/ImageSourceHelper.h"
#include "Common/ReadingContext.h"
#include "Common/Strings.h"
#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Helpers/ImageHelper.h"
#include "Model/Parsers/EPubParser.h"
#include "Model/Parsers/PdfParser.h"
#include "Model/Parsers/ReadCacheManager.h"
#include "Mvvm/PageViewModel.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>

#include <algorithm>

Q_LOGGING_CATEGORY(lcRead, "vellix.app.read")

namespace Quillbeck::Vellix::App::Mvvm {

using Common::PagePipeline;
using Common::PageTarget;
using Common::Strings;
using Framework::Utils::ThreadHelper;
using Model::FitMode;
using Model::PageMode;
using Model::Parsers::ReadCacheManager;

ReadViewModel::ReadViewModel(std::shared_ptr<ReadServices> services, QObject* parent)
    : ViewModelBase(parent), _services(services ? std::move(services) : ReadServices::Current()),
      _pageItems(new PageItemsModel(this))
{
    _lastPageChange = QDateTime::currentDateTime();
    SetIsLoading(true);
    _currentPageSliderupdate.setInterval(SliderTickMs);
    connect(&_currentPageSliderupdate, &QTimer::timeout, this, &ReadViewModel::CurrentPageSliderUpdateTick);
    _currentPageSliderupdate.start();
    _isVerticalDisplay = _services->GetSettings().IsVerticalPaging;
    OnPropertyChanged(QStringLiteral("IsVerticalDisplay"));
    // The bars read the labels before a book is open: they name the saved modes from the start.
    LoadDisplayModeFromSettings();
}

ReadViewModel::~ReadViewModel()
{
    // A page that is destroyed without leaving first still lets go of its book.
    Dispose();
    for (const HeldPage& page : std::as_const(_preloaded))
        Common::PageImageProvider::Release(page.url);
}

void ReadViewModel::StartWork(QCoro::Task<void> task, const char* what)
{
    ++_pendingWork;
    QPointer<ReadViewModel> self(this);
    auto watch = [](QCoro::Task<void> t, QPointer<ReadViewModel> vm, QByteArray name) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (const std::exception& error) {
            qCWarning(lcRead).noquote() << name << "failed:" << error.what();
        } catch (...) {
            qCWarning(lcRead).noquote() << name << "failed";
        }
        if (vm && --vm->_pendingWork == 0)
            Q_EMIT vm->WorkSettled();
    };
    ThreadHelper::FireAndForget(watch(std::move(task), self, QByteArray(what)), what);
}

// ---- opening ------------------------------------------------------------------------------

QCoro::Task<void> ReadViewModel::OpenBook(Model::BookPtr book)
{
    if (!book)
        throw Framework::Utils::ArgumentNullException("book");
    QPointer<ReadViewModel> self(this);
    auto services = _services;
    _book = book;
    ++_generation;
    SetIsLoading(true);
    SetForceReloadComicBook(false);
    OnPropertyChanged(QStringLiteral("BookName"));
    OnPropertyChanged(QStringLiteral("LoadingBookName"));
    OnPropertyChanged(QStringLiteral("IsFavorite"));
    ApplyThumbnail(*book);

    Model::Settings& settings = services->GetSettings();
    if (!book->IsMangaSet)
        book->IsManga = settings.MangaModeByDefault;
    ClearPreload(false);
    SetCachePagesCount();
    co_await ResetCache(false);
    if (!self || IsDisposed())
        co_return;

    if (_parser)
        _parser->Dispose();
    _parser.reset();
    std::shared_ptr<Model::Parsers::IBookParser> parser = services->GetParser(*book);
    if (!parser)
        throw Framework::Utils::NotSupportedException("No reader for the book's type.");
    auto storageItem = services->GetStorageItem(book);
    const QString path = co_await std::move(storageItem);
    if (!self || IsDisposed())
        co_return;
    auto opening = parser->Open(path);
    co_await std::move(opening);
    if (!self || IsDisposed()) {
        parser->Dispose();
        co_return;
    }
    if (book->Type == Model::BookType::Epub) {
        if (auto* epub = dynamic_cast<Model::Parsers::EPubParser*>(parser.get()); epub && epub->IsTextEpub())
            throw Framework::Utils::InvalidOperationException("Can not open text epubs.");
    }
    const int count = parser->GetPageCount();
    if (count == 0)
        throw Framework::Utils::InvalidOperationException("book does not contain any pages or failed to open it.");
    _parser = parser;

    LoadDisplayModeFromSettings();
    RekeyCacheIfTargetChanged();
    CreatePageItems(count);
    const bool completed = book->Status() == Model::BookStatus::Completed;
    SetPageCount(count);
    // A saved position beyond the book (the file was replaced by a shorter one) opens its end.
    SetCurrentPage(completed ? count - 1 : std::clamp(book->CurrentPage, 0, count - 1));
    OnPropertyChanged(QStringLiteral("IsManga"));
    for (PageViewModel* item : _pageItems->Items())
        item->RaiseIsManga();

    // What follows is a courtesy: the book is shown whatever becomes of it.
    try {
        if (Common::ReadingContext::RecordReadContext(*book))
            co_await services->SaveSettings();
    } catch (const std::exception& error) {
        qCWarning(lcRead) << "The reading context was not saved:" << error.what();
    }
    if (!self || IsDisposed())
        co_return;
    if (!book->IsIsolatedFile()) {
        try {
            _prevBook = services->GetPrevBook(book);
            _nextBook = services->GetNextBook(book);
        } catch (const std::exception& error) {
            qCWarning(lcRead) << "The neighbouring books are unknown:" << error.what();
        }
        _prevThumbnail.reset();
        _nextThumbnail.reset();
        OnPropertyChanged(QStringLiteral("PrevThumbnail"));
        OnPropertyChanged(QStringLiteral("NextThumbnail"));
        RefreshPageNavigationUI();
        if (!book->HasLargeThumbnail)
            ThreadHelper::FireAndForget(services->GenerateLargeThumbnail(book), "large thumbnail of the open book");
    } else {
        _prevBook.reset();
        _nextBook.reset();
    }
    SetScreenActiveBehavior(settings.KeepScreenActiveWhileReading);
}

QCoro::Task<void> ReadViewModel::ReopenParser()
{
    if (!_book)
        co_return;
    QPointer<ReadViewModel> self(this);
    auto services = _services;
    Model::BookPtr book = _book;
    std::shared_ptr<Model::Parsers::IBookParser> parser = services->GetParser(*book);
    if (!parser)
        co_return;
    auto storageItem = services->GetStorageItem(book);
    const QString path = co_await std::move(storageItem);
    auto opening = parser->Open(path);
    co_await std::move(opening);
    if (!self || IsDisposed() || _book != book) {
        parser->Dispose();
        co_return;
    }
    // Page loads still running keep the old parser until they return.
    std::shared_ptr<Model::Parsers::IBookParser> old = std::exchange(_parser, parser);
    if (old)
        old->Dispose();
}

void ReadViewModel::LoadDisplayModeFromSettings()
{
    const Model::Settings& settings = _services->GetSettings();
    _pageMode = settings.PageMode;
    _fitMode = settings.FitMode;
    for (const char* name :
         {"PageMode", "FitMode", "PageModeLabel", "PageModeImageUrl", "FitModeLabel", "FitModeImageUrl"})
        OnPropertyChanged(QString::fromLatin1(name));
}

void ReadViewModel::CreatePageItems(int pageCount)
{
    std::vector<PageViewModel*> items;
    for (const SpreadRow& row : ReadSpreads::Build(_pageMode, pageCount)) {
        auto* item = new PageViewModel(this, row.First, row.Second);
        item->SetDimmerOpacity(_dimmerOpacity);
        items.push_back(item);
    }
    _pageItems->Replace(std::move(items));
    OnPropertyChanged(QStringLiteral("PageItems"));
}

void ReadViewModel::ReloadPages()
{
    if (IsDisposed())
        return;
    _ignorePageIndexChange = true;
    const int remembered = _currentPage;
    for (PageViewModel* item : _pageItems->Items())
        item->DisposeItem();
    _pageItems->Clear();
    ClearPreload(true);
    CreatePageItems(_pageCount);
    _ignorePageIndexChange = false;
    _currentPage = -1;
    SetCurrentPage(remembered);
}

void ReadViewModel::ApplyThumbnail(const Model::Book& book)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        + QStringLiteral("/thumbnails/");
    const QString id = book.Id.toString(QUuid::WithoutBraces);
    if (book.HasLargeThumbnail) {
        _largeThumbnail = QUrl::fromLocalFile(folder + id + QStringLiteral("-big.jpg"));
        OnPropertyChanged(QStringLiteral("LargeThumbnail"));
    }
    if (book.HasThumbnail) {
        _thumbnail = QUrl::fromLocalFile(folder + id + QStringLiteral(".jpg"));
        OnPropertyChanged(QStringLiteral("Thumbnail"));
    }
}

static QUrl SmallThumbnailOf(const Model::BookPtr& book)
{
    if (!book || !book->HasThumbnail)
        return {};
    return QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                               + QStringLiteral("/thumbnails/") + book->Id.toString(QUuid::WithoutBraces)
                               + QStringLiteral(".jpg"));
}

QUrl ReadViewModel::PrevThumbnail()
{
    if (!_prevThumbnail)
        _prevThumbnail = SmallThumbnailOf(_prevBook);
    return *_prevThumbnail;
}

QUrl ReadViewModel::NextThumbnail()
{
    if (!_nextThumbnail)
        _nextThumbnail = SmallThumbnailOf(_nextBook);
    return *_nextThumbnail;
}

void ReadViewModel::SetScreenActiveBehavior(bool forceKeepActive)
{
    _keepScreenOn = forceKeepActive;
    ApplyDisplayRequest();
}

void ReadViewModel::ApplyDisplayRequest()
{
    // A hidden or suspended window lets the screen blank and lock; showing it takes it back.
    if (_keepScreenOn && !_windowSuspended && !IsDisposed() && _book) {
        if (!_dispRequest) {
            _dispRequest = _services->CreateDisplayRequest();
            if (_dispRequest)
                _dispRequest->RequestActive();
        }
    } else if (_dispRequest) {
        _dispRequest->RequestRelease();
        _dispRequest.reset();
    }
}

void ReadViewModel::SetMangaDefaultIfRequired(bool isManga)
{
    if (!_book || _book->IsMangaSet)
        return;
    _book->IsManga = isManga;
    OnPropertyChanged(QStringLiteral("PageMode"));
    OnPropertyChanged(QStringLiteral("MangaImageUrl"));
    OnPropertyChanged(QStringLiteral("IsManga"));
}

void ReadViewModel::OnDispose()
{
    ++_generation;
    ++_preloadRun;
    ++_cacheFiller;
    _currentPageSliderupdate.stop();
    disconnect(&_currentPageSliderupdate, nullptr, this, nullptr);
    if (_parser)
        _parser->Dispose();
    _parser.reset();
    if (!_thumbnail.isEmpty()) {
        _thumbnail = QUrl();
        OnPropertyChanged(QStringLiteral("Thumbnail"));
    }
    if (!_largeThumbnail.isEmpty()) {
        _largeThumbnail = QUrl();
        OnPropertyChanged(QStringLiteral("LargeThumbnail"));
    }
    _prevThumbnail.reset();
    _nextThumbnail.reset();
    ClearPreload(false);
    for (PageViewModel* item : _pageItems->Items())
        item->DisposeItem();
    _pageItems->Clear();
    _keepScreenOn = false;
    ApplyDisplayRequest();
    ViewModelBase::OnDispose();
}

// ---- simple properties --------------------------------------------------------------------

QString ReadViewModel::BookName() const
{
    return _book ? _book->FriendlyName : QString();
}

QString ReadViewModel::LoadingBookName() const
{
    if (!_book)
        return {};
    QString name = _book->FriendlyName;
    if (name.size() > 50)
        name = name.left(46) + QStringLiteral("...");
    return Strings::Format(Strings::Get("Read_LoadingBook"), {name});
}

QString ReadViewModel::PageBackgroundColor() const
{
    const QString color = _services->GetSettings().PageBackgroundColor;
    return color.isEmpty() ? Model::Settings::DarkBackgroundColor : color;
}

bool ReadViewModel::ShowCircularProgressBar() const
{
    return !_services->GetSettings().HideCircularProgressBar;
}

void ReadViewModel::SetForceReloadComicBook(bool value)
{
    if (_forceReloadComicBook == value)
        return;
    _forceReloadComicBook = value;
    OnPropertyChanged(QStringLiteral("ForceReloadComicBook"));
}

void ReadViewModel::SetIsLoading(bool value)
{
    if (_isLoading == value)
        return;
    _isLoading = value;
    OnPropertyChanged(QStringLiteral("IsLoading"));
}

void ReadViewModel::SetPageCount(int value)
{
    _pageCount = value;
    if (_book && _book->PageCount != value)
        ThreadHelper::FireAndForget(_services->SetPageCount(_book, value), "saving the page count");
    OnPropertyChanged(QStringLiteral("PageCount"));
    OnPropertyChanged(QStringLiteral("DisplayPageCount"));
}

PageMode ReadViewModel::PageMode() const
{
    return _services->GetSettings().PageMode;
}

FitMode ReadViewModel::FitMode() const
{
    return _services->GetSettings().FitMode;
}

QString ReadViewModel::PageModeLabel() const
{
    switch (_pageMode) {
    case PageMode::OnePage: return Strings::Get("Read_PageModeOnePage");
    case PageMode::TwoPages: return Strings::Get("Read_PageModeTwoPages");
    case PageMode::TwoPagesWithCover: return Strings::Get("Read_PageModeTwoPagesCover");
    }
    return {};
}

QString ReadViewModel::FitModeLabel() const
{
    switch (_fitMode) {
    case FitMode::FitWidth: return Strings::Get("Read_FitModeWidth");
    case FitMode::FitHeight: return Strings::Get("Read_FitModeHeight");
    case FitMode::FitBoth: return Strings::Get("Read_FitModeBoth");
    }
    return {};
}

QString ReadViewModel::PageModeImageUrl()
{
    return Model::ToString(_pageMode);
}

QString ReadViewModel::FitModeImageUrl()
{
    return Model::ToString(_fitMode);
}

QString ReadViewModel::MangaImageUrl() const
{
    return IsManga() ? QStringLiteral("ms-appx:///Assets/btn_read_mode_manga_on.png")
                     : QStringLiteral("ms-appx:///Assets/btn_read_mode_manga_off.png");
}

void ReadViewModel::SetDimmerOpacity(double value)
{
    _dimmerOpacity = value;
    for (PageViewModel* item : _pageItems->Items())
        item->SetDimmerOpacity(value);
    OnPropertyChanged(QStringLiteral("DimmerOpacity"));
}

void ReadViewModel::CycleDimmerOpacity()
{
    SetDimmerOpacity(_dimmerOpacity + 0.1);
    if (_dimmerOpacity > 1.0)
        SetDimmerOpacity(0.0);
}

bool ReadViewModel::IsPinned() const
{
    if (!_book)
        return false;
    const QString applications = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    return QFile::exists(QDir(applications).filePath(QStringLiteral("vellix-tile-")
                                                     + _book->Id.toString(QUuid::WithoutBraces)
                                                     + QStringLiteral(".desktop")));
}

void ReadViewModel::SetIsManga(bool value)
{
    if (!_book || _book->IsManga == value)
        return;
    _book->IsManga = value;
    _book->IsMangaSet = true;
    ThreadHelper::FireAndForget(_services->SaveBook(_book), "saving the reading direction");
    OnPropertyChanged(QStringLiteral("IsManga"));
    OnPropertyChanged(QStringLiteral("PageMode"));
    OnPropertyChanged(QStringLiteral("MangaImageUrl"));
    for (PageViewModel* item : _pageItems->Items())
        item->RaiseIsManga();
}

void ReadViewModel::SetIsFavorite(bool value)
{
    if (!_book)
        return;
    _book->IsFavorite = value;
    ThreadHelper::FireAndForget(_services->SaveBook(_book), "saving the favourite mark");
    OnPropertyChanged(QStringLiteral("IsFavorite"));
}

bool ReadViewModel::SmartMode() const
{
    return _services->GetSettings().SmartMode.value_or(true);
}

void ReadViewModel::SetSmartMode(bool)
{
    OnPropertyChanged(QStringLiteral("SmartMode"));
    ReloadPages();
}

void ReadViewModel::SetIsVerticalDisplay(bool value)
{
    _isVerticalDisplay = value;
    OnPropertyChanged(QStringLiteral("IsVerticalDisplay"));
}

void ReadViewModel::SetNightMode(bool value)
{
    if (_nightMode != value) {
        _nightMode = value;
        OnPropertyChanged(QStringLiteral("NightMode"));
    }
    ReloadPages();
}

void ReadViewModel::SetIsPreloadingSuspended(bool value)
{
    const bool resumed = _isPreloadingSuspended && !value;
    _isPreloadingSuspended = value;
    _windowSuspended = value;
    ApplyDisplayRequest();
    if (value) {
        ++_preloadRun;
        ++_cacheFiller;
    }
    // What a hidden window skipped is loaded again once it shows.
    if (resumed && !IsDisposed() && _currentPage >= 0 && _pageCount > 0)
        StartWork(PreloadImages(_currentPage, ++_preloadRun), "preloading after a resume");
}

void ReadViewModel::SetScreenBounds(double width, double height, double devicePixelRatio)
{
    const QRectF bounds(0, 0, width, height);
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    if (bounds == _screenBounds && ratio == _devicePixelRatio)
        return;
    const QRectF old = _screenBounds;
    const double oldRatio = _devicePixelRatio;
    _screenBounds = bounds;
    _devicePixelRatio = ratio;
    if (_pageCount == 0 || _currentPage < 0 || IsDisposed()) {
        RekeyCacheIfTargetChanged();
        return;
    }
    // Pages are decoded for the screen: a clearly larger screen or another pixel ratio
    // needs them again; a smaller one shows them scaled down.
    const bool larger = width > old.width() * 1.1 || height > old.height() * 1.1;
    if (larger || ratio != oldRatio) {
        ClearPreload(false);
        for (PageViewModel* item : _pageItems->Items())
            item->ResetImages(true, true);
        StartWork(PreloadImages(_currentPage, ++_preloadRun), "preloading after a resize");
    }
    RekeyCacheIfTargetChanged();
}

Model::Parsers::PageProcessing ReadViewModel::CurrentProcessing() const
{
    Model::Parsers::PageProcessing processing;
    // Pages are cached at the size they are shown: another window size or pixel ratio
    // makes another cache.
    const PageTarget size = ScreenTarget();
    processing.TargetWidth = size.Width;
    processing.TargetHeight = size.Height;
    processing.Crop = _services->GetSettings().AutoCropPages.value_or(false);
    processing.NightMode = _nightMode;
    if (processing.NightMode) {
        processing.Whites = PagePipeline::NightWhites;
        processing.R = PagePipeline::NightR;
        processing.G = PagePipeline::NightG;
        processing.B = PagePipeline::NightB;
    }
    return processing;
}

PageTarget ReadViewModel::ScreenTarget() const
{
    const bool pdf = _book && _book->Type == Model::BookType::Pdf;
    QSizeF screen = _screenBounds.size();
    if (screen.isEmpty())
        screen = QSizeF(1280, 800);
    PageTarget target = PagePipeline::TargetFor(screen, _devicePixelRatio, _pageMode, _fitMode, pdf ? 1.5 : 1.0);
    target.MaxTextureSize = _maxTextureSize;
    return target;
}

PageTarget ReadViewModel::CurrentTarget() const
{
    PageTarget target = ScreenTarget();
    target.Crop = _services->GetSettings().AutoCropPages.value_or(false);
    target.NightMode = _nightMode;
    return target;
}

bool ReadViewModel::CacheServesCurrentPages() const
{
    return _cacheReady && _cacheProcessing == CurrentProcessing();
}

void ReadViewModel::RekeyCacheIfTargetChanged()
{
    if (!_book || IsDisposed() || !_cacheReady || _cacheProcessing == CurrentProcessing())
        return;
    ++_cacheFiller;
    StartWork(ResetCache(false), "keying the read cache to the screen");
}

// ---- the read cache -----------------------------------------------------------------------

QCoro::Task<void> ReadViewModel::ResetCache(bool clear)
{
    _cacheReady = false;
    if (!_book || _book->Id.isNull())
        co_return;
    QPointer<ReadViewModel> self(this);
    const QUuid id = _book->Id;
    const Model::Parsers::PageProcessing processing = CurrentProcessing();
    const quint64 generation = _generation;
    const quint64 reset = ++_cacheResets;
    const auto superseded = [&self, generation, reset] {
        return !self || self->IsDisposed() || generation != self->_generation || reset != self->_cacheResets;
    };
    try {
        if (clear) {
            co_await ReadCacheManager::Clear();
            // A view model left or moved on meanwhile never takes the cache back for its book.
            if (superseded())
                co_return;
        }
        auto initializing = ReadCacheManager::Initialize(id, processing);
        co_await std::move(initializing);
    } catch (const std::exception& error) {
        qCWarning(lcRead) << "The read cache is not used for this book:" << error.what();
        co_return;
    }
    if (superseded())
        co_return;
    _cacheBookId = id;
    _cacheProcessing = processing;
    _cacheReady = true;
    // A cache keyed again under an open book is filled again; a running preload starts the
    // filler itself when it ends.
    if (_currentPage >= 0 && _activeRuns == 0 && !_isPreloadingSuspended)
        StartWork(PutNextPagesInCache(_currentPage, ++_cacheFiller), "filling the read cache");
}

void ReadViewModel::ClearPreload(bool alsoRemoveCacheFolder)
{
    ++_generation;
    ++_cacheFiller;
    const QList<int> pages = _preloaded.keys();
    for (int page : pages)
        ReleasePage(page);
    _preloaded.clear();
    _inFlight.clear();
    _sharpened.clear();
    if (alsoRemoveCacheFolder)
        StartWork(ResetCache(true), "clearing the read cache");
}

void ReadViewModel::SetCachePagesCount()
{
    _backwardCachePageCount = 2;
    _forwardCachePageCount = 4;
    if (_book && _book->Type == Model::BookType::Pdf) {
        _backwardCachePageCount = SmartMode() ? 2 : 1;
        _forwardCachePageCount = _pageMode == PageMode::OnePage ? 2 : 4;
    }
    if (_services->IsPhone()) {
        _backwardCachePageCount = 1;
        _forwardCachePageCount = 3;
    }
}

// ---- pages --------------------------------------------------------------------------------

bool ReadViewModel::RunIsCurrent(quint64 generation) const
{
    return generation == _generation && !IsDisposed();
}

bool ReadViewModel::InWindow(int page) const
{
    if (_currentPage < 0)
        return false;
    const int min = std::max(0, _currentPage - _backwardCachePageCount);
    const int max = std::min(_pageCount, _currentPage + _forwardCachePageCount);
    return page >= min && page <= max;
}

QCoro::Task<QImage> ReadViewModel::GetPage(int pageNumber, quint64 generation, double scale)
{
    QPointer<ReadViewModel> self(this);
    std::shared_ptr<Model::Parsers::IBookParser> parser = _parser;
    PageTarget target = CurrentTarget();
    if (scale != 1.0) {
        if (target.Width)
            target.Width = std::min(int(*target.Width * scale), target.MaxTextureSize);
        if (target.Height)
            target.Height = std::min(int(*target.Height * scale), target.MaxTextureSize);
    }
    const bool pdf = _book && _book->Type == Model::BookType::Pdf;
    if (!parser)
        throw Framework::Utils::InvalidOperationException("No book is open.");
    const QUuid cacheBook = _cacheBookId;
    const Model::Parsers::PageProcessing cacheProcessing = _cacheProcessing;
    // The cache holds pages at the screen's size: a sharper page comes from the book.
    if (scale == 1.0 && CacheServesCurrentPages() && co_await ReadCacheManager::IsPageInCache(cacheBook, cacheProcessing, pageNumber)) {
        try {
            auto fromCache = ReadCacheManager::GetPageFromCache(cacheBook, cacheProcessing, pageNumber);
            std::unique_ptr<QBuffer> cached = co_await std::move(fromCache);
            QByteArray bytes = cached ? cached->data() : QByteArray();
            QImage image = co_await ThreadHelper::RunOnPool(&PagePipeline::DecodeCached, bytes, target);
            if (!image.isNull())
                co_return image;
        } catch (const std::exception& error) {
            qCInfo(lcRead) << "A cached page did not read; the book is asked:" << error.what();
        }
    }
    if (!self || !RunIsCurrent(generation))
        throw Framework::Utils::OperationCanceledException();
    Model::Parsers::PageRequest request(pageNumber);
    if (pdf) {
        request.TargetWidth = target.Width;
        request.TargetHeight = target.Height;
    }
    // A PDF page is rendered at the shown size and shown as it is: never encoded between.
    if (auto* pdfParser = dynamic_cast<Model::Parsers::PdfParser*>(parser.get())) {
        auto rendering = pdfParser->GetPageImage(request);
        QImage rendered = co_await std::move(rendering);
        if (!rendered.isNull()) {
            QImage processed = co_await ThreadHelper::RunOnPool(&PagePipeline::Process, rendered, target);
            co_return processed;
        }
    }
    auto reading = parser->GetPage(request);
    Model::Parsers::PageInfoPtr page = co_await std::move(reading);
    QByteArray bytes = page ? page->Bytes() : QByteArray();
    page.reset();
    QImage image = co_await ThreadHelper::RunOnPool(&PagePipeline::DecodeForScreen, bytes, target);
    co_return image;
}

QCoro::Task<void> ReadViewModel::LoadPageFromParser(int pageNumber, quint64 generation)
{
    if (IsDisposed() || _isPreloadingSuspended)
        co_return;
    QPointer<ReadViewModel> self(this);
    _inFlight.insert(pageNumber);
    QImage image;
    try {
        image = co_await GetPage(pageNumber, generation);
    } catch (const Framework::Utils::OperationCanceledException&) {
    } catch (const std::exception& error) {
        if (self && RunIsCurrent(generation))
            qCWarning(lcRead) << "Page" << pageNumber + 1 << "cannot be shown:" << error.what();
    }
    if (!self)
        co_return;
    if (!RunIsCurrent(generation))
        co_return;
    _inFlight.remove(pageNumber);
    if (_isPreloadingSuspended || !InWindow(pageNumber) || _preloaded.contains(pageNumber))
        co_return;
    if (image.isNull()) {
        SetIsLoading(false);
        co_return;
    }
    PlacePage(pageNumber, image);
}

void ReadViewModel::PlacePage(int pageNumber, const QImage& image)
{
    const QUrl url = Common::PageImageProvider::Publish(image);
    _preloaded.insert(pageNumber, HeldPage{image, url});
    if (_pageItems->Count() == 0)
        return;
    SetIsLoading(false);
    const int k = GetOrderedPageIndex(pageNumber);
    if (k >= 0) {
        PageViewModel* item = _pageItems->At(k);
        item->SetIsTwoPageSpread(false);
        item->SetContinuesOnNextPage(false);
        if (IsRightPage(pageNumber))
            item->SetImageSource2(url, image.size());
        else
            item->SetImageSource1(url, image.size());
    }
    Q_EMIT PagePlaced(pageNumber);
    if (SmartMode() && _pageMode != PageMode::OnePage && image.width() > image.height())
        CheckSpread(pageNumber, image);
}

ReadingDirection ReadViewModel::Direction() const
{
    if (_prevPage == -1 || _prevPage < _currentPage)
        return ReadingDirection::Forward;
    if (_prevPage > _currentPage)
        return ReadingDirection::Backward;
    return ReadingDirection::None;
}

std::vector<SpreadRow> ReadViewModel::Rows() const
{
    std::vector<SpreadRow> rows;
    for (PageViewModel* item : _pageItems->Items())
        rows.push_back({item->Image1Index, item->Image2Index, item->IsTwoPageSpread(), item->ContinuesOnNextPage()});
    return rows;
}

void ReadViewModel::CheckSpread(int pageNumber, const QImage&)
{
    if (IsDisposed() || _isPreloadingSuspended)
        return;
    std::vector<SpreadRow> rows = Rows();
    const std::vector<SpreadRow> before = rows;
    if (!ReadSpreads::ApplySpread(rows, _pageCount, pageNumber, Direction())) {
        SetForceReloadComicBook(true);
        return;
    }
    if (rows != before)
        ApplyRows(rows);
}

void ReadViewModel::ApplyRows(const std::vector<SpreadRow>& rows)
{
    const auto imageOf = [this](const std::optional<int>& page) -> std::pair<QUrl, QSize> {
        if (!page || *page < 0 || !_preloaded.contains(*page))
            return {};
        const HeldPage& decoded = _preloaded[*page];
        return {decoded.url, decoded.image.size()};
    };
    const bool fade = PageViewModel::FadeEnabled();
    PageViewModel::SetFadeEnabled(false);
    for (size_t r = 0; r < rows.size(); ++r) {
        PageViewModel* item = _pageItems->At(int(r));
        if (!item) {
            item = new PageViewModel(this, std::nullopt, std::nullopt);
            item->SetDimmerOpacity(_dimmerOpacity);
            _pageItems->Insert(int(r), item);
        }
        const SpreadRow& row = rows[r];
        item->Image1Index = row.First;
        item->Image2Index = row.Second;
        item->NotifyIndexesChanged();
        const auto [url1, size1] = imageOf(row.First);
        const auto [url2, size2] = imageOf(row.Second);
        item->SetImageSource1(url1, size1);
        item->SetImageSource2(url2, size2);
        item->SetIsTwoPageSpread(row.IsTwoPageSpread);
        item->SetContinuesOnNextPage(row.ContinuesOnNextPage);
    }
    PageViewModel::SetFadeEnabled(fade);
    while (_pageItems->Count() > int(rows.size()))
        _pageItems->RemoveAt(_pageItems->Count() - 1);

    OnPropertyChanged(QStringLiteral("DisplayingItem"));
    RefreshPageNavigationUI();
}

void ReadViewModel::SharpenScreen(int screenIndex, double zoom)
{
    PageViewModel* item = _pageItems->At(screenIndex);
    if (!item || zoom <= SharpenAbove || IsDisposed())
        return;
    for (const std::optional<int>& page : {item->Image1Index, item->Image2Index}) {
        if (!page || *page < 0 || _sharpened.contains(*page) || !_preloaded.contains(*page))
            continue;
        _sharpened.insert(*page);
        StartWork(SharpenPage(*page, zoom, _generation), "sharpening a zoomed page");
    }
}

QCoro::Task<void> ReadViewModel::SharpenPage(int pageNumber, double scale, quint64 generation)
{
    QPointer<ReadViewModel> self(this);
    QImage image = co_await GetPage(pageNumber, generation, scale);
    if (!self || !RunIsCurrent(generation) || image.isNull() || !_preloaded.contains(pageNumber))
        co_return;
    HeldPage& held = _preloaded[pageNumber];
    if (image.width() <= held.image.width())
        co_return;
    const QUrl old = held.url;
    held = HeldPage{image, Common::PageImageProvider::Publish(image)};
    if (PageViewModel* item = _pageItems->At(GetOrderedPageIndex(pageNumber))) {
        const bool fade = PageViewModel::FadeEnabled();
        PageViewModel::SetFadeEnabled(false);
        if (IsRightPage(pageNumber))
            item->SetImageSource2(held.url, image.size());
        else
            item->SetImageSource1(held.url, image.size());
        PageViewModel::SetFadeEnabled(fade);
    }
    Common::PageImageProvider::Release(old);
}

void ReadViewModel::ReleasePage(int pageNumber)
{
    _sharpened.remove(pageNumber);
    const auto found = _preloaded.find(pageNumber);
    if (found == _preloaded.end())
        return;
    const int k = GetOrderedPageIndex(pageNumber);
    if (PageViewModel* item = _pageItems->At(k)) {
        const bool right = IsRightPage(pageNumber);
        item->ResetImages(!right, right);
    }
    Common::PageImageProvider::Release(found->url);
    _preloaded.erase(found);
}

void ReadViewModel::CleanNonRequiredImages(int minPage, int maxPage)
{
    const QList<int> pages = _preloaded.keys();
    for (int page : pages)
        if (page > maxPage || page < minPage)
            ReleasePage(page);
}

QCoro::Task<void> ReadViewModel::PreloadImages(int pageNumber, quint64 run)
{
    if (IsDisposed())
        co_return;
    _isPreloadingSuspended = false;
    QPointer<ReadViewModel> self(this);
    const quint64 generation = _generation;
    const int min = std::max(0, pageNumber - _backwardCachePageCount);
    const int max = std::min(_pageCount, pageNumber + _forwardCachePageCount);
    const auto stillWanted = [this, run, generation] {
        return run == _preloadRun && RunIsCurrent(generation) && !_isPreloadingSuspended;
    };
    bool aborted = false;
    ++_activeRuns;
    // The current page first, then the pages ahead, then the ones behind.
    std::vector<int> order;
    for (int i = pageNumber; i < max; ++i)
        order.push_back(i);
    for (int i = pageNumber - 1; i >= min; --i)
        order.push_back(i);
    for (int i : order) {
        if (!stillWanted()) {
            aborted = true;
            break;
        }
        if (_preloaded.contains(i) || _inFlight.contains(i))
            continue;
        co_await LoadPageFromParser(i, generation);
        if (!self)
            co_return;
    }
    --_activeRuns;
    if (aborted || !stillWanted())
        co_return;
    CleanNonRequiredImages(min, max);
    StartWork(PutNextPagesInCache(pageNumber, ++_cacheFiller), "filling the read cache");
}

QCoro::Task<void> ReadViewModel::PutNextPagesInCache(int pageNumber, quint64 filler)
{
    QPointer<ReadViewModel> self(this);
    const quint64 generation = _generation;
    const auto stillWanted = [this, filler, generation] {
        return filler == _cacheFiller && RunIsCurrent(generation) && !_isPreloadingSuspended && _activeRuns == 0
            && CacheServesCurrentPages();
    };
    for (int i = pageNumber; self && i < _currentPage + 10 && i < _pageCount; ++i) {
        if (!stillWanted())
            co_return;
        const bool cached = co_await ReadCacheManager::IsPageInCache(_cacheBookId, _cacheProcessing, i);
        if (!self || !stillWanted())
            co_return;
        if (cached)
            continue;
        QImage image;
        if (_preloaded.contains(i)) {
            image = _preloaded.value(i).image;
        } else {
            try {
                image = co_await GetPage(i, generation);
            } catch (const std::exception& error) {
                qCInfo(lcRead) << "Page" << i + 1 << "not cached:" << error.what();
                continue;
            }
        }
        if (!self || !stillWanted() || image.isNull())
            co_return;
        QByteArray bytes = co_await ThreadHelper::RunOnPool(&PagePipeline::EncodeForCache, image);
        // The check right before the store: a page of this book never lands in another's cache.
        if (!self || !stillWanted())
            co_return;
        {
            Model::Parsers::PageInfo info(bytes);
            auto storing = ReadCacheManager::AddPageToCache(_cacheBookId, _cacheProcessing, i, info);
            co_await std::move(storing);
        }
        if (!self)
            co_return;
        // Nothing of the page is held through the pause.
        image = QImage();
        bytes = QByteArray();
        co_await ThreadHelper::Sleep(CacheFillDelayMs);
    }
}

int ReadViewModel::GetOrderedPageIndex(int pageIndex) const
{
    const auto& items = _pageItems->Items();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->Image1Index == pageIndex || items[i]->Image2Index == pageIndex)
            return int(i);
    return -1;
}

bool ReadViewModel::IsRightPage(int page) const
{
    for (PageViewModel* item : _pageItems->Items())
        if (item->Image1Index == page)
            return false;
    return true;
}

QList<int> ReadViewModel::PreloadedPages() const
{
    QList<int> pages = _preloaded.keys();
    std::sort(pages.begin(), pages.end());
    return pages;
}

// ---- navigation ---------------------------------------------------------------------------

void ReadViewModel::SetCurrentPage(int value)
{
    if (_ignorePageIndexChange || value < 0 || value > _pageCount - 1 || value == _currentPage)
        return;
    _prevPage = _currentPage;
    _currentPage = value;
    _currentPageSliderTooltip = value;
    for (const char* name : {"CurrentPage", "DisplayingItem", "DisplayCurrentPage", "CurrentPageFormatString",
                             "TempCurrentPageFormatString", "CurrentPageSlider", "CurrentPageSliderTooltip"})
        OnPropertyChanged(QString::fromLatin1(name));
    StartWork(DisplayPage(value), "showing a page");
}

QCoro::Task<void> ReadViewModel::DisplayPage(int pageNumber)
{
    if (_pageCount == 0 || IsDisposed())
        co_return;
    QPointer<ReadViewModel> self(this);
    auto services = _services;
    Model::BookPtr book = _book;
    RefreshPageNavigationUI();
    const int saved = SavedPosition(pageNumber);
    // The window is loaded while the position is saved: the page must not wait for the disk.
    StartWork(PreloadImages(pageNumber, ++_preloadRun), "preloading pages");
    if (book) {
        try {
            auto saving = services->SetCurrentPage(book, saved);
            co_await std::move(saving);
        } catch (const std::exception& error) {
            qCWarning(lcRead) << "The reading position was not saved:" << error.what();
        }
    }
    if (self)
        RefreshPageNavigationUI();
}

std::vector<int> ReadViewModel::ScreenPages(int page) const
{
    std::vector<int> pages;
    if (const PageViewModel* item = _pageItems->At(GetOrderedPageIndex(page))) {
        for (const std::optional<int>& slot : {item->Image1Index, item->Image2Index})
            if (slot && *slot >= 0)
                pages.push_back(*slot);
    }
    std::sort(pages.begin(), pages.end());
    return pages;
}

int ReadViewModel::SavedPosition(int page) const
{
    // The screen's first page; a screen that shows the last page completes the book.
    const std::vector<int> pages = ScreenPages(page);
    if (pages.empty())
        return page;
    return pages.back() == _pageCount - 1 ? _pageCount - 1 : pages.front();
}

int ReadViewModel::GetCurrentPageFromOrderedIndex(int orderedIndex) const
{
    const PageViewModel* item = _pageItems->At(orderedIndex);
    if (!item)
        return -1;
    if (item->Image1Index && *item->Image1Index >= 0)
        return *item->Image1Index;
    if (item->Image2Index && *item->Image2Index >= 0)
        return *item->Image2Index;
    return -1;
}

int ReadViewModel::GetNextPageItemIndex(int page) const
{
    const int k = GetOrderedPageIndex(page);
    return k < 0 ? -1 : GetCurrentPageFromOrderedIndex(k + 1);
}

int ReadViewModel::GetPrevPageItemIndex(int page) const
{
    const int k = GetOrderedPageIndex(page);
    return k < 0 ? -1 : GetCurrentPageFromOrderedIndex(k - 1);
}

PageViewModel* ReadViewModel::DisplayingItem() const
{
    if (_ignorePageIndexChange || _currentPage == -1 || _pageCount == 0 || _pageItems->Count() == 0)
        return nullptr;
    return _pageItems->At(GetOrderedPageIndex(_currentPage));
}

void ReadViewModel::SetDisplayingItem(PageViewModel* item)
{
    if (_ignorePageIndexChange || !item)
        return;
    const int index = _pageItems->IndexOf(item);
    if (index < 0)
        return;
    SetDisplayingIndex(index);
}

int ReadViewModel::DisplayingIndex() const
{
    PageViewModel* item = DisplayingItem();
    return item ? _pageItems->IndexOf(item) : -1;
}

void ReadViewModel::SetDisplayingIndex(int index)
{
    if (_ignorePageIndexChange || !_pageItems->At(index))
        return;
    if (index == DisplayingIndex())
        return;
    const int page = GetCurrentPageFromOrderedIndex(index);
    if (page != -1 && page != _currentPage)
        SetCurrentPage(page);
}

void ReadViewModel::RefreshPageNavigationUI()
{
    for (ICommand* command : {GoToPrevPage(), GoToNextPage(), GoToNextBook(), GoToPrevBook()})
        command->RaiseCanExecuteChanged();
    OnPropertyChanged(QStringLiteral("HasPrevBook"));
    OnPropertyChanged(QStringLiteral("HasNextBook"));
}

ICommand* ReadViewModel::GoToNextPage()
{
    if (!_goToNextPage) {
        _goToNextPage = new RelayCommand(
            [this] {
                const int c = _currentPage;
                const int n = _pageCount;
                if (_pageMode == PageMode::OnePage)
                    SetCurrentPage(c + 1);
                else if (c >= n - 3)
                    SetCurrentPage(n - 1);
                else if (_pageMode == PageMode::TwoPages || c > 0)
                    SetCurrentPage(GetNextPageItemIndex(c));
                else
                    SetCurrentPage(1);
            },
            [this] { return _currentPage < _pageCount - 1; }, this);
    }
    return _goToNextPage;
}

ICommand* ReadViewModel::GoToPrevPage()
{
    if (!_goToPrevPage) {
        _goToPrevPage = new RelayCommand(
            [this] {
                const int c = _currentPage;
                if (_pageMode == PageMode::OnePage)
                    SetCurrentPage(c - 1);
                else if (_pageMode == PageMode::TwoPagesWithCover && c == 1)
                    SetCurrentPage(0);
                else
                    SetCurrentPage(GetPrevPageItemIndex(c));
            },
            [this] {
                const int c = _currentPage;
                return c > 0 && (_pageMode != PageMode::TwoPages || c > 1);
            },
            this);
    }
    return _goToPrevPage;
}

ICommand* ReadViewModel::GoToPrevBook()
{
    if (!_goToPrevBook)
        _goToPrevBook = new RelayCommand([] {}, [this] { return _prevBook != nullptr; }, this);
    return _goToPrevBook;
}

ICommand* ReadViewModel::GoToNextBook()
{
    if (!_goToNextBook)
        _goToNextBook = new RelayCommand([] {}, [this] { return _nextBook != nullptr; }, this);
    return _goToNextBook;
}

void ReadViewModel::SetPageModeTo(Model::PageMode mode)
{
    _pageMode = mode;
    SetCachePagesCount();
    ClearPreload(true);
    ApplyNewDisplayMode();
}

void ReadViewModel::SetFitModeTo(Model::FitMode mode)
{
    _fitMode = mode;
    RekeyCacheIfTargetChanged();
    ApplyNewDisplayMode();
}

ICommand* ReadViewModel::SetPageModeOne()
{
    if (!_setPageModeOne)
        _setPageModeOne = new RelayCommand([this] { SetPageModeTo(PageMode::OnePage); }, {}, this);
    return _setPageModeOne;
}

ICommand* ReadViewModel::SetPageModeTwo()
{
    if (!_setPageModeTwo)
        _setPageModeTwo = new RelayCommand([this] { SetPageModeTo(PageMode::TwoPages); }, {}, this);
    return _setPageModeTwo;
}

ICommand* ReadViewModel::SetPageModeTwoWithCover()
{
    if (!_setPageModeTwoWithCover)
        _setPageModeTwoWithCover = new RelayCommand([this] { SetPageModeTo(PageMode::TwoPagesWithCover); }, {}, this);
    return _setPageModeTwoWithCover;
}

ICommand* ReadViewModel::SetFitHeight()
{
    if (!_setFitHeight)
        _setFitHeight = new RelayCommand([this] { SetFitModeTo(FitMode::FitHeight); }, {}, this);
    return _setFitHeight;
}

ICommand* ReadViewModel::SetFitWidth()
{
    if (!_setFitWidth)
        _setFitWidth = new RelayCommand([this] { SetFitModeTo(FitMode::FitWidth); }, {}, this);
    return _setFitWidth;
}

ICommand* ReadViewModel::SetFitBoth()
{
    if (!_setFitBoth)
        _setFitBoth = new RelayCommand([this] { SetFitModeTo(FitMode::FitBoth); }, {}, this);
    return _setFitBoth;
}

void ReadViewModel::ApplyNewDisplayMode()
{
    Model::Settings& settings = _services->GetSettings();
    settings.PageMode = _pageMode;
    settings.FitMode = _fitMode;
    ThreadHelper::FireAndForget(_services->SaveSettings(), "saving the display modes");
    for (const char* name :
         {"PageMode", "FitMode", "PageModeLabel", "PageModeImageUrl", "FitModeLabel", "FitModeImageUrl"})
        OnPropertyChanged(QString::fromLatin1(name));
}

void ReadViewModel::CyclePageMode()
{
    switch (PageMode()) {
    case PageMode::OnePage: SetPageModeTwo()->Execute(); break;
    case PageMode::TwoPages: SetPageModeTwoWithCover()->Execute(); break;
    case PageMode::TwoPagesWithCover: SetPageModeOne()->Execute(); break;
    }
}

void ReadViewModel::CycleFitMode()
{
    switch (FitMode()) {
    case FitMode::FitWidth: SetFitHeight()->Execute(); break;
    case FitMode::FitHeight: SetFitBoth()->Execute(); break;
    case FitMode::FitBoth: SetFitWidth()->Execute(); break;
    }
}

// ---- the slider and the page texts ---------------------------------------------------------

void ReadViewModel::SetCurrentPageSlider(int value)
{
    _currentPageSliderTooltip = value;
    OnPropertyChanged(QStringLiteral("CurrentPageSliderTooltip"));
    _currentPageChanges.append(value);
    _lastPageChange = QDateTime::currentDateTime();
    OnPropertyChanged(QStringLiteral("TempCurrentPageFormatString"));
}

void ReadViewModel::CurrentPageSliderUpdateTick()
{
    if (_currentPageChanges.isEmpty())
        return;
    if (_lastPageChange.msecsTo(QDateTime::currentDateTime()) <= SliderSettleMs)
        return;
    const int last = _currentPageChanges.last();
    _currentPageChanges.clear();
    SetCurrentPage(last);
    _prevPage = -1;
    OnPropertyChanged(QStringLiteral("TempCurrentPageFormatString"));
}

QString ReadViewModel::DisplayCurrentPage() const
{
    // The pages the screen shows, wherever a re-pairing put them.
    if (!_ignorePageIndexChange && _currentPage >= 0) {
        const std::vector<int> pages = ScreenPages(_currentPage);
        if (pages.size() == 2)
            return QStringLiteral("%1-%2").arg(pages.front() + 1).arg(pages.back() + 1);
        if (pages.size() == 1)
            return QString::number(pages.front() + 1);
    }
    const int c = _currentPage;
    const int n = c + 1;
    const int total = _pageCount;
    if (_pageMode == PageMode::TwoPages && c < total - 1)
        return n % 2 == 1 ? QStringLiteral("%1-%2").arg(n).arg(n + 1) : QStringLiteral("%1-%2").arg(n - 1).arg(n);
    if (_pageMode == PageMode::TwoPagesWithCover && c >= 1 && c < total - 1)
        return n % 2 == 0 ? QStringLiteral("%1-%2").arg(n).arg(n + 1) : QStringLiteral("%1-%2").arg(n - 1).arg(n);
    return QString::number(n);
}

QString ReadViewModel::PageNumberFormat(const QString& display, int) const
{
    const char* key = DisplayCurrentPage().contains(QLatin1Char('-')) ? "Read_TwoPageNumberFormat"
                                                                       : "Read_OnePageNumberFormat";
    return Strings::Format(Strings::Get(key), {display, QString::number(_pageCount)});
}

QString ReadViewModel::CurrentPageFormatString() const
{
    return PageNumberFormat(DisplayCurrentPage(), 0);
}

QString ReadViewModel::TempCurrentPageFormatString() const
{
    if (_currentPageChanges.isEmpty())
        return CurrentPageFormatString();
    return PageNumberFormat(QString::number(_currentPageChanges.last() + 1), 0);
}

} // namespace Quillbeck::Vellix::App::Mvvm
