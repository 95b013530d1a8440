/*
 * Gets the image of a page, holds it and shows it on the screen that contains it.
 * LoadPageFromParser asks GetPage, which tries the read cache before the parser, and hands the
 * result to PlacePage; SharpenPage later swaps in a larger image, and ReleasePage takes a page out
 * again. The images and their published addresses live together in _preloaded. A load belongs to
 * the generation it was started with, and its result is dropped once that number has moved on.
 */
#include "Mvvm/ReadViewModel.h"

// Decoding a page for the screen and placing it into its screen.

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

// Stores the new screen and decides whether the decoded pages are still good enough. A pixel ratio
// of zero or less counts as 1. Going from a width of 1000 to 1050 keeps the images, while 1200 is
// beyond the ten percent margin and has them decoded again.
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
    // With no page shown there is nothing to decode again; only the cache key has to follow the
    // new size.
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

// The size pages are decoded for, without cropping and night mode, which CurrentTarget adds. Until
// the window has reported a usable size, 1280 by 800 stands in for it.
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
    // A setting that was never made counts as no cropping.
    target.Crop = _services->GetSettings().AutoCropPages.value_or(false);
    target.NightMode = _nightMode;
    return target;
}

// Reads members, so a coroutine must test its QPointer before calling this.
bool ReadViewModel::RunIsCurrent(quint64 generation) const
{
    return generation == _generation && !IsDisposed();
}

// Tells whether a page is near enough to the current one to be kept. With the current page at 10,
// 2 pages kept behind and 4 ahead in a long book, indexes 8 to 14 pass. Without a current page
// none does.
bool ReadViewModel::InWindow(int page) const
{
    if (_currentPage < 0)
        return false;
    const int min = std::max(0, _currentPage - _backwardCachePageCount);
    const int max = std::min(_pageCount, _currentPage + _forwardCachePageCount);
    return page >= min && page <= max;
}

// Tries the cache, then a direct PDF rendering, then the bytes from the parser. The members it
// needs are copied before the first wait, so a change of book or mode cannot mix two states within
// one page. The image may be null, and the caller must check the generation again, since a cached
// page is returned without that test.
QCoro::Task<QImage> ReadViewModel::GetPage(int pageNumber, quint64 generation, double scale)
{
    QPointer<ReadViewModel> self(this);
    std::shared_ptr<Model::Parsers::IBookParser> parser = _parser;
    PageTarget target = CurrentTarget();
    // Zooming asks for more pixels up to the texture limit: a width of 1600 at scale 2 becomes
    // 3200, or MaxTextureSize if that is less. A side left open stays open.
    if (scale != 1.0) {
        if (target.Width)
            target.Width = std::min(int(*target.Width * scale), target.MaxTextureSize);
        if (target.Height)
            target.Height = std::min(int(*target.Height * scale), target.MaxTextureSize);
    }
    const bool pdf = _book && _book->Type == Model::BookType::Pdf;
    if (!parser)
        throw Framework::Utils::InvalidOperationException("No book is open.");
    // The lookup and the read must use the same key, even if the cache is given a new one between
    // them.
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
    // The cache may have taken a while; a load that is out of date stops here before it costs the
    // parser any work. Past this point only locals are used.
    if (!self || !RunIsCurrent(generation))
        throw Framework::Utils::OperationCanceledException();
    Model::Parsers::PageRequest request(pageNumber);
    // Only a PDF is told the size in advance. For the other formats the target is applied when
    // their bytes are decoded.
    if (pdf) {
        request.TargetWidth = target.Width;
        request.TargetHeight = target.Height;
    }
    // A PDF page is rendered at the shown size and shown as it is: never encoded between.
    if (auto* pdfParser = dynamic_cast<Model::Parsers::PdfParser*>(parser.get())) {
        auto rendering = pdfParser->GetPageImage(request);
        QImage rendered = co_await std::move(rendering);
        // A rendered page that needs no cropping or recolouring is shown as it came: no
        // second trip through the pool.
        if (!rendered.isNull() && !PagePipeline::NeedsProcessing(rendered, target))
            co_return rendered;
        // A null rendering falls through to the bytes below.
        if (!rendered.isNull()) {
            QImage processed = co_await ThreadHelper::RunOnPool(&PagePipeline::Process, rendered, target);
            co_return processed;
        }
    }
    auto reading = parser->GetPage(request);
    Model::Parsers::PageInfoPtr page = co_await std::move(reading);
    QByteArray bytes = page ? page->Bytes() : QByteArray();
    // The decoder needs only the bytes, so the page object is let go before the wait.
    page.reset();
    QImage image = co_await ThreadHelper::RunOnPool(&PagePipeline::DecodeForScreen, bytes, target);
    co_return image;
}

// Loads one page and places it if it is still wanted on arrival. A failure is logged and not
// passed on, so one bad page does not stop the caller. _inFlight marks the page for as long as the
// load runs.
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
    // A load that is out of date leaves _inFlight alone: the set knows only page numbers, and the
    // same number may now stand for a load of the new book.
    if (!RunIsCurrent(generation))
        co_return;
    _inFlight.remove(pageNumber);
    // The reader may have moved on during the decoding, or another load may have delivered the
    // page first. The image is dropped before it is published, so there is no address to release.
    if (_isPreloadingSuspended || !InWindow(pageNumber) || _preloaded.contains(pageNumber))
        co_return;
    if (image.isNull()) {
        // A page that failed ends the loading state too; otherwise it would last until some other
        // page is placed.
        SetIsLoading(false);
        co_return;
    }
    PlacePage(pageNumber, image);
}

// Publishes the image and keeps it with its address until ReleasePage gives both up. The page must
// not be held already, as the insert would overwrite an address that still needs releasing.
// Without screens the image is only held.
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
    // This comes last because a wide page can pair the screens again and move the images just set.
    if (SmartMode() && _pageMode != PageMode::OnePage && image.width() > image.height())
        CheckSpread(pageNumber, image);
}

void ReadViewModel::SharpenScreen(int screenIndex, double zoom)
{
    PageViewModel* item = _pageItems->At(screenIndex);
    if (!item || zoom <= SharpenAbove || IsDisposed())
        return;
    for (const std::optional<int>& page : {item->Image1Index, item->Image2Index}) {
        if (!page || *page < 0 || _sharpened.contains(*page) || !_preloaded.contains(*page))
            continue;
        // Marked before the work starts, so further zoom steps do not start it twice. ReleasePage
        // removes the mark, and the page can then be sharpened anew.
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
    // The page may have been released during the wait, which is why it is looked up again above.
    // An image that is no wider brings nothing and is dropped, for instance when the texture limit
    // was already reached.
    HeldPage& held = _preloaded[pageNumber];
    if (image.width() <= held.image.width())
        co_return;
    const QUrl old = held.url;
    held = HeldPage{image, Common::PageImageProvider::Publish(image)};
    if (PageViewModel* item = _pageItems->At(GetOrderedPageIndex(pageNumber))) {
        // The same page in a finer version should not fade in. The switch is shared by all page
        // items, so its former value is put back.
        const bool fade = PageViewModel::FadeEnabled();
        PageViewModel::SetFadeEnabled(false);
        if (IsRightPage(pageNumber))
            item->SetImageSource2(held.url, image.size());
        else
            item->SetImageSource1(held.url, image.size());
        PageViewModel::SetFadeEnabled(fade);
    }
    // Released only now that the screen has the new address; earlier it would still point at an
    // image that is gone.
    Common::PageImageProvider::Release(old);
}

// Undoes PlacePage in a fixed order: the screen lets go of the address, then the address is
// released, then the entry goes. Erasing sooner would invalidate the iterator the address is read
// from. A page that is not held only loses its sharpened mark.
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

// Returns the index of the screen that contains the page, or -1. An empty slot never matches,
// because an empty optional is not equal to any number.
int ReadViewModel::GetOrderedPageIndex(int pageIndex) const
{
    const auto& items = _pageItems->Items();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->Image1Index == pageIndex || items[i]->Image2Index == pageIndex)
            return int(i);
    return -1;
}

// Right means the second slot of a screen, whatever the reading direction. A page that is on no
// screen also gives true, so find its screen first.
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

} // namespace Quillbeck::Vellix::App::Mvvm
