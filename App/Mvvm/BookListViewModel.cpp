/*
 * Keeps a list of tiles in step with one library shelf. LoadShelf and UpdateShelf filter the
 * shelf, Snapshot copies what is to be shown into a Plan, Arrange orders it on the thread pool,
 * and the result fills the empty list or is merged into the present rows by ApplyPlan. Library
 * events lead back into the same path through ApplyRefreshChanges. Each of these runs raises
 * _listGeneration, and a run that finds a newer number after its wait drops its answer. Disposal
 * ends the subscriptions first and then the tiles.
 */
#include "Mvvm/BookListViewModel.h"

#include "Common/KidsCornerFilter.h"
#include "Common/ThumbnailSource.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Library.h"
#include "Model/Settings.h"
#include "Model/SmartViews/SmartView.h"

#include <QHash>
#include <QLoggingCategory>
#include <QQmlEngine>

Q_LOGGING_CATEGORY(lcBookList, "vellix.booklist")

namespace Quillbeck::Vellix::App::Mvvm {

using Framework::Utils::EventSubscription;
using Framework::Utils::ThreadHelper;
using Model::BookPtr;
using Model::Library;
using Model::ShelfPtr;

// What one run of the list will show. Records and IsBig run in parallel and keep the order in
// which Snapshot found the items; Arrange reorders only Seeds. A seed finds its item through
// Index: if the first seed after arranging has Index 2, row 0 shows Records[2] with the size in
// IsBig[2].
struct BookListViewModel::Plan
{
    std::vector<SourceObject> Records;
    std::vector<bool> IsBig;
    std::vector<TileListBuilder::Seed> Seeds;
    TileListBuilder::Options Options;
};

BookListViewModel::BookListViewModel(LibraryContextPtr context, QObject* parent)
    : BackgroundViewModel(std::move(context), parent), _items(new ViewModelListModel(this)),
      _tileOwner(std::make_unique<QObject>())
{
    QQmlEngine::setObjectOwnership(_tileOwner.get(), QQmlEngine::JavaScriptOwnership);
    SubscribeToLibraryEvents();
    const auto& library = _context->Library();
    // Either job may have begun before this list was made, and its begin event is then past, so
    // the starting state is asked from the library.
    SetIsBackgroundRefreshing(library.IsGeneratingThumbnails() || library.IsBackgroundRefreshing());
    OnPropertyChanged(QStringLiteral("Items"));
    // Row changes only mark the thumbnail index as out of date. Library_ThumbnailGenerated
    // rebuilds it at the next event, so ten insertions in a row cost one rebuild, not ten.
    auto dirty = [this] { _thumbnailIndexDirty = true; };
    connect(_items, &QAbstractItemModel::rowsInserted, this, dirty);
    connect(_items, &QAbstractItemModel::rowsRemoved, this, dirty);
    connect(_items, &QAbstractItemModel::modelReset, this, dirty);
}

BookListViewModel::~BookListViewModel()
{
    UnsubscribeFromLibraryEvents();
}

void BookListViewModel::SetIsRefreshing(bool value)
{
    _isRefreshing = value;
    OnPropertyChanged(QStringLiteral("IsRefreshing"));
}

void BookListViewModel::SetIsBackgroundRefreshing(bool value)
{
    _isBackgroundRefreshing = value;
    OnPropertyChanged(QStringLiteral("IsBackgroundRefreshing"));
}

void BookListViewModel::SetCurrentViewHasComicBooks(bool value)
{
    _currentViewHasComicBooks = value;
    OnPropertyChanged(QStringLiteral("CurrentViewHasComicBooks"));
}

// Compared by id, not by pointer, because Shelf may be a filtered shelf instead of the library's
// own object. False while either shelf is missing.
bool BookListViewModel::IsRootShelf() const
{
    const auto& root = _context->Library().Shelf;
    return Shelf && root && Shelf->Id == root->Id;
}

void BookListViewModel::SubscribeToLibraryEvents()
{
    Library& library = _context->Library();
    // The handlers hold a guarded pointer instead of a bare this, so an event that arrives after
    // the list is gone does nothing.
    QPointer<BookListViewModel> self(this);
    auto begin = [self](Library*) {
        if (self)
            self->Instance_BeginRefresh();
    };
    _librarySubscriptions.emplace_back(library.BeginAddFolder, begin);
    _librarySubscriptions.emplace_back(library.BeginRefresh, begin);
    _librarySubscriptions.emplace_back(library.EndBackgroundRefresh,
                                       [self](Library*, const Model::LibraryRefreshEndEventArgs& e) {
                                           if (self)
                                               self->Instance_EndBackgroundRefresh(e);
                                       });
    _librarySubscriptions.emplace_back(library.EndRefresh, [self](Library*, const Model::LibraryRefreshEndEventArgs& e) {
        if (self)
            self->Instance_EndRefresh(e);
    });
    // The progress bar follows the thumbnail loop and the background refresh, whoever runs them.
    _librarySubscriptions.emplace_back(library.BeginGenerateThumbnails, [self](Library*) {
        if (self && !self->_isDisposed)
            self->SetIsBackgroundRefreshing(true);
    });
    _librarySubscriptions.emplace_back(library.EndGenerateThumbnails, [self](Library*) {
        if (self && !self->_isDisposed)
            self->Library_EndGenerateThumbnails();
    });
    _librarySubscriptions.emplace_back(library.BeginBackgroundRefresh, [self](Library*) {
        if (self && !self->_isDisposed)
            self->SetIsBackgroundRefreshing(true);
    });
    // One subscription for every tile of the list: the library raises one event per book.
    _librarySubscriptions.emplace_back(library.ThumbnailGenerated, [self](Library*, const Model::ThumbnailEventArgs& e) {
        if (self)
            self->Library_ThumbnailGenerated(e.Book);
    });
}

void BookListViewModel::UnsubscribeFromLibraryEvents()
{
    _librarySubscriptions.clear();
}

int BookListViewModel::CountUnavailableFolders() const
{
    int count = 0;
    for (const auto& folder : _context->Library().Folders)
        if (folder && !folder->Available)
            ++count;
    return count;
}

void BookListViewModel::Instance_BeginRefresh()
{
    SetIsRefreshing(true);
    // The handlers at the end of a refresh compare with this number through
    // RefreshUnavailableItems: 0 before and 1 after makes every tile announce its availability
    // again.
    _unavailableFoldersBeforeRefresh = CountUnavailableFolders();
}

void BookListViewModel::Instance_EndRefresh(const Model::LibraryRefreshEndEventArgs& e)
{
    // This runs inside a library event, so an exception from updating the tiles is logged here
    // instead of travelling into the code that raised the event.
    try {
        SetIsRefreshing(false);
        RefreshUnavailableItems();
        if (e.HasChanges && !_isDisposed)
            ApplyRefreshChanges();
    } catch (const std::exception& error) {
        qCWarning(lcBookList) << "Updating the tiles after a refresh failed:" << error.what();
    }
}

void BookListViewModel::Library_EndGenerateThumbnails()
{
    // One flag stands for two jobs. When thumbnails end, it stays true if the background refresh
    // still runs; Instance_EndBackgroundRefresh asks the opposite question for the same reason.
    SetIsBackgroundRefreshing(_context->Library().IsBackgroundRefreshing());
    // Books the loop gave up on show that they cannot be read.
    for (auto* tile : ThumbnailTiles())
        if (!tile->HasThumbnail())
            tile->RefreshThumbnailFailed();
}

void BookListViewModel::Instance_EndBackgroundRefresh(const Model::LibraryRefreshEndEventArgs& e)
{
    try {
        if (!_isDisposed)
            SetIsBackgroundRefreshing(_context->Library().IsGeneratingThumbnails());
        RefreshUnavailableItems();
        if (e.HasChanges && !_isDisposed)
            ApplyRefreshChanges();
    } catch (const std::exception& error) {
        qCWarning(lcBookList) << "Updating the tiles after a background refresh failed:" << error.what();
    }
}

void BookListViewModel::RefreshUnavailableItems()
{
    if (CountUnavailableFolders() == _unavailableFoldersBeforeRefresh)
        return;
    for (auto* tile : Tiles())
        tile->RaiseIsUnavailableChange();
}

ShelfPtr BookListViewModel::FilteredShelf(const ShelfPtr& shelf, bool filterAccordingToCurrentSmartView) const
{
    if (!shelf)
        return nullptr;
    const auto& settings = _context->Settings();
    const bool kidsCorner = _context->IsRunningInKidsCorner();
    ShelfPtr result = shelf;
    // In the kids corner the smart view is applied even if the caller asked for no filter, with
    // the Library view standing in when none is chosen. With no filter at all the very same shelf
    // object is returned, which Snapshot relies on to recognise the root.
    if ((filterAccordingToCurrentSmartView && settings.CurrentSmartView) || kidsCorner) {
        const auto view = settings.CurrentSmartView.value_or(Model::SmartViews::SmartView(Model::SmartViews::SmartViewType::Library));
        result = view.GetFilteredShelf(shelf);
    }
    if (kidsCorner)
        result = Common::KidsCornerFilter::Filter(result);
    return result;
}

// Copies titles, flags and settings out of the library before any wait, so the ordering on the
// pool needs neither the shelf nor the settings. A null shelf gives an empty plan, which leads to
// an empty list.
std::shared_ptr<BookListViewModel::Plan> BookListViewModel::Snapshot(const ShelfPtr& shelf) const
{
    auto plan = std::make_shared<Plan>();
    if (!shelf)
        return plan;
    const auto& settings = _context->Settings();
    const bool showHidden = settings.ShowHiddenElements;
    auto add = [&](SourceObject source, const QString& title, bool isBook, bool isBig) {
        // The seed has to be stored before its record: with two records present it gets Index 2,
        // the slot that the next line fills.
        plan->Seeds.push_back({title, isBook, int(plan->Records.size())});
        plan->Records.push_back(std::move(source));
        plan->IsBig.push_back(isBig);
    };
    for (const auto& child : shelf->Shelves)
        if (child && (showHidden || !child->IsHidden()))
            add({nullptr, child}, child->Name, false, false);
    for (const auto& book : shelf->Books)
        if (book && (showHidden || !book->IsHidden))
            add({book, nullptr}, book->FriendlyName, true, shelf->IsCurrentlyReadingShelf);
    plan->Options.SmartRename = settings.MustSmartRenameBooks();
    // A pointer comparison on purpose: a filtered copy of the root is a different object and does
    // not count as the unfiltered root.
    plan->Options.IsUnfilteredRoot = shelf == _context->Library().Shelf;
    plan->Options.SortFoldersFirst = settings.SortFoldersFirst;
    return plan;
}

QCoro::Task<std::shared_ptr<BookListViewModel::Plan>> BookListViewModel::Arrange(std::shared_ptr<Plan> plan)
{
    // Only the seeds and the options go to the pool. The records, with their shared books and
    // shelves, stay in the plan and are matched again by Index.
    auto seeds = std::move(plan->Seeds);
    plan->Seeds = co_await ThreadHelper::RunOnPool(&TileListBuilder::Arrange, std::move(seeds), plan->Options);
    co_return plan;
}

LibraryItemViewModel* BookListViewModel::MakeTile(const SourceObject& source, const QString& title, bool isBig)
{
    Library* library = &_context->Library();
    QObject* owner = _tileOwner.get();
    auto* tile = source.Book ? LibraryItemViewModel::CreateFromBook(source.Book, this, library, owner)
                             : LibraryItemViewModel::CreateFromShelf(source.Shelf, this, library, owner);
    QQmlEngine::setObjectOwnership(tile, QQmlEngine::JavaScriptOwnership);
    tile->SetTitle(title);
    tile->SetIsBig(isBig);
    return tile;
}

// Arranges on the calling thread and returns without a wait, unlike LoadShelf. These tiles do not
// enter _items, so ClearItemsList does not dispose them and TileSelectionChanged ignores them.
QList<LibraryItemViewModel*> BookListViewModel::GetItemsList(const ShelfPtr& shelf)
{
    QList<LibraryItemViewModel*> tiles;
    if (!shelf)
        return tiles;
    auto plan = Snapshot(shelf);
    plan->Seeds = TileListBuilder::Arrange(std::move(plan->Seeds), plan->Options);
    for (const auto& seed : plan->Seeds)
        tiles.append(MakeTile(plan->Records[seed.Index], seed.Title, plan->IsBig[seed.Index]));
    return tiles;
}

// Remembers the unfiltered shelf, its path and the filter choice, from which later refreshes build
// the list again. Tiles are made only when the list is empty; to show another shelf's tiles
// through this method, ClearItemsList has to come first.
void BookListViewModel::LoadShelf(ShelfPtr shelf, bool filterAccordingToCurrentSmartView)
{
    _sourceShelf = shelf;
    _sourceFiltered = filterAccordingToCurrentSmartView;
    _sourceShelfPath = shelf ? _context->Library().GetShelfPath(shelf) : QString();
    Shelf = FilteredShelf(shelf, filterAccordingToCurrentSmartView);
    if (!_items->IsEmpty())
        return;
    const quint64 generation = ++_listGeneration;
    ThreadHelper::FireAndForget(LoadShelfAsync(this, Snapshot(Shelf), generation), "shelf tiles");
}

void BookListViewModel::UpdateShelf(ShelfPtr shelf)
{
    if (!shelf)
        return;
    // With nothing to merge into, this becomes a plain load. It keeps the filter choice of the
    // earlier load, or filters by the current smart view if there was none.
    if (_items->IsEmpty() || !_sourceShelf) {
        LoadShelf(std::move(shelf), _sourceShelf ? _sourceFiltered : true);
        return;
    }
    _sourceShelf = shelf;
    // The currently reading shelf is given no path, so ResolveSourceShelf can find it by id only
    // and stops at the empty path.
    _sourceShelfPath = shelf->IsCurrentlyReadingShelf ? QString() : _context->Library().GetShelfPath(shelf);
    Shelf = FilteredShelf(shelf, _sourceFiltered);
    const quint64 generation = ++_listGeneration;
    ThreadHelper::FireAndForget(UpdateItemsAsync(this, Snapshot(Shelf), generation), "update shelf tiles");
}

QCoro::Task<void> BookListViewModel::LoadShelfAsync(QPointer<BookListViewModel> self, std::shared_ptr<Plan> plan,
                                                    quint64 generation)
{
    if (!self)
        co_return;
    plan = co_await self->Arrange(std::move(plan));
    // Emptied, disposed or loaded again meanwhile: this answer is out of date.
    if (!self || self->_isDisposed || self->_listGeneration != generation || !self->_items->IsEmpty())
        co_return;
    QList<ViewModelBase*> tiles;
    tiles.reserve(qsizetype(plan->Seeds.size()));
    for (const auto& seed : plan->Seeds)
        tiles.append(self->MakeTile(plan->Records[seed.Index], seed.Title, plan->IsBig[seed.Index]));
    self->_items->Append(tiles);
    self->OnPropertyChanged(QStringLiteral("Items"));
    self->SetCurrentViewHasComicBooks(!self->_items->IsEmpty());
    Q_EMIT self->ItemsLoaded();
    // Images are fetched once the tiles are in the list, so the titles need not wait for them.
    ThreadHelper::FireAndForget(self->GetItemsImages(self->_items), "tile images");
}

QCoro::Task<void> BookListViewModel::GetItemsImages(ViewModelListModel* items)
{
    QPointer<BookListViewModel> self(this);
    QPointer<ViewModelListModel> list(items);
    // Tiles are served one after another in row order. Rows may come and go during each wait, so
    // the count, the tile and the list itself are looked up afresh on every pass.
    for (int i = 0; list && i < list->Count(); ++i) {
        if (!self || self->_isDisposed)
            co_return;
        QPointer<LibraryItemViewModel> tile = qobject_cast<LibraryItemViewModel*>(list->At(i));
        if (!tile)
            continue;
        co_await tile->GetImage();
        // The tile is tested again because the wait above may have outlived it. A remote book
        // still marked as downloading has its download taken up here, without holding back the
        // images of the next tiles.
        if (tile && tile->IsRemote() && tile->SourceBook() && tile->SourceBook()->IsDownloading)
            ThreadHelper::FireAndForget(tile->TryResumeDownload(), "resume a tile's download");
    }
}

// Dispose takes effect at once, while deletion waits for the event loop, so code further up the
// call stack that still uses a tile keeps a live object. The tiles must already be out of the
// list.
void BookListViewModel::DisposeTiles(const QList<ViewModelBase*>& tiles)
{
    for (auto* tile : tiles) {
        if (!tile)
            continue;
        tile->Dispose();
        tile->deleteLater();
    }
}

void BookListViewModel::ClearItemsList()
{
    // A load or update still being arranged finds a newer number when it returns and cannot refill
    // the list that is emptied here.
    ++_listGeneration;
    // The tiles are disposed while they still have their rows, and DisposeTiles does it once more
    // after they are taken out, so a tile's Dispose has to bear a second call.
    const auto tiles = _items->Items();
    for (auto* tile : tiles)
        if (tile)
            tile->Dispose();
    DisposeTiles(_items->TakeAll());
    RecountSelection();
}

LibraryItemViewModel* BookListViewModel::FindTile(const QUuid& id) const
{
    for (auto* tile : Tiles())
        if (const auto tileId = tile->Id(); tileId && *tileId == id)
            return tile;
    return nullptr;
}

void BookListViewModel::Library_ThumbnailGenerated(const BookPtr& book)
{
    if (!book || _isDisposed)
        return;
    // Maps each wanted thumbnail to its tiles; several tiles may want the same one, hence a list
    // per id. With 300 tiles and 300 events, the tiles are walked once instead of 300 times, as
    // long as no row changes in between.
    if (_thumbnailIndexDirty) {
        _thumbnailIndex.clear();
        for (auto* tile : ThumbnailTiles())
            if (const QUuid id = tile->WantedThumbnailId(); !id.isNull())
                _thumbnailIndex[id].append(QPointer<LibraryItemViewModel>(tile));
        _thumbnailIndexDirty = false;
    }
    const auto found = _thumbnailIndex.constFind(book->Id);
    if (found == _thumbnailIndex.cend())
        return;
    // A new file under the same name: a new address, or Qt shows the cached picture.
    Common::ThumbnailSource::Bump(book->Id);
    // The list of tiles is copied, so it stays valid even if a tile's handler leads to a rebuild
    // of the index.
    const auto tiles = found.value();
    // The index follows rows, not tile state. Since it was built, a tile may have been deleted,
    // disposed or given another thumbnail to want, so each is checked again.
    for (const auto& tile : tiles)
        if (tile && !tile->IsDisposed() && tile->WantedThumbnailId() == book->Id)
            tile->Library_ThumbnailGenerated(book);
}

// --- selection ---

QList<LibraryItemViewModel*> BookListViewModel::SelectedTiles() const
{
    QList<LibraryItemViewModel*> selected;
    for (auto* tile : Tiles())
        if (tile->IsSelected())
            selected.append(tile);
    return selected;
}

void BookListViewModel::SelectAll(bool selected)
{
    for (auto* tile : Tiles())
        tile->SetIsSelectedQuietly(selected);
    // The total is set in one step instead of through TileSelectionChanged, so selecting 300 tiles
    // announces SelectedCount once. SelectionChanged follows even when the total stays the same.
    const int count = selected ? _items->Count() : 0;
    if (count != _selectedCount) {
        _selectedCount = count;
        OnPropertyChanged(QStringLiteral("SelectedCount"));
    }
    Q_EMIT SelectionChanged();
}

void BookListViewModel::TileSelectionChanged(LibraryItemViewModel* tile)
{
    if (!tile || _items->IndexOf(tile) < 0)
        return;
    // Reads the tile's new state, so it must be called after the change and once per change: going
    // from 2 to 3 on selecting, back to 2 on deselecting. A repeated call would shift the total.
    _selectedCount += tile->IsSelected() ? 1 : -1;
    OnPropertyChanged(QStringLiteral("SelectedCount"));
}

// Counts from the tiles themselves, because a selected tile that is removed does not report a
// deselection. If 3 are selected and a refresh takes away 2 of them, the total becomes 1 here.
void BookListViewModel::RecountSelection()
{
    int count = 0;
    for (auto* tile : Tiles())
        if (tile->IsSelected())
            ++count;
    if (count == _selectedCount)
        return;
    _selectedCount = count;
    OnPropertyChanged(QStringLiteral("SelectedCount"));
    Q_EMIT SelectionChanged();
}

// Gathers requests: five calls before the event loop runs again lead to one Refilter.
void BookListViewModel::ScheduleRefilter()
{
    if (_refilterQueued || _isDisposed)
        return;
    _refilterQueued = true;
    QPointer<BookListViewModel> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            // Cleared before the work, so a request made during Refilter queues another run
            // instead of being lost.
            self->_refilterQueued = false;
            self->Refilter();
        },
        Qt::QueuedConnection);
}

// Keeps Shelf as it was filtered and takes a new Snapshot of it, so the present settings for
// hidden items, naming and order are applied to the rows.
void BookListViewModel::Refilter()
{
    if (_isDisposed || !Shelf || _items->IsEmpty())
        return;
    const quint64 generation = ++_listGeneration;
    ThreadHelper::FireAndForget(UpdateItemsAsync(this, Snapshot(Shelf), generation), "refilter shelf tiles");
}

// --- refresh ---

ShelfPtr BookListViewModel::ResolveSourceShelf() const
{
    const Library& library = _context->Library();
    if (!_sourceShelf)
        return nullptr;
    // A refresh may replace the shelf objects: find the shelf again by id, then by path.
    if (library.Shelf && _sourceShelf->Id == library.Shelf->Id)
        return library.Shelf;
    if (auto byId = library.FindShelf(_sourceShelf->Id))
        return byId;
    if (_sourceShelfPath.isEmpty())
        return nullptr;
    // An exception from the path lookup is taken to mean that the shelf is gone. The result is
    // then null, and ApplyRefreshChanges leaves the tiles as they are.
    try {
        return library.GetShelf(_sourceShelfPath);
    } catch (const std::exception&) {
        return nullptr;
    }
}

void BookListViewModel::ApplyRefreshChanges()
{
    auto shelf = ResolveSourceShelf();
    if (!shelf)
        return;
    _sourceShelf = shelf;
    Shelf = FilteredShelf(shelf, _sourceFiltered);
    const quint64 generation = ++_listGeneration;
    ThreadHelper::FireAndForget(UpdateItemsAsync(this, Snapshot(Shelf), generation), "update shelf tiles");
}

// Unlike LoadShelfAsync, this accepts a list that already has rows and merges the plan into it, so
// tiles whose book or shelf is still wanted stay the same objects.
QCoro::Task<void> BookListViewModel::UpdateItemsAsync(QPointer<BookListViewModel> self, std::shared_ptr<Plan> plan,
                                                      quint64 generation)
{
    if (!self)
        co_return;
    plan = co_await self->Arrange(std::move(plan));
    if (!self || self->_isDisposed || self->_listGeneration != generation)
        co_return;
    const bool wasEmpty = self->_items->IsEmpty();
    self->ApplyPlan(*plan);
    if (wasEmpty)
        self->OnPropertyChanged(QStringLiteral("Items"));
    if (self->_currentViewHasComicBooks != !self->_items->IsEmpty())
        self->SetCurrentViewHasComicBooks(!self->_items->IsEmpty());
    Q_EMIT self->ItemsLoaded();
}

namespace {

// Rows are matched by what they show: the same book or shelf id, of the same kind.
QString KeyOf(const SourceObject& source)
{
    if (source.Book)
        return QStringLiteral("b") + source.Book->Id.toString(QUuid::WithoutBraces);
    if (source.Shelf)
        return QStringLiteral("s") + source.Shelf->Id.toString(QUuid::WithoutBraces);
    return {};
}

} // namespace

// Turns the present rows into the plan's rows with few changes. From A B C to C D A: B is removed,
// leaving A C; C moves from row 1 to 0; D is new and waits with insertAt 1; A is reached, so D is
// inserted first, giving C D A, and A is found at row 2, where it belongs.
void BookListViewModel::ApplyPlan(const Plan& plan)
{
    QHash<QString, int> wanted;
    for (int i = 0; i < int(plan.Seeds.size()); ++i)
        wanted.insert(KeyOf(plan.Records[plan.Seeds[i].Index]), i);

    // Gone rows first, from the end so that indexes stay valid.
    QHash<QString, LibraryItemViewModel*> kept;
    for (int row = _items->Count() - 1; row >= 0; --row) {
        auto* tile = qobject_cast<LibraryItemViewModel*>(_items->At(row));
        const QString key = tile ? KeyOf(tile->GetSourceObject()) : QString();
        // The last test lets one row per key survive. As the walk goes upwards from the end, the
        // lowest row on the page is the one kept.
        if (!tile || !wanted.contains(key) || kept.contains(key)) {
            DisposeTiles(_items->Remove(row, 1));
            continue;
        }
        kept.insert(key, tile);
    }

    QList<ViewModelBase*> pending;
    int insertAt = -1;
    // Neighbouring new tiles are gathered and inserted as one block at the index of the first: new
    // items at 4, 5 and 6 make a single Insert at 4.
    auto flush = [&] {
        if (!pending.isEmpty())
            _items->Insert(insertAt, pending);
        pending.clear();
    };
    QList<LibraryItemViewModel*> fresh;
    for (int i = 0; i < int(plan.Seeds.size()); ++i) {
        const auto& seed = plan.Seeds[i];
        const auto& source = plan.Records[seed.Index];
        const QString key = KeyOf(source);
        auto* tile = kept.value(key);
        if (!tile) {
            if (pending.isEmpty())
                insertAt = i;
            auto* created = MakeTile(source, seed.Title, plan.IsBig[seed.Index]);
            pending.append(created);
            fresh.append(created);
            continue;
        }
        // Waiting tiles have to be in the list before the row is looked up. Otherwise rows below i
        // would be incomplete, and both IndexOf and Move would work with shifted numbers.
        flush();
        const int row = _items->IndexOf(tile);
        if (row != i)
            _items->Move(row, i);
        tile->RefreshFrom(source, seed.Title);
    }
    flush();
    // Kept tiles were refreshed from new sources without a row being inserted or removed, so the
    // index has to be marked by hand.
    _thumbnailIndexDirty = true;
    RecountSelection();
    // Only new tiles are asked for images, and only after all rows are in place. The requests are
    // started side by side, not one after another as in GetItemsImages.
    for (auto* tile : fresh)
        ThreadHelper::FireAndForget(tile->GetImage(), "tile image");
}

void BookListViewModel::OnDispose()
{
    // The flag comes first, so coroutines and handlers that check it stop touching the list.
    // Unsubscribing before the tiles go keeps library events from meeting a half-emptied list, and
    // the base class then releases the background.
    _isDisposed = true;
    UnsubscribeFromLibraryEvents();
    ClearItemsList();
    BackgroundViewModel::OnDispose();
}

} // namespace Quillbeck::Vellix::App::Mvvm
