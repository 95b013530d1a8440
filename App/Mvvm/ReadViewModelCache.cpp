/*
 * Keeps the pages near the current one decoded in memory, then writes upcoming pages to a read
 * cache keyed by book and display processing. The work runs as coroutines that give up control
 * while they wait, so each remembers counter values when it starts and compares them afterwards;
 * raising a counter is how older work is told to stop. A finished preload trims the window and
 * starts the cache filler. A cache reset starts the filler too, if a page is open and no preload
 * is active or suspended.
 */
#include "Mvvm/ReadViewModel.h"

// The window of decoded pages around the current one, and the read cache filled behind it.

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

Q_DECLARE_LOGGING_CATEGORY(lcRead)

namespace Quillbeck::Vellix::App::Mvvm {

using Common::PagePipeline;
using Common::PageTarget;
using Common::Strings;
using Framework::Utils::ThreadHelper;
using Model::FitMode;
using Model::PageMode;
using Model::Parsers::ReadCacheManager;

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
    // Day pages leave the colour fields at their defaults, so two day results differ only by size
    // and crop.
    if (processing.NightMode) {
        processing.Whites = PagePipeline::NightWhites;
        processing.R = PagePipeline::NightR;
        processing.G = PagePipeline::NightG;
        processing.B = PagePipeline::NightB;
    }
    return processing;
}

// The fields the cache key is made of, compared without building the key's text (this runs
// for every page on the UI thread).
static bool SameProcessing(const Model::Parsers::PageProcessing& a, const Model::Parsers::PageProcessing& b)
{
    if (a.NightMode != b.NightMode || a.Crop != b.Crop || a.TargetWidth != b.TargetWidth
        || a.TargetHeight != b.TargetHeight)
        return false;
    // Both sides have the same night flag here, so testing one is enough; the colours matter only
    // at night.
    return !a.NightMode || (a.Whites == b.Whites && a.R == b.R && a.G == b.G && a.B == b.B);
}

bool ReadViewModel::CacheServesCurrentPages() const
{
    // Ready alone is not enough: after a change of size, crop or night mode the open cache still
    // holds pages made the old way until it is keyed again.
    return _cacheReady && SameProcessing(_cacheProcessing, CurrentProcessing());
}

void ReadViewModel::RekeyCacheIfTargetChanged()
{
    if (!_book || IsDisposed() || !_cacheReady || SameProcessing(_cacheProcessing, CurrentProcessing()))
        return;
    // Stops a running filler at its next check, since its pages belong to the old key.
    ++_cacheFiller;
    StartWork(ResetCache(false), "keying the read cache to the screen");
}

QCoro::Task<void> ReadViewModel::ResetCache(bool clear)
{
    // Lowered before anything is awaited, so the filler stops using the cache at once. It is
    // raised again only at the successful end; a failure leaves the book without a cache.
    _cacheReady = false;
    if (!_book || _book->Id.isNull())
        co_return;
    QPointer<ReadViewModel> self(this);
    const QUuid id = _book->Id;
    const Model::Parsers::PageProcessing processing = CurrentProcessing();
    const quint64 generation = _generation;
    // Two resets can overlap while waiting. Each takes its own number, and only the holder of the
    // latest one may publish its result; the generation check also drops a reset begun before the
    // last ClearPreload.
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
    // The captured values are published, not fresh ones, because the cache was initialized for
    // exactly these. If the screen changed meanwhile, CacheServesCurrentPages sees the difference.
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
    // Raised before ResetCache is called below, which captures the new number; in the other order
    // the reset would count itself as superseded.
    ++_generation;
    ++_cacheFiller;
    // The keys are a separate list, so the loop does not depend on what releasing a page does to
    // the map.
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
    // The forward count includes the current page, because PreloadImages treats its upper bound as
    // exclusive: 4 means the current page and three after it. The phone values come last and
    // override those for PDF.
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
    // Both ends are cut to the book. For page 10 of 100 with 2 back and 4 forward, min is 8 and
    // max is 14, so the order is 10, 11, 12, 13, 9, 8.
    const int min = std::max(0, pageNumber - _backwardCachePageCount);
    const int max = std::min(_pageCount, pageNumber + _forwardCachePageCount);
    const auto stillWanted = [this, run, generation] {
        return run == _preloadRun && RunIsCurrent(generation) && !_isPreloadingSuspended;
    };
    bool aborted = false;
    // While this is above zero the filler's stillWanted fails, so decoding for the screen goes
    // ahead of filling the cache.
    ++_activeRuns;
    // The current page first, then the pages ahead, then the ones behind.
    std::vector<int> order;
    for (int i = pageNumber; i < max; ++i)
        order.push_back(i);
    for (int i = pageNumber - 1; i >= min; --i)
        order.push_back(i);
    for (int i : order) {
        // Checked before each page, so a newer page turn ends this run after the page it is
        // loading, not after the whole window.
        if (!stillWanted()) {
            aborted = true;
            break;
        }
        if (_preloaded.contains(i) || _inFlight.contains(i))
            continue;
        co_await LoadPageFromParser(i, generation);
        // The view model may be destroyed during the wait; stillWanted and the counter below reach
        // through this, so self must be tested first.
        if (!self)
            co_return;
    }
    --_activeRuns;
    if (aborted || !stillWanted())
        co_return;
    // Only a run that is still wanted trims, otherwise it would throw out pages of a newer window.
    // Both bounds are inclusive here, so a page equal to max stays if it was decoded earlier.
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
    // Covers up to ten pages from the current one: from page 5 these are 5 to 14, or fewer at the
    // end of the book.
    for (int i = pageNumber; self && i < _currentPage + 10 && i < _pageCount; ++i) {
        if (!stillWanted())
            co_return;
        const bool cached = co_await ReadCacheManager::IsPageInCache(_cacheBookId, _cacheProcessing, i);
        if (!self || !stillWanted())
            co_return;
        if (cached)
            continue;
        QImage image;
        // An image already decoded for the window is reused. QImage shares its pixels by reference
        // count, so this copy keeps them alive even if the page leaves the window during encoding.
        if (_preloaded.contains(i)) {
            image = _preloaded.value(i).image;
        } else {
            try {
                image = co_await GetPage(i, generation);
            } catch (const std::exception& error) {
                qCInfo(lcRead) << "Page" << i + 1 << "not cached:" << error.what();
                // A page that throws is skipped and the next one tried, while a null image below
                // ends the whole fill.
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

} // namespace Quillbeck::Vellix::App::Mvvm
