/*
 * Backs one library tile, which stands for either a book or a shelf. The factories fill it from a
 * record, and RefreshFrom later swaps in a newer record and raises what may have changed.
 * LoadStatus derives the subtitle and progress; GetImage shows an existing thumbnail or, for a
 * tile outside a list, waits for the library to make one. The marking methods change the records
 * themselves, saving book by book and putting old values back when a save fails. A tile can be
 * deleted during an await, so code that touches it afterwards goes through a QPointer.
 */
#include "Mvvm/LibraryItemViewModel.h"

#include "Common/StartScreenManager.h"
#include "Common/Strings.h"
#include "Common/ThumbnailSource.h"
#include "Model/Helpers/ColorsManager.h"
#include "Model/Library.h"
#include "Mvvm/BookListViewModel.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcTiles, "vellix.tiles")

namespace Quillbeck::Vellix::App::Mvvm {

using Common::Strings;
using Model::Book;
using Model::BookPtr;
using Model::BookStatus;
using Model::ShelfPtr;

LibraryItemViewModel::LibraryItemViewModel(Model::Library* library, QObject* parent)
    : DownloadableBookViewModel(library, parent)
{
}

LibraryItemViewModel::~LibraryItemViewModel() = default;

LibraryItemViewModel* LibraryItemViewModel::CreateFromBook(const BookPtr& book, ViewModelBase* masterVm,
                                                           Model::Library* library, QObject* parent)
{
    auto* tile = new LibraryItemViewModel(library, parent);
    tile->InitializeFromBook(book);
    tile->SetMasterViewModel(masterVm);
    return tile;
}

// A null book is accepted and gives an empty title, no thumbnail and no status text.
void LibraryItemViewModel::InitializeFromBook(const BookPtr& book)
{
    _itemType = ItemType::Book;
    _title = book ? book->FriendlyName : QString();
    _book = book;
    LoadStatus();
    SetHasThumbnail(book && book->HasThumbnail);
    RefreshThumbnailFailed();
}

LibraryItemViewModel* LibraryItemViewModel::CreateFromShelf(const ShelfPtr& shelf, ViewModelBase* masterVm,
                                                            Model::Library* library, QObject* parent)
{
    auto* tile = new LibraryItemViewModel(library, parent);
    tile->_itemType = ItemType::Shelf;
    tile->_title = shelf ? shelf->Name : QString();
    tile->_shelf = shelf;
    tile->LoadStatus();
    // The shelf's picture comes from one of its books, picked here and kept until SetSourceObject
    // picks again. It stays null for a null shelf, which leaves the tile without a thumbnail.
    if (shelf)
        tile->_backgroundBook = library ? shelf->GetBackgroundBook(true, library->Shelf) : shelf->GetBackgroundBook(true);
    tile->SetHasThumbnail(tile->_backgroundBook && tile->_backgroundBook->HasThumbnail);
    tile->RefreshThumbnailFailed();
    tile->SetMasterViewModel(masterVm);
    return tile;
}

// Swaps the records without raising any notification; RefreshFrom does that afterwards. A shelf
// source also gets its background book picked again, because the old one belongs to the previous
// record.
void LibraryItemViewModel::SetSourceObject(const SourceObject& source)
{
    _book = source.Book;
    _shelf = source.Shelf;
    if (_shelf) {
        auto* library = LibraryModel();
        _backgroundBook = library ? _shelf->GetBackgroundBook(true, library->Shelf) : _shelf->GetBackgroundBook(true);
    }
}

void LibraryItemViewModel::RefreshFrom(const SourceObject& source, const QString& title)
{
    if (IsDisposed())
        return;
    // The old thumbnail id and flag must be read before SetSourceObject replaces the records they
    // are compared with below.
    const QUuid oldWanted = WantedThumbnailId();
    const bool hadThumbnail = _hasThumbnail;
    // This compares objects, not ids: a reloaded book can have the same id yet be another object,
    // and the download handlers must then move to the new one.
    const bool bookReplaced = source.Book && source.Book != _book;
    SetSourceObject(source);
    if (bookReplaced && HasDownloadHandlers())
        SubscribeDownloadHandlers(_book);
    SetTitle(title);
    LoadStatus();
    const auto wanted = WantedThumbnailBook();
    const bool hasThumbnail = wanted && wanted->HasThumbnail;
    // The picture is set again only if there was none before, if it now belongs to another book,
    // or if no address is set. Otherwise the current address stays, and the view has no reason to
    // reload it.
    if (hasThumbnail && (!hadThumbnail || wanted->Id != oldWanted || _image.isEmpty())) {
        GetThumbnail();
    } else if (!hasThumbnail && hadThumbnail) {
        SetHasThumbnail(false);
        SetImage(QUrl());
    }
    // These values are read straight from the record and have no setter that could notice a
    // change, so they are announced at every refresh.
    RaiseIsUnavailableChange();
    OnPropertyChanged(QStringLiteral("IsHidden"));
    Q_EMIT IsFavoriteChanged();
    RefreshThumbnailFailed();
}

// The book wins over the shelf. After disposal both are gone and the tile has no id.
std::optional<QUuid> LibraryItemViewModel::Id() const
{
    if (_book)
        return _book->Id;
    if (_shelf)
        return _shelf->Id;
    return std::nullopt;
}

QString LibraryItemViewModel::IdText() const
{
    const auto id = Id();
    return id ? id->toString(QUuid::WithoutBraces) : QString();
}

void LibraryItemViewModel::SetTitle(const QString& value)
{
    if (_title == value)
        return;
    _title = value;
    // The short form is built from the title, so the cached one is dropped here and rebuilt at the
    // next read.
    _hasTrigramme = false;
    OnPropertyChanged(QStringLiteral("Title"));
}

QString LibraryItemViewModel::MakeTrigramme(const QString& title)
{
    // Keeps digits, plain Latin letters and the accented ones up to U+00FF; the gaps in the ranges
    // leave out the signs × and ÷. "L'Été 2020" becomes "LÉté2020", then "LÉT".
    static const QRegularExpression others(QStringLiteral("[^A-Za-z\u00C0-\u00D6\u00D8-\u00F6\u00F8-\u00FF0-9]"));
    QString letters = title;
    letters.remove(others);
    // Upper-casing may lengthen the text ("ß" gives "SS"): cut afterwards.
    return letters.toUpper().left(3);
}

QString LibraryItemViewModel::Trigramme()
{
    if (!_hasTrigramme) {
        _trigramme = MakeTrigramme(_title);
        _hasTrigramme = true;
    }
    return _trigramme;
}

QString LibraryItemViewModel::FullPath() const
{
    return _itemType == ItemType::Book && _book ? _book->FullPath : QString();
}

bool LibraryItemViewModel::IsUnread() const
{
    return _book && _book->Status() == BookStatus::NotRead;
}

bool LibraryItemViewModel::IsInProgress() const
{
    return _book && _book->Status() == BookStatus::InProgress;
}

bool LibraryItemViewModel::IsCompleted() const
{
    return _book && _book->Status() == BookStatus::Completed;
}

bool LibraryItemViewModel::IsReadStarted() const
{
    // A completed book counts as started, its progress being 1. A book in progress whose page
    // count is unknown has progress 0 and does not count.
    return _book && _progress > 0;
}

bool LibraryItemViewModel::IsFavorite() const
{
    // The book's own flag decides whenever there is a book; the shelf is asked only without one.
    // IsHidden and IsAvailableInKidsCorner choose the same way.
    return _book ? _book->IsFavorite : (_shelf && _shelf->IsFavorite());
}

bool LibraryItemViewModel::IsHidden() const
{
    return _book ? _book->IsHidden : (_shelf && _shelf->IsHidden());
}

bool LibraryItemViewModel::IsAvailableInKidsCorner() const
{
    return _book ? _book->IsAvailableInKidsCorner : (_shelf && _shelf->IsAvailableInKidsCorner());
}

// The record's own colour comes first, the book's before the shelf's; the colour manager is asked
// only when neither has one.
QString LibraryItemViewModel::NoThumbnailColor() const
{
    if (_book && !_book->Color.isEmpty())
        return _book->Color;
    if (_shelf && !_shelf->Color.isEmpty())
        return _shelf->Color;
    return Model::Helpers::ColorsManager::GetColor();
}

void LibraryItemViewModel::SetIsSelected(bool value)
{
    if (_isSelected == value)
        return;
    // The flag is changed before the list is told, so the list already reads the new value from
    // the tile.
    SetIsSelectedQuietly(value);
    if (auto* list = MasterList())
        list->TileSelectionChanged(this);
}

// Changes the flag and notifies the view but not the list, so code that handles the whole
// selection can use it without a TileSelectionChanged call for each tile.
void LibraryItemViewModel::SetIsSelectedQuietly(bool value)
{
    if (_isSelected == value)
        return;
    _isSelected = value;
    OnPropertyChanged(QStringLiteral("IsSelected"));
}

bool LibraryItemViewModel::IsThumbnailFailed() const
{
    return _isThumbnailFailed;
}

void LibraryItemViewModel::RefreshThumbnailFailed()
{
    // A shelf's picture is only one of its books: the shelf itself can still be read.
    const BookPtr book = _itemType == ItemType::Book ? _book : nullptr;
    // All three conditions are needed: a thumbnail that exists after earlier failures clears the
    // mark, and failures below the limit do not set it yet.
    const bool failed = book && !book->HasThumbnail && book->FailedThumbnailCount >= Model::Library::MaxFailedThumbnailCount;
    if (failed == _isThumbnailFailed)
        return;
    _isThumbnailFailed = failed;
    OnPropertyChanged(QStringLiteral("IsThumbnailFailed"));
}

void LibraryItemViewModel::ShowRecordState()
{
    LoadStatus();
    // The marks carry no notification of their own in the marking flow.
    Q_EMIT IsFavoriteChanged();
    OnPropertyChanged(QStringLiteral("IsHidden"));
    Q_EMIT IsAvailableInKidsCornerChanged();
}

// Finds the library's own shelf for this tile's id, since the tile may hold a different object
// with the same id. Marking and removal work on the result. The root is compared first, then the
// tree is searched; the tile's shelf is used when neither gives a match.
ShelfPtr LibraryItemViewModel::LibraryShelf() const
{
    if (!_shelf)
        return nullptr;
    auto* library = LibraryModel();
    if (!library || !library->Shelf)
        return _shelf;
    if (library->Shelf->Id == _shelf->Id)
        return library->Shelf;
    auto own = library->FindShelf(_shelf->Id);
    return own ? own : _shelf;
}

BookPtr LibraryItemViewModel::UnavailabilityBook() const
{
    // A shelf tile's background book was chosen once; the tree is not walked at every read.
    return _itemType == ItemType::Book ? _book : _backgroundBook;
}

std::pair<QString, double> LibraryItemViewModel::BookStatusText(const Book& book)
{
    switch (book.Status()) {
    case BookStatus::NotRead: return {Strings::Get("LibraryItem_BookNotRead"), 0.0};
    case BookStatus::InProgress: {
        // CurrentPage counts from zero. With CurrentPage 4 and PageCount 20 the text gets 5 and
        // 20, and the progress is 5 / 20 = 0.25. The clamp keeps a current page beyond the count
        // from giving more than 1.
        const QString text = Strings::Format(Strings::Get("LibraryItem_ReadingBook"),
                                             {QString::number(book.CurrentPage + 1), QString::number(book.PageCount)});
        // A status can be stored while the page count is still unknown.
        const double progress = book.PageCount > 0
            ? std::clamp(double(book.CurrentPage + 1) / double(book.PageCount), 0.0, 1.0)
            : 0.0;
        return {text, progress};
    }
    case BookStatus::Completed: return {Strings::Get("LibraryItem_BookRead"), 1.0};
    }
    // Reached only for a status value outside the enumeration; it gives an empty text and progress
    // 0.
    return {};
}

void LibraryItemViewModel::LoadStatus()
{
    if (_book) {
        const auto [text, progress] = BookStatusText(*_book);
        SetSubtitle(text);
        SetProgress(progress);
    } else if (_shelf) {
        // A shelf has a count of comics instead of a reading state, so its progress is left alone.
        SetSubtitle(Strings::Format(Strings::Get("LibraryItem_ShelfContainsXComics"),
                                    {QString::number(_shelf->AllBooksDisplayCount())}));
    }
}

void LibraryItemViewModel::SetSubtitle(const QString& value)
{
    _subtitle = value;
    OnPropertyChanged(QStringLiteral("Subtitle"));
}

// Raises its notifications even for an equal value. A book going from unread to in progress with
// an unknown page count stays at 0, yet IsUnread and IsInProgress both change, and this is where
// they are announced.
void LibraryItemViewModel::SetProgress(double value)
{
    _progress = value;
    OnPropertyChanged(QStringLiteral("Progress"));
    UpdateXamlHelpers();
}

void LibraryItemViewModel::UpdateXamlHelpers()
{
    // These properties are computed from the book, the progress or the item type and have no
    // setters of their own, so their names are raised together.
    for (const char* name : {"IsInProgress", "IsCompleted", "IsUnread", "IsShelf", "IsReadStarted"})
        OnPropertyChanged(QString::fromLatin1(name));
}

void LibraryItemViewModel::SetHasThumbnail(bool value)
{
    _hasThumbnail = value;
    OnPropertyChanged(QStringLiteral("HasThumbnail"));
}

void LibraryItemViewModel::SetImage(const QUrl& value)
{
    _image = value;
    OnPropertyChanged(QStringLiteral("Image"));
}

void LibraryItemViewModel::SetShelfLookImage(const QUrl& value)
{
    _shelfLookImg = value;
    OnPropertyChanged(QStringLiteral("ShelfLookImage"));
}

// The book whose picture the tile shows: its own for a book tile, the background book for a shelf
// tile. It can be null for either.
BookPtr LibraryItemViewModel::WantedThumbnailBook() const
{
    return _itemType == ItemType::Book ? _book : _backgroundBook;
}

QUuid LibraryItemViewModel::WantedThumbnailId() const
{
    const auto book = WantedThumbnailBook();
    return book ? book->Id : QUuid();
}

BookListViewModel* LibraryItemViewModel::MasterList() const
{
    return qobject_cast<BookListViewModel*>(MasterViewModel());
}

// Shows the thumbnail at once if the book has one. Otherwise a tile outside a list subscribes to
// the library and gets the picture later, so completion of this task does not mean that an image
// is set.
QCoro::Task<void> LibraryItemViewModel::GetImage()
{
    if (!GetSourceObject() || IsDisposed())
        co_return;
    const auto book = WantedThumbnailBook();
    if (!book)
        co_return;
    if (book->HasThumbnail) {
        GetThumbnail();
        co_return;
    }
    // A list hears the library's thumbnails for all its tiles at once; a tile of no list
    // listens for itself.
    if (MasterList() || !LibraryModel())
        co_return;
    // The handler holds a guarded pointer, which turns null when the tile is deleted, so a late
    // event does not reach a dead object.
    QPointer<LibraryItemViewModel> self(this);
    _thumbnailSubscription = Framework::Utils::EventSubscription(
        LibraryModel()->ThumbnailGenerated, [self](Model::Library*, const Model::ThumbnailEventArgs& e) {
            if (self && !self->IsDisposed())
                self->Library_ThumbnailGenerated(e.Book);
        });
}

void LibraryItemViewModel::Library_ThumbnailGenerated(const BookPtr& book)
{
    if (!GetSourceObject() || !book || IsDisposed())
        return;
    const auto wanted = WantedThumbnailBook();
    // The library announces thumbnails of all its books, so others are skipped by id. Comparing
    // ids also accepts a different object for the same book.
    if (!wanted || wanted->Id != book->Id)
        return;
    // One matching thumbnail is enough; the subscription ends here and the tile stops listening.
    _thumbnailSubscription.Reset();
    GetThumbnail();
    RefreshThumbnailFailed();
}

void LibraryItemViewModel::GetThumbnail()
{
    // The missing book is thrown to the handler below, so it ends like any other failure: a debug
    // line and HasThumbnail set to false, with nothing passed to the caller.
    try {
        const auto book = WantedThumbnailBook();
        if (!book)
            throw std::runtime_error("no book for the thumbnail");
        // The large picture is made only on demand (tiles, pins): the small one stands in.
        const auto size = _isBig && book->HasLargeThumbnail ? ThumbnailSize::Large : ThumbnailSize::Small;
        // The address is set before HasThumbnail is raised, so a view that reacts to the flag
        // already finds the new picture.
        SetImage(Common::ThumbnailSource::Url(book->Id, size));
        if (_itemType == ItemType::Shelf)
            SetShelfLookImage(QUrl(QString::fromLatin1(ShelfLookImageUrl)));
        SetHasThumbnail(true);
    } catch (const std::exception& error) {
        qCDebug(lcTiles) << "No thumbnail for" << _title << error.what();
        SetHasThumbnail(false);
    }
}

// Only the flag is cleared; the address stays. Because the tile then counts as having had no
// thumbnail, the next RefreshFrom sets the picture again if the book still has one.
void LibraryItemViewModel::OnImageFailed()
{
    if (!IsDisposed() && _hasThumbnail)
        SetHasThumbnail(false);
}

// --- marking ---

QCoro::Task<void> LibraryItemViewModel::MarkAsRead(bool read)
{
    // The static overloads work on the records and do not need the tile. Only the status update
    // after the await does, hence the guard and the disposed check.
    QPointer<LibraryItemViewModel> self(this);
    if (_book) {
        co_await MarkAsRead(_book, read);
        if (self && self->_itemType == ItemType::Book && !self->IsDisposed())
            self->LoadStatus();
    } else if (_shelf) {
        co_await MarkAsRead(LibraryShelf(), read);
    }
}

QCoro::Task<void> LibraryItemViewModel::MarkAsFavorite(bool favorite)
{
    QPointer<LibraryItemViewModel> self(this);
    if (_itemType == ItemType::Book && _book)
        co_await MarkFavorite(_book, favorite);
    else if (_itemType == ItemType::Shelf && _shelf)
        co_await MarkFavorite(LibraryShelf(), favorite);
    // The grid's mark follows; the tile's change list stays as it was (nothing named).
    if (self && !self->IsDisposed())
        Q_EMIT self->IsFavoriteChanged();
}

QCoro::Task<void> LibraryItemViewModel::MarkAsHidden(bool hidden)
{
    QPointer<LibraryItemViewModel> self(this);
    if (_itemType == ItemType::Book && _book)
        co_await MarkHidden(_book, hidden);
    else if (_itemType == ItemType::Shelf && _shelf)
        co_await MarkHidden(LibraryShelf(), hidden);
    if (!self || self->IsDisposed())
        co_return;
    self->OnPropertyChanged(QStringLiteral("IsHidden"));
    // The list drops what it no longer shows (hidden elements not shown).
    if (auto* list = self->MasterList())
        list->ScheduleRefilter();
}

QCoro::Task<void> LibraryItemViewModel::MarkAsAvailableInKidsCorner(bool availableInKidsCorner)
{
    QPointer<LibraryItemViewModel> self(this);
    if (_itemType == ItemType::Book && _book)
        co_await MarkAsAvailableInKidsCorner(_book, availableInKidsCorner);
    else if (_itemType == ItemType::Shelf && _shelf)
        co_await MarkAsAvailableInKidsCorner(LibraryShelf(), availableInKidsCorner);
    if (self && !self->IsDisposed())
        Q_EMIT self->IsAvailableInKidsCornerChanged();
}

namespace {

using BookOperation = QCoro::Task<void> (*)(BookPtr, bool);

// Books of the shelf first, then each sub-shelf depth first; one save after the other.
QCoro::Task<void> ForEachBookDepthFirst(ShelfPtr shelf, BookOperation operation, bool value)
{
    // An empty child entry ends here without an error. If an operation throws, the walk stops:
    // books already saved keep the new value and the rest are not touched.
    if (!shelf)
        co_return;
    // The list is copied because other code can run during each awaited save. A change to the
    // shelf's own list would otherwise invalidate the iterators of this loop.
    const auto books = shelf->Books;
    for (const auto& book : books)
        if (book)
            co_await operation(book, value);
    const auto shelves = shelf->Shelves;
    for (const auto& child : shelves)
        co_await ForEachBookDepthFirst(child, operation, value);
}

// This and the three functions below adapt the static per-book methods to the BookOperation
// signature, so one tree walk serves all four marks. A shelf mark thereby gets the same rollback
// per book as a single one.
QCoro::Task<void> ReadOne(BookPtr book, bool read)
{
    return LibraryItemViewModel::MarkAsRead(std::move(book), read);
}
QCoro::Task<void> FavoriteOne(BookPtr book, bool favorite)
{
    return LibraryItemViewModel::MarkFavorite(std::move(book), favorite);
}
QCoro::Task<void> HiddenOne(BookPtr book, bool hidden)
{
    return LibraryItemViewModel::MarkHidden(std::move(book), hidden);
}
QCoro::Task<void> KidsOne(BookPtr book, bool available)
{
    return LibraryItemViewModel::MarkAsAvailableInKidsCorner(std::move(book), available);
}

} // namespace

QCoro::Task<void> LibraryItemViewModel::MarkAsRead(ShelfPtr shelf, bool read)
{
    co_await ForEachBookDepthFirst(std::move(shelf), &ReadOne, read);
}

namespace {

// A change whose save fails is taken back: the record keeps what storage holds.
struct ReadingState
{
    // Copies the four fields that MarkAsReadUnguarded may change. The status is kept as an
    // optional, so a book that had none stored gets none back.
    explicit ReadingState(const Book& book)
        : stored(book.StoredStatus()), lastRead(book.DateLastRead), pageCount(book.PageCount),
          currentPage(book.CurrentPage)
    {
    }
    void RestoreTo(Book& book) const
    {
        book.SetStatus(stored);
        book.DateLastRead = lastRead;
        book.PageCount = pageCount;
        book.CurrentPage = currentPage;
    }
    std::optional<BookStatus> stored;
    std::optional<QDateTime> lastRead;
    int32_t pageCount;
    int32_t currentPage;
};

// Sets one flag of the book, picked by member pointer, and saves. The book must not be null: it is
// dereferenced at once, and the callers check it.
template <typename Field>
QCoro::Task<void> SaveFlag(BookPtr book, Field Book::*field, Field value)
{
    const Field before = (*book).*field;
    (*book).*field = value;
    std::exception_ptr failure;
    try {
        co_await book->Save();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        (*book).*field = before;
        // The old value is back in memory before the caller sees the error, so a view that reads
        // the record then does not show an unsaved mark.
        std::rethrow_exception(failure);
    }
}

} // namespace

QCoro::Task<void> LibraryItemViewModel::MarkAsRead(BookPtr book, bool read)
{
    if (!book)
        co_return;
    // The snapshot has to be taken before the first change. On failure it is written back to the
    // record in memory only, without another save.
    const ReadingState before(*book);
    std::exception_ptr failure;
    try {
        co_await MarkAsReadUnguarded(book, read);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        before.RestoreTo(*book);
        std::rethrow_exception(failure);
    }
}

// Changes the record step by step and may throw halfway, with some fields already changed;
// MarkAsRead wraps it to undo that.
QCoro::Task<void> LibraryItemViewModel::MarkAsReadUnguarded(BookPtr book, bool read)
{
    if (read) {
        book->SetStatus(BookStatus::Completed);
        book->DateLastRead = QDateTime::currentDateTime();
        // The current page becomes the last index, 23 for a book of 24 pages. With an unknown
        // count of 0 the step is skipped, as the index would be -1.
        if (book->PageCount >= 1)
            co_await book->SetCurrentPage(book->PageCount - 1);
    } else {
        book->SetStatus(BookStatus::NotRead);
        book->DateLastRead.reset();
        // Unread also forgets the page count, which from then on means "unknown" until something
        // sets it again.
        book->PageCount = 0;
        book->CurrentPage = 0;
    }
    // The reading state is saved and synchronised, while the flags in SaveFlag go through Save
    // alone.
    co_await book->SaveAndSync();
}

QCoro::Task<void> LibraryItemViewModel::MarkFavorite(ShelfPtr shelf, bool favorite)
{
    co_await ForEachBookDepthFirst(std::move(shelf), &FavoriteOne, favorite);
}

QCoro::Task<void> LibraryItemViewModel::MarkFavorite(BookPtr book, bool favorite)
{
    if (!book)
        co_return;
    co_await SaveFlag(std::move(book), &Book::IsFavorite, favorite);
}

QCoro::Task<void> LibraryItemViewModel::MarkHidden(ShelfPtr shelf, bool hidden)
{
    co_await ForEachBookDepthFirst(std::move(shelf), &HiddenOne, hidden);
}

QCoro::Task<void> LibraryItemViewModel::MarkHidden(BookPtr book, bool hidden)
{
    if (!book)
        co_return;
    co_await SaveFlag(std::move(book), &Book::IsHidden, hidden);
}

QCoro::Task<void> LibraryItemViewModel::MarkAsAvailableInKidsCorner(ShelfPtr shelf, bool available)
{
    co_await ForEachBookDepthFirst(std::move(shelf), &KidsOne, available);
}

QCoro::Task<void> LibraryItemViewModel::MarkAsAvailableInKidsCorner(BookPtr book, bool available)
{
    if (!book)
        co_return;
    co_await SaveFlag(std::move(book), &Book::IsAvailableInKidsCorner, available);
}

// --- removal and downloads ---

QCoro::Task<void> LibraryItemViewModel::Remove()
{
    auto* library = LibraryModel();
    if (!library)
        co_return;
    // A shelf is first resolved to the library's own object, so the removal is not asked for on a
    // separate copy held by the tile.
    if (_itemType == ItemType::Book && _book)
        co_await library->RemoveBook(_book, true);
    else if (_shelf)
        co_await library->RemoveShelf(LibraryShelf(), true);
}

QCoro::Task<void> LibraryItemViewModel::StartDownload()
{
    if (_itemType != ItemType::Book || !_book)
        co_return;
    QPointer<LibraryItemViewModel> self(this);
    // The picture is requested first, so a tile outside a list is already listening if the
    // thumbnail is made during the download. The tile is checked again after the await, because
    // the base method runs on it.
    co_await GetImage();
    if (self && !self->IsDisposed())
        co_await self->DownloadableBookViewModel::StartDownload();
}

QCoro::Task<void> LibraryItemViewModel::ResumeDownload()
{
    if (_itemType != ItemType::Book || !_book)
        co_return;
    QPointer<LibraryItemViewModel> self(this);
    co_await GetImage();
    if (self && !self->IsDisposed())
        co_await self->DownloadableBookViewModel::ResumeDownload();
}

// Takes over the visible download state of another tile, so a replacement tile can go on from the
// same error, progress and copying flag. For a remote book it also subscribes its own handlers to
// its own record, since copied values alone would not follow further progress.
void LibraryItemViewModel::MatchDataFrom(LibraryItemViewModel* other)
{
    if (!other)
        return;
    SetDownloadError(other->DownloadError());
    SetDownloadProgress(other->DownloadProgress());
    SetIsCopyingLocally(other->IsCopyingLocally());
    const auto otherBook = other->_book;
    if (otherBook && otherBook->IsRemote && _book)
        SubscribeDownloadHandlers(_book);
    if (otherBook)
        LoadStatus();
    DownloadPropertiesChanged();
}

void LibraryItemViewModel::OnDispose()
{
    // Listening stops first, so no thumbnail event can set a picture again while the tile is being
    // emptied. The base class is disposed while the book is still set, and the records are
    // released after that.
    _thumbnailSubscription.Reset();
    DownloadableBookViewModel::OnDispose();
    // The address is cleared only if there is one, which spares the view a needless change
    // notification.
    if (!_image.isEmpty())
        SetImage(QUrl());
    _book.reset();
    _shelf.reset();
    if (!_shelfLookImg.isEmpty())
        SetShelfLookImage(QUrl());
}

bool LibraryItemViewModel::IsPinned() const
{
    if (_book)
        return Common::StartScreenManager::IsBookPinned(*_book);
    if (_shelf)
        return Common::StartScreenManager::IsShelfPinned(*_shelf);
    return false;
}

QCoro::Task<bool> LibraryItemViewModel::PinOrUnpin(QRectF placement)
{
    // The tile keeps its record alive while the request is open.
    const Model::BookPtr book = _book;
    const Model::ShelfPtr shelf = _shelf;
    // Stays empty when the tile has no record. That case and a request that ends without an answer
    // are both reported as false.
    std::optional<bool> answer;
    if (book)
        answer = co_await Common::StartScreenManager::TryPinOrUnpinBook(book, placement);
    else if (shelf)
        answer = co_await Common::StartScreenManager::TryPinOrUnpinShelf(shelf, placement);
    co_return answer.value_or(false);
}

} // namespace Quillbeck::Vellix::App::Mvvm
