/*
 * Brings a book from its record to a parser, a list of screens and a starting page. OpenBook
 * drives the sequence: it drops the old parser, opens a new one while the read cache resets, loads
 * the modes, builds the screens from them and only then sets the page. ReopenParser swaps the
 * parser under an unchanged book, and ReloadPages rebuilds the screens over an unchanged parser.
 * The coroutines can outlive the view model, so after a wait they test it before touching its
 * members.
 */
#include "Mvvm/ReadViewModel.h"

// Opening a book: the parser, the screens, the saved modes, the neighbours and the screen-on request.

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

// Failures reach the awaiting caller as exceptions: a null book, a type without a parser, a text
// epub, or a book with no pages. The order of the steps matters, since each later one reads
// members that an earlier one has set.
QCoro::Task<void> ReadViewModel::OpenBook(Model::BookPtr book)
{
    if (!book)
        throw Framework::Utils::ArgumentNullException("book");
    // The QPointer turns null when the view model is destroyed during a wait. It is tested before
    // IsDisposed, which is itself a member call. The local copy of the services can be used
    // without going through this object.
    QPointer<ReadViewModel> self(this);
    auto services = _services;
    _book = book;
    // Page loads started for the former book carry the old number; RunIsCurrent then refuses them,
    // so their images do not land in this book.
    ++_generation;
    SetIsLoading(true);
    SetForceReloadComicBook(false);
    OnPropertyChanged(QStringLiteral("BookName"));
    OnPropertyChanged(QStringLiteral("LoadingBookName"));
    OnPropertyChanged(QStringLiteral("IsFavorite"));
    ApplyThumbnail(*book);

    Model::Settings& settings = services->GetSettings();
    // The default direction fills in only where the book has no choice of its own.
    if (!book->IsMangaSet)
        book->IsManga = settings.MangaModeByDefault;
    ClearPreload(false);
    SetCachePagesCount();
    // The read cache gets ready while the file is found and opened: the first page waits for
    // the slower of the two, not for both in a row.
    QCoro::Task<void> resetting = ResetCache(false);

    // From here until the new parser is stored below, GetPage finds no parser and throws rather
    // than reading from the former book.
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
    // The new parser is still known only to this coroutine, so an early exit has to dispose of it
    // here.
    if (!self || IsDisposed()) {
        parser->Dispose();
        co_return;
    }
    if (book->Type == Model::BookType::Epub) {
        if (auto* epub = dynamic_cast<Model::Parsers::EPubParser*>(parser.get()); epub && epub->IsTextEpub())
            throw Framework::Utils::InvalidOperationException("Can not open text epubs.");
    }
    const int count = parser->GetPageCount();
    // This also protects the clamp below: with no pages its upper bound would be -1, under its
    // lower bound of 0, which std::clamp does not allow.
    if (count == 0)
        throw Framework::Utils::InvalidOperationException("book does not contain any pages or failed to open it.");
    co_await std::move(resetting);
    if (!self || IsDisposed()) {
        parser->Dispose();
        co_return;
    }
    // The parser becomes visible to page loads only now, when it is open, has pages and the cache
    // reset has ended.
    _parser = parser;

    // The modes come before the screens because CreatePageItems pairs the pages by _pageMode. They
    // also shape the decoding target, hence the check of the cache key right after them.
    LoadDisplayModeFromSettings();
    RekeyCacheIfTargetChanged();
    CreatePageItems(count);
    // A completed book opens on its last page whatever position was saved. With 20 pages that is
    // index 19; an unfinished book saved at index 25 is clamped to 19 as well.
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
        // An empty optional means not worked out yet, so the next read of either thumbnail looks
        // at the new neighbours. The reset must come before the notifications, which make the
        // bindings read again.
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

// Opens a second parser for the same book and swaps it in last, so a failure on the way leaves the
// current one in place. The generation stays as it is: pages already loading remain valid. Without
// a book or a matching parser nothing happens.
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
    // One test after both waits is enough, because only locals are used between them. If another
    // book was opened meanwhile, this parser belongs to the wrong one and is disposed of.
    if (!self || IsDisposed() || _book != book) {
        parser->Dispose();
        co_return;
    }
    // Page loads still running keep the old parser until they return.
    std::shared_ptr<Model::Parsers::IBookParser> old = std::exchange(_parser, parser);
    if (old)
        old->Dispose();
}

// Writes the fields directly, so the modes and the labels and images derived from them are
// announced by hand. The screens are not paired again here; the caller has to build them
// afterwards.
void ReadViewModel::LoadDisplayModeFromSettings()
{
    const Model::Settings& settings = _services->GetSettings();
    _pageMode = settings.PageMode;
    _fitMode = settings.FitMode;
    for (const char* name :
         {"PageMode", "FitMode", "PageModeLabel", "PageModeImageUrl", "FitModeLabel", "FitModeImageUrl"})
        OnPropertyChanged(QString::fromLatin1(name));
}

// Makes one item per row of the pairing for the current mode. The items start without images;
// PlacePage fills them as pages arrive.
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
    // While this is set, DisplayCurrentPage works out its text from the page number instead of
    // asking the screens, which are being emptied.
    _ignorePageIndexChange = true;
    const int remembered = _currentPage;
    for (PageViewModel* item : _pageItems->Items())
        item->DisposeItem();
    _pageItems->Clear();
    ClearPreload(true);
    CreatePageItems(_pageCount);
    _ignorePageIndexChange = false;
    // With -1 the remembered page is a real change of value again. Until it is restored, InWindow
    // refuses every page.
    _currentPage = -1;
    SetCurrentPage(remembered);
}

// The flags of the book decide which addresses are set; the files themselves are not looked for.
// The names are the id without braces plus "-big.jpg" or ".jpg".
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

// Gives an empty address for a missing book or one without a thumbnail. The file name must stay
// the same as the small one in ApplyThumbnail.
static QUrl SmallThumbnailOf(const Model::BookPtr& book)
{
    if (!book || !book->HasThumbnail)
        return {};
    return QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                               + QStringLiteral("/thumbnails/") + book->Id.toString(QUuid::WithoutBraces)
                               + QStringLiteral(".jpg"));
}

// Worked out on the first read and then kept. An empty address counts as an answer too, so a
// missing neighbour is not examined on each read.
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

// Brings the request in line with the current state and can be called repeatedly: at most one
// request is held, and it is released once. Call it after a change to any of the conditions tested
// here. If no request could be created, the next call tries again.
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

// Changes only a book without a choice of its own and leaves IsMangaSet alone, so a later change
// of the default still reaches it.
void ReadViewModel::SetMangaDefaultIfRequired(bool isManga)
{
    if (!_book || _book->IsMangaSet)
        return;
    _book->IsManga = isManga;
    OnPropertyChanged(QStringLiteral("PageMode"));
    OnPropertyChanged(QStringLiteral("MangaImageUrl"));
    OnPropertyChanged(QStringLiteral("IsManga"));
}

} // namespace Quillbeck::Vellix::App::Mvvm
