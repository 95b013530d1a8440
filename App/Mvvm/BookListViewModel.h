#pragma once
#include "Framework/Utils/Event.h"
#include "Model/LibraryEventArgs.h"
#include "Model/Shelf.h"
#include "Mvvm/BackgroundViewModel.h"
#include "Mvvm/LibraryItemViewModel.h"
#include "Mvvm/TileListBuilder.h"
#include "Mvvm/ViewModelListModel.h"

#include <QHash>
#include <QPointer>
#include <QUuid>

#include <memory>
#include <vector>

namespace Quillbeck::Vellix::App::Mvvm {

// The tiles of one shelf: sub-shelves and books, filtered by the current smart view and the
// kids corner, renamed and sorted naturally. The list is worked out on the pool from copies
// of the titles and published on the main thread in one insert. After a refresh that
// changed the library the rows change by what changed: new tiles are inserted, gone ones
// removed, moved ones moved, and the others keep their tile (and its selection).
class BookListViewModel : public BackgroundViewModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the pages")
    Q_PROPERTY(bool IsRefreshing READ IsRefreshing NOTIFY IsRefreshingChanged)
    Q_PROPERTY(bool IsBackgroundRefreshing READ IsBackgroundRefreshing WRITE SetIsBackgroundRefreshing NOTIFY
                   IsBackgroundRefreshingChanged)
    Q_PROPERTY(Quillbeck::Vellix::App::Mvvm::ViewModelListModel* Items READ Items NOTIFY ItemsChanged)
    Q_PROPERTY(bool CurrentViewHasComicBooks READ CurrentViewHasComicBooks WRITE SetCurrentViewHasComicBooks NOTIFY
                   CurrentViewHasComicBooksChanged)
    Q_PROPERTY(bool IsRootShelf READ IsRootShelf NOTIFY ItemsChanged)
    // The tiles of Items whose IsSelected is set; right also after selected tiles left.
    Q_PROPERTY(int SelectedCount READ SelectedCount NOTIFY SelectedCountChanged)
public:
    explicit BookListViewModel(LibraryContextPtr context, QObject* parent = nullptr);
    ~BookListViewModel() override;

    bool IsRefreshing() const { return _isRefreshing; }
    void SetIsRefreshing(bool value);
    bool IsBackgroundRefreshing() const { return _isBackgroundRefreshing; }
    void SetIsBackgroundRefreshing(bool value);
    ViewModelListModel* Items() const { return _items; }
    QList<LibraryItemViewModel*> Tiles() const { return _items->ItemsAs<LibraryItemViewModel>(); }
    bool CurrentViewHasComicBooks() const { return _currentViewHasComicBooks; }
    void SetCurrentViewHasComicBooks(bool value);
    bool IsRootShelf() const;

    // The shelf shown: the filtered copy when a smart view or the kids corner applies.
    Model::ShelfPtr Shelf;

    // Shows a shelf; returns at once, the tiles arrive later (ItemsLoaded). A list already
    // shown is not rebuilt: callers empty it first with ClearItemsList.
    void LoadShelf(Model::ShelfPtr shelf, bool filterAccordingToCurrentSmartView);
    // Shows shelf in place of the shown one (the same shelf found again after a refresh, or
    // the one that replaces it): only the rows that differ are inserted, removed or moved.
    void UpdateShelf(Model::ShelfPtr shelf);
    // The sorted tiles of a shelf, built at once on the calling (main) thread.
    QList<LibraryItemViewModel*> GetItemsList(const Model::ShelfPtr& shelf);
    // Shows the tiles' pictures in tile order.
    QCoro::Task<void> GetItemsImages(ViewModelListModel* items);
    virtual void ClearItemsList();

    // The tile of a book or shelf id; none when it has no tile.
    LibraryItemViewModel* FindTile(const QUuid& id) const;

    // Selects (or deselects) every tile in one batch: each tile raises its own IsSelected,
    // the list raises SelectedCount and SelectionChanged once.
    Q_INVOKABLE void SelectAll(bool selected);
    int SelectedCount() const { return _selectedCount; }
    // The selected tiles in grid order.
    QList<LibraryItemViewModel*> SelectedTiles() const;
    // A tile of this list was selected or deselected on its own.
    void TileSelectionChanged(LibraryItemViewModel* tile);
    // Builds the rows again from the shown shelf once the current event is handled (after
    // hiding: hidden elements leave the grid). Several requests make one.
    void ScheduleRefilter();

    void Instance_BeginRefresh();
    void Instance_EndRefresh(const Model::LibraryRefreshEndEventArgs& e);
    void Instance_EndBackgroundRefresh(const Model::LibraryRefreshEndEventArgs& e);
    void RefreshUnavailableItems();

Q_SIGNALS:
    void IsRefreshingChanged();
    void IsBackgroundRefreshingChanged();
    void ItemsChanged();
    void CurrentViewHasComicBooksChanged();
    // The tiles of the last LoadShelf (or of a refresh) are in Items.
    void ItemsLoaded();
    void SelectedCountChanged();
    // The set of selected tiles changed: a batch, or selected tiles that left the list.
    void SelectionChanged();

protected:
    void OnDispose() override;
    void SubscribeToLibraryEvents();
    void UnsubscribeFromLibraryEvents();
    // A refresh changed the shelf tree: bring the rows up to date.
    virtual void ApplyRefreshChanges();
    // The shelf as the list shows it (smart view, kids corner).
    Model::ShelfPtr FilteredShelf(const Model::ShelfPtr& shelf, bool filterAccordingToCurrentSmartView) const;
    int CountUnavailableFolders() const;
    void Library_ThumbnailGenerated(const Model::BookPtr& book);
    // Tiles in a list that is replaced or emptied elsewhere (the recent strip).
    static void DisposeTiles(const QList<ViewModelBase*>& tiles);
    // Every tile that shows a library thumbnail (the recent strip adds its own).
    virtual QList<LibraryItemViewModel*> ThumbnailTiles() const { return Tiles(); }
    // The tiles changed: the book-to-tiles map is built again at the next thumbnail.
    void MarkThumbnailIndexDirty() { _thumbnailIndexDirty = true; }
    // The selected count again, raised when it changed.
    void RecountSelection();

    int _unavailableFoldersBeforeRefresh = 0;

private:
    struct Plan;
    // What the pool needs of a shelf: plain copies of the titles, and the records they stand for.
    std::shared_ptr<Plan> Snapshot(const Model::ShelfPtr& shelf) const;
    QCoro::Task<std::shared_ptr<Plan>> Arrange(std::shared_ptr<Plan> plan);
    LibraryItemViewModel* MakeTile(const SourceObject& source, const QString& title, bool isBig);
    static QCoro::Task<void> LoadShelfAsync(QPointer<BookListViewModel> self, std::shared_ptr<Plan> plan,
                                            quint64 generation);
    static QCoro::Task<void> UpdateItemsAsync(QPointer<BookListViewModel> self, std::shared_ptr<Plan> plan,
                                              quint64 generation);
    void ApplyPlan(const Plan& plan);
    Model::ShelfPtr ResolveSourceShelf() const;

    bool _isRefreshing = false;
    bool _isBackgroundRefreshing = false;
    ViewModelListModel* _items;
    // The tiles' parent. The script engine keeps the wrapper of a child of a C++-owned object
    // for the object's whole life and marks it at every collection: a long shelf scrolled
    // through would make every collection longer. This holder counts as script-owned and is
    // never handed to QML (so never collected): a tile's wrapper lives only while a delegate
    // or a script holds it, and the tiles stay this list's own.
    std::unique_ptr<QObject> _tileOwner;
    bool _currentViewHasComicBooks = false;
    // The shelf given to LoadShelf, before filtering, found again after a refresh.
    Model::ShelfPtr _sourceShelf;
    QString _sourceShelfPath;
    bool _sourceFiltered = false;
    // Counts list changes: the pool's answer for an older one is dropped.
    quint64 _listGeneration = 0;
    std::vector<Framework::Utils::EventSubscription> _librarySubscriptions;
    int _selectedCount = 0;
    bool _refilterQueued = false;
    // Book id -> the tiles that show its thumbnail.
    QHash<QUuid, QList<QPointer<LibraryItemViewModel>>> _thumbnailIndex;
    bool _thumbnailIndexDirty = true;
    void Library_EndGenerateThumbnails();
    void Refilter();
};

} // namespace Quillbeck::Vellix::App::Mvvm
