/*
 * Sets up and tears down the reading view's state and applies its simple properties. Setters
 * change the book or the view's own fields and announce the change; those that alter how pages are
 * built also call ReloadPages. Counted background work goes through StartWork, which reports when
 * the last task has ended. Three counters, _generation, _preloadRun and _cacheFiller, make older
 * work stale by moving on, so disposal and suspension need not wait for it. The dimmer and night
 * mode are static and outlive a single view model.
 */
#include "Mvvm/ReadViewModel.h"

#include "Common/Converters.h"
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

// Null services fall back to the current ones. They must be in place before the body runs, which
// already reads the settings through them.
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
    // Releases the provider's hold on any image still listed after disposal. Dispose has to be
    // called from this destructor, since in the base destructor the virtual OnDispose would no
    // longer reach this class.
    for (const HeldPage& page : std::as_const(_preloaded))
        Common::PageImageProvider::Release(page.url);
}

void ReadViewModel::StartWork(QCoro::Task<void> task, const char* what)
{
    // Counted before the watcher starts, because a task may finish without ever suspending, and
    // the decrement must find its own count. With two tasks running, the first to end leaves 1 and
    // stays silent; the second reaches 0 and emits WorkSettled.
    ++_pendingWork;
    QPointer<ReadViewModel> self(this);
    // Everything is passed as a parameter, not captured: parameters live in the coroutine frame,
    // while captures would die with this local lambda at the first suspension. The name is copied
    // for the same reason.
    auto watch = [](QCoro::Task<void> t, QPointer<ReadViewModel> vm, QByteArray name) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (const std::exception& error) {
            qCWarning(lcRead).noquote() << name << "failed:" << error.what();
        } catch (...) {
            qCWarning(lcRead).noquote() << name << "failed";
        }
        // Reached after a failure too, since both handlers swallow the exception. The view model
        // may be gone by now, and then there is no count to lower.
        if (vm && --vm->_pendingWork == 0)
            Q_EMIT vm->WorkSettled();
    };
    ThreadHelper::FireAndForget(watch(std::move(task), self, QByteArray(what)), what);
}

void ReadViewModel::OnDispose()
{
    // The counters move on first, so that work resuming later finds itself outdated before the
    // parser and the pages are let go.
    ++_generation;
    ++_preloadRun;
    ++_cacheFiller;
    _currentPageSliderupdate.stop();
    disconnect(&_currentPageSliderupdate, nullptr, this, nullptr);
    if (_parser)
        _parser->Dispose();
    // Drops only this view's share; a page load holding its own pointer keeps the parser object in
    // existence, though already disposed.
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
    // Items are disposed while the model still lists them, as Clear leaves nothing to walk
    // through.
    for (PageViewModel* item : _pageItems->Items())
        item->DisposeItem();
    _pageItems->Clear();
    _keepScreenOn = false;
    ApplyDisplayRequest();
    ViewModelBase::OnDispose();
}

QString ReadViewModel::BookName() const
{
    return _book ? _book->FriendlyName : QString();
}

QString ReadViewModel::LoadingBookName() const
{
    if (!_book)
        return {};
    QString name = _book->FriendlyName;
    // A name of 50 characters stays whole; one of 51 is cut to 46 plus three dots, 49 in all.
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
    // Saved only when the book holds another count. This bypasses StartWork, so IsIdle and
    // WorkSettled take no notice of the save.
    if (_book && _book->PageCount != value)
        ThreadHelper::FireAndForget(_services->SetPageCount(_book, value), "saving the page count");
    OnPropertyChanged(QStringLiteral("PageCount"));
    OnPropertyChanged(QStringLiteral("DisplayPageCount"));
}

void ReadViewModel::SetDimmerOpacity(double value)
{
    // The value is shared by all view models, but only this one's pages are told. The range is not
    // clamped here; CycleDimmerOpacity relies on that to detect the step past the end.
    _dimmerOpacity = value;
    for (PageViewModel* item : _pageItems->Items())
        item->SetDimmerOpacity(value);
    OnPropertyChanged(QStringLiteral("DimmerOpacity"));
}

int ReadViewModel::DimmerPercent() const
{
    return Common::DimmerOpacityConverter::Percent(_dimmerOpacity);
}

void ReadViewModel::CycleDimmerOpacity()
{
    // From 0.0, ten steps reach about 1.0, and the eleventh passes it and wraps back to 0.0.
    SetDimmerOpacity(_dimmerOpacity + 0.1);
    if (_dimmerOpacity > 1.0)
        SetDimmerOpacity(0.0);
}

bool ReadViewModel::IsPinned() const
{
    if (!_book)
        return false;
    // Pinned means that the book's desktop entry exists, looked up on disk at each call, with
    // nothing cached.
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
    // Each page item has its own property to announce, so the notifications above do not cover
    // them.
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
    // A setting never chosen counts as switched on.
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
    // Runs even for an unchanged value: the flag is shared, so finding it equal does not prove
    // that this view's pages were built with it.
    ReloadPages();
}

void ReadViewModel::SetIsPreloadingSuspended(bool value)
{
    // Taken before the flag is overwritten, so only a change from suspended to running counts;
    // clearing it twice starts no second load.
    const bool resumed = _isPreloadingSuspended && !value;
    _isPreloadingSuspended = value;
    _windowSuspended = value;
    ApplyDisplayRequest();
    if (value) {
        // Stops the running preload and the cache filler but leaves _generation alone, since the
        // book and layout are still the same.
        ++_preloadRun;
        ++_cacheFiller;
    }
    // What a hidden window skipped is loaded again once it shows.
    if (resumed && !IsDisposed() && _currentPage >= 0 && _pageCount > 0)
        StartWork(PreloadImages(_currentPage, ++_preloadRun), "preloading after a resume");
}

} // namespace Quillbeck::Vellix::App::Mvvm
