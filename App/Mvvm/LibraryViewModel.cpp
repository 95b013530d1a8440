/*
 * Builds and maintains the library page: the recent strip, the root shelf's tiles, the folder
 * rows, the refresh texts and the choice of background book. LoadLibrary builds the page from the
 * library and brings a disposed instance back into use. While a refresh runs, library events feed
 * the counters behind the loading texts; when it ends, Instance_EndRefresh resets them and
 * rebuilds the folder rows, while ApplyRefreshChanges updates the tiles in place. Both paths draw
 * on RecentBooks and the root shelf, so a rebuilt page and an updated one show the same books.
 */
#include "Mvvm/LibraryViewModel.h"

#include "Common/KidsCornerFilter.h"
#include "Common/Strings.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Library.h"
#include "Model/Settings.h"

#include <QLoggingCategory>
#include <QSet>

Q_LOGGING_CATEGORY(lcLibraryVm, "vellix.library.view")

namespace Quillbeck::Vellix::App::Mvvm {

using Common::Strings;
using Framework::Utils::EventSubscription;
using Framework::Utils::ThreadHelper;
using Model::BookPtr;
using Model::Library;

LibraryViewModel* LibraryViewModel::_instance = nullptr;
std::mutex LibraryViewModel::_lock;

// The folder list model is made once and kept for the life of the object; RefreshFolders only
// replaces its rows, so a view bound to it never has to bind again.
LibraryViewModel::LibraryViewModel(LibraryContextPtr context, QObject* parent)
    : BookListViewModel(std::move(context), parent), _folders(new ViewModelListModel(this))
{
    SubscribeLibraryViewEvents();
}

LibraryViewModel::~LibraryViewModel() = default;

LibraryViewModel* LibraryViewModel::Instance()
{
    if (!_instance) {
        std::lock_guard guard(_lock);
        if (!_instance)
            _instance = new LibraryViewModel(LibraryContext::Default());
    }
    return _instance;
}

// Disposes the instance before deleting it, so that its tiles and subscriptions are released while
// the object is still whole. Clearing the pointer makes the next call of Instance() build a new
// one.
void LibraryViewModel::ResetInstance()
{
    std::lock_guard guard(_lock);
    if (_instance) {
        _instance->Dispose();
        delete _instance;
        _instance = nullptr;
    }
}

// Called by the constructor and again by LoadLibrary after a disposal. The old subscriptions are
// dropped first, so that a repeated call does not handle the same event twice.
void LibraryViewModel::SubscribeLibraryViewEvents()
{
    _viewSubscriptions.clear();
    Library& library = _context->Library();
    // The handlers hold a QPointer rather than a bare this, so an event that arrives after the
    // view model is gone does nothing.
    QPointer<LibraryViewModel> self(this);
    auto end = [self](Library*, const Model::LibraryRefreshEndEventArgs& e) {
        if (self)
            self->Instance_EndRefresh(e);
    };
    // A full refresh and a background refresh end in the same handler.
    _viewSubscriptions.emplace_back(library.EndRefresh, end);
    _viewSubscriptions.emplace_back(library.EndBackgroundRefresh, end);
    _viewSubscriptions.emplace_back(library.UpdateRefresh, [self](Library*, const Model::LibraryRefreshUpdatedEventArgs& e) {
        if (self)
            self->Instance_UpdateRefresh(e);
    });
}

// --- properties ---

void LibraryViewModel::SetIsCloudFolderLoading(bool value)
{
    _isCloudFolderLoading = value;
    OnPropertyChanged(QStringLiteral("IsCloudFolderLoading"));
}

void LibraryViewModel::SetShowRecentList(bool value)
{
    _hasRecentList = value;
    OnPropertyChanged(QStringLiteral("ShowRecentList"));
}

// The recent strip's tiles count as well as the shelf's, so a book shown in both places has two
// tiles here. This is why changes to the strip mark the thumbnail index dirty.
QList<LibraryItemViewModel*> LibraryViewModel::ThumbnailTiles() const
{
    return RecentTiles() + Tiles();
}

// Takes over the new list and deletes the old one later, from the event loop, since a view may
// still be reading it until the change is announced. The tiles of the old list are not disposed
// here: callers take them out first.
void LibraryViewModel::SetRecentList(ViewModelListModel* list)
{
    MarkThumbnailIndexDirty();
    if (_recentList && _recentList != list)
        _recentList->deleteLater();
    _recentList = list;
    OnPropertyChanged(QStringLiteral("RecentList"));
}

QList<LibraryItemViewModel*> LibraryViewModel::RecentTiles() const
{
    return _recentList ? _recentList->ItemsAs<LibraryItemViewModel>() : QList<LibraryItemViewModel*>();
}

QList<FolderViewModel*> LibraryViewModel::FolderRows() const
{
    return _folders->ItemsAs<FolderViewModel>();
}

void LibraryViewModel::SetIsLibraryEmpty(bool value)
{
    // The empty-view message never shows together with the empty-library screen.
    if (value)
        SetCurrentViewHasComicBooks(true);
    _isLibraryEmpty = value;
    OnPropertyChanged(QStringLiteral("IsLibraryEmpty"));
}

void LibraryViewModel::SetCanSearch(bool value)
{
    _canSearch = value;
    OnPropertyChanged(QStringLiteral("CanSearch"));
}

QString LibraryViewModel::ContactingCloudLoadingText() const
{
    return Strings::Get("ManageContent_ContactingOneDrive");
}

QString LibraryViewModel::LoadingTextTitle() const
{
    return Strings::Get(_isRemoving ? "Library_RefreshTitleRemove" : "Library_RefreshTitleAdd");
}

// The merging status wins over the counts. Otherwise two zero counts give the discovery text, and
// anything else the progress text with shelves first: 2 shelves and 40 books fill it with "2" and
// "40".
QString LibraryViewModel::LoadingTextSubtitle() const
{
    if (_refreshStatus == Model::LibraryRefreshStatus::Merging)
        return Strings::Get("Library_RefreshSubtitleMerge");
    if (_totalBooksDiscovered == 0 && _totalShelvesDiscovered == 0)
        return Strings::Get("Library_RefreshSubtitleDiscovery");
    return Strings::Format(Strings::Get("Library_RefreshSubtitleInProgress"),
                           {QString::number(_totalShelvesDiscovered), QString::number(_totalBooksDiscovered)});
}

void LibraryViewModel::RaiseLoadingTexts()
{
    OnPropertyChanged(QStringLiteral("LoadingTextTitle"));
    OnPropertyChanged(QStringLiteral("LoadingTextSubtitle"));
}

bool LibraryViewModel::IsEmpty() const
{
    return _context->Library().Folders.empty();
}

// --- refresh ---

QCoro::Task<void> LibraryViewModel::BackgroundRefresh()
{
    // The view model may be deleted while the refresh is awaited, so the code after the await
    // reaches it only through this pointer.
    QPointer<LibraryViewModel> self(this);
    // Only the failure branches below clear this flag. After a refresh that succeeds,
    // Instance_EndRefresh clears it.
    SetIsBackgroundRefreshing(true);
    _totalBooksDiscovered = 0;
    _totalShelvesDiscovered = 0;
    try {
        co_await _context->Library().BackgroundRefresh();
    } catch (const std::exception& error) {
        qCWarning(lcLibraryVm) << "The background refresh failed:" << error.what();
        if (self)
            self->SetIsBackgroundRefreshing(false);
    } catch (...) {
        qCWarning(lcLibraryVm) << "The background refresh failed";
        if (self)
            self->SetIsBackgroundRefreshing(false);
    }
}

void LibraryViewModel::Instance_UpdateRefresh(const Model::LibraryRefreshUpdatedEventArgs& e)
{
    _refreshStatus = e.Status;
    // Each event carries only what was found since the last one, so the counts are added up:
    // events of 3 and 5 books show 8.
    _totalBooksDiscovered += e.BooksDiscoveredCount;
    _totalShelvesDiscovered += e.ShelvesDiscovoredCount;
    RaiseLoadingTexts();
}

void LibraryViewModel::Instance_EndRefresh(const Model::LibraryRefreshEndEventArgs& e)
{
    try {
        SetIsLibraryEmpty(IsEmpty());
        SetIsBackgroundRefreshing(false);
        // The tiles themselves follow the changes (ApplyRefreshChanges); the settings'
        // context is not touched here: only navigation decides what reopens at launch.
        if (e.HasChanges)
            RefreshCanSearch();
        _totalBooksDiscovered = 0;
        _totalShelvesDiscovered = 0;
        // Without this reset, the next refresh would open with the merging text until its first
        // update arrived.
        _refreshStatus = Model::LibraryRefreshStatus::Discovering;
        RaiseLoadingTexts();
        RefreshUnavailableRecentItems();
        RefreshFolders();
    } catch (const std::exception& error) {
        qCWarning(lcLibraryVm) << "Updating the library view after a refresh failed:" << error.what();
    }
}

// Updates the page in place after a refresh. A disposed instance ignores it, and a library left
// without folders is simply cleared. A background is fetched only when none is shown, so a refresh
// does not swap the current picture.
void LibraryViewModel::ApplyRefreshChanges()
{
    if (_isDisposed)
        return;
    if (IsEmpty()) {
        ClearGroups();
        return;
    }
    UpdateRecentList();
    if (Shelf) {
        BookListViewModel::ApplyRefreshChanges();
    } else {
        // The library was empty: nothing was shown yet.
        LoadShelf(_context->Library().Shelf, true);
    }
    if (BackgroundImage().isEmpty())
        ThreadHelper::FireAndForget(GetBackgroundImageAfter(this, _context->LibraryBackgroundDelayMs, _backgroundGeneration),
                                    "library background");
}

void LibraryViewModel::RefreshUnavailableRecentItems()
{
    // The tiles are told to read their availability again only when the number of unavailable
    // folders differs from the one noted before the refresh.
    if (CountUnavailableFolders() == _unavailableFoldersBeforeRefresh || !_recentList)
        return;
    for (auto* tile : RecentTiles())
        tile->RaiseIsUnavailableChange();
}

// --- the library view ---

void LibraryViewModel::RefreshCanSearch()
{
    SetCanSearch(!IsEmpty());
}

void LibraryViewModel::LoadLibrary(bool alsoReloadBackgroundImage)
{
    if (_isDisposed) {
        // The instance serves the next visit of the library after a disposal.
        _isDisposed = false;
        SubscribeToLibraryEvents();
        SubscribeLibraryViewEvents();
    }
    RefreshCanSearch();
    ClearGroups();
    SetIsLibraryEmpty(IsEmpty());
    if (IsEmpty())
        ClearGroups();
    else
        CreateGroups();
    auto& settings = _context->Settings();
    // Opening the library is navigation, so it is recorded as the place to reopen. The save is not
    // awaited, and the page does not wait for it.
    settings.Context = Model::AppContext::Library;
    ThreadHelper::FireAndForget(settings.Save(), "settings after opening the library");
    if (alsoReloadBackgroundImage) {
        ClearBackgroundImage();
        ThreadHelper::FireAndForget(GetBackgroundImageAfter(this, _context->LibraryBackgroundDelayMs, _backgroundGeneration),
                                    "library background");
    }
    RefreshFolders();
}

// Passing false leaves the current background in place while the tiles are rebuilt.
void LibraryViewModel::ReloadLibrary()
{
    ClearGroups();
    LoadLibrary(false);
}

void LibraryViewModel::RefreshFolders()
{
    const auto& folders = _context->Library().Folders;
    QList<ViewModelBase*> rows;
    rows.reserve(qsizetype(folders.size()));
    for (const auto& folder : folders)
        if (folder)
            rows.append(new FolderViewModel(folder, &_context->Library(), this));
    // The old rows are disposed only after the model has let go of them, so that no view is left
    // showing a disposed row. Null folders get no row.
    const auto old = _folders->Items();
    _folders->Reset(rows);
    DisposeTiles(old);
    OnPropertyChanged(QStringLiteral("Folders"));
    OnPropertyChanged(QStringLiteral("HasFolders"));
}

std::vector<BookPtr> LibraryViewModel::RecentBooks() const
{
    auto books = _context->Library().GetLastReadBooks();
    // The filter runs before the cut to MaxRecentBooks, so that older books fill the freed places.
    // With five books read and the two latest filtered out, three still show; cutting first would
    // leave one.
    if (_context->IsRunningInKidsCorner())
        books = Common::KidsCornerFilter::Filter(books);
    if (books.size() > size_t(MaxRecentBooks))
        books.resize(MaxRecentBooks);
    return books;
}

void LibraryViewModel::CreateGroups()
{
    const auto books = RecentBooks();
    Library* library = &_context->Library();
    if (!books.empty()) {
        auto* list = new ViewModelListModel(this);
        QList<ViewModelBase*> tiles;
        for (const auto& book : books)
            tiles.append(LibraryItemViewModel::CreateFromBook(book, this, library, this));
        // The first tile is made big before the image requests start. The list is not empty here,
        // so there is a first tile to take.
        qobject_cast<LibraryItemViewModel*>(tiles.constFirst())->SetIsBig(true);
        list->Append(tiles);
        SetRecentList(list);
        SetShowRecentList(true);
        ThreadHelper::FireAndForget(GetItemsImages(list), "recent strip images");
    } else {
        SetRecentList(nullptr);
        SetShowRecentList(false);
    }
    LoadShelf(library->Shelf, true);
}

// Makes the strip match RecentBooks while reusing tiles, so that a tile's selection survives. Rows
// before i are already in place; for each book the search looks from i onwards, then moves the
// tile found or inserts a new one. With A, B, C shown and C, A, D wanted, C moves to the front, A
// stays second, D is inserted third, and B is left over at the end.
void LibraryViewModel::UpdateRecentList()
{
    const auto books = RecentBooks();
    if (books.empty()) {
        if (_recentList) {
            DisposeTiles(_recentList->TakeAll());
            SetRecentList(nullptr);
        }
        if (_hasRecentList)
            SetShowRecentList(false);
        return;
    }
    Library* library = &_context->Library();
    if (!_recentList)
        SetRecentList(new ViewModelListModel(this));
    QList<LibraryItemViewModel*> fresh;
    for (int i = 0; i < int(books.size()); ++i) {
        const auto& book = books[size_t(i)];
        int row = -1;
        const auto tiles = RecentTiles();
        for (int j = i; j < tiles.size(); ++j)
            if (tiles[j]->SourceBook() && tiles[j]->SourceBook()->Id == book->Id)
                row = j;
        if (row >= 0) {
            _recentList->Move(row, i);
            // The snapshot in tiles was taken before the move, so tiles[row] is still the tile
            // that was moved.
            tiles[row]->RefreshFrom({book, nullptr}, book->FriendlyName);
        } else {
            auto* tile = LibraryItemViewModel::CreateFromBook(book, this, library, this);
            _recentList->Insert(i, {tile});
            fresh.append(tile);
        }
    }
    // Each pass fills one row, so everything beyond the number of books is left over. In the
    // example above, that is one row from index 3.
    DisposeTiles(_recentList->Remove(int(books.size()), _recentList->Count() - int(books.size())));
    // The first tile is the big one, whichever book it shows now.
    const auto tiles = RecentTiles();
    for (int i = 0; i < tiles.size(); ++i) {
        const bool big = i == 0;
        if (tiles[i]->IsBig() != big) {
            tiles[i]->SetIsBig(big);
            // A tile that changed size has its image requested again; the check keeps a new tile
            // from being requested twice.
            if (!fresh.contains(tiles[i]))
                fresh.append(tiles[i]);
        }
    }
    MarkThumbnailIndexDirty();
    for (auto* tile : fresh)
        ThreadHelper::FireAndForget(tile->GetImage(), "recent tile image");
    if (!_hasRecentList)
        SetShowRecentList(true);
}

// Leaves the strip hidden and a recent list in place: the same object emptied if it had tiles,
// otherwise a new one.
void LibraryViewModel::ClearGroups()
{
    if (_recentList && !_recentList->IsEmpty()) {
        const auto tiles = _recentList->Items();
        for (auto* tile : tiles)
            tile->Dispose();
        DisposeTiles(_recentList->TakeAll());
        MarkThumbnailIndexDirty();
    } else {
        SetRecentList(new ViewModelListModel(this));
    }
    // The base version is named explicitly because the override in this class calls ClearGroups,
    // and an unqualified call would never end.
    BookListViewModel::ClearItemsList();
    SetShowRecentList(false);
}

void LibraryViewModel::ClearItemsList()
{
    ClearGroups();
}

QCoro::Task<void> LibraryViewModel::AddFolder(Model::Storage::BaseFolderPtr folder)
{
    _totalBooksDiscovered = 0;
    _totalShelvesDiscovered = 0;
    RaiseLoadingTexts();
    // Leaves the empty-library screen at once, before any folder is read. Instance_EndRefresh sets
    // the state again from the folders the library then has.
    SetIsLibraryEmpty(false);
    co_await _context->Library().AddFolderToLibrary(std::move(folder));
}

QCoro::Task<void> LibraryViewModel::Refresh()
{
    SetIsLibraryEmpty(false);
    _totalBooksDiscovered = 0;
    _totalShelvesDiscovered = 0;
    co_await _context->Library().Refresh();
}

QCoro::Task<void> LibraryViewModel::Refresh(QString path)
{
    SetIsLibraryEmpty(false);
    _totalBooksDiscovered = 0;
    _totalShelvesDiscovered = 0;
    co_await _context->Library().Refresh(std::move(path));
}

QCoro::Task<void> LibraryViewModel::RemoveFolder(std::shared_ptr<Model::Folder> folder)
{
    if (!folder)
        co_return;
    QPointer<LibraryViewModel> self(this);
    _totalBooksDiscovered = 0;
    _totalShelvesDiscovered = 0;
    _isRemoving = true;
    RaiseLoadingTexts();
    // The failure is held back so that the removing state and its title are reset first, then
    // passed on to the caller.
    std::exception_ptr failure;
    try {
        co_await _context->Library().RemoveFolderFromLibrary(folder->Id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        self->_isRemoving = false;
        self->RaiseLoadingTexts();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> LibraryViewModel::RemoveFolder(FolderViewModel* folder)
{
    if (!folder)
        co_return;
    // The row is read only before the wait, and the task holds the folder itself, because
    // RefreshFolders may replace and dispose the row meanwhile.
    co_await RemoveFolder(folder->Folder());
}

QCoro::Task<void> LibraryViewModel::ReloadBackgroundImage()
{
    co_await GetBackgroundImage();
}

// Chooses the book behind the page. A root without a chosen background gives a random book; a
// chosen book is used only if it is eligible, with no other put in its place. If the root points
// to shelf A and A to a book, that book is taken; if A has no choice of its own, its first
// eligible book is. If A points back to the root, the result is null.
BookPtr LibraryViewModel::ResolveBackgroundBook() const
{
    const auto& root = _context->Library().Shelf;
    if (!root)
        return nullptr;
    const auto* self = this;
    auto eligible = [self](const Model::Book& book) { return self->IsEligibleForBackground(book); };
    if (root->BackgroundSourceId.isNull())
        return PickRandomBackgroundBook();
    // Follow the chosen backgrounds from the root down to a book; a chain that comes back to
    // a shelf already seen ends without one.
    Model::ShelfPtr current = root;
    QSet<QUuid> visited;
    while (current) {
        if (visited.contains(current->Id))
            return nullptr;
        visited.insert(current->Id);
        if (current->BackgroundSourceId.isNull())
            return current->GetFirstBookThatMatches(eligible);
        // Ids are looked up from the root, not from the current shelf, since a background may lie
        // elsewhere in the tree. An id that finds neither book nor shelf ends the loop with null.
        const auto item = root->GetItemById(current->BackgroundSourceId);
        if (item.Book)
            return IsEligibleForBackground(*item.Book) ? item.Book : nullptr;
        current = item.Shelf;
    }
    return nullptr;
}

QCoro::Task<void> LibraryViewModel::GetBackgroundImage()
{
    if (_isDisposed)
        co_return;
    co_await ShowFirstPageOf(ResolveBackgroundBook());
}

void LibraryViewModel::OnDispose()
{
    // Set first, so that a refresh or background request arriving during the teardown does not
    // fill the page again. LoadLibrary clears it when the library is next visited.
    _isDisposed = true;
    UnsubscribeFromLibraryEvents();
    ClearItemsList();
    BackgroundViewModel::OnDispose();
    ClearGroups();
    _viewSubscriptions.clear();
}

} // namespace Quillbeck::Vellix::App::Mvvm
