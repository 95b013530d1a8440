/*
 * Runs searches whose matching may end in a different order than it began. A changed text goes
 * through RefreshResults to Search, which collects candidates, has their names matched on the
 * pool, then replaces the tiles and starts their images and missing thumbnails. `_generation`
 * decides which search may publish, and `_running` counts those still waiting. After a wait the
 * code first tests a QPointer to the view model, which may have been destroyed in the meantime.
 */
#include "Mvvm/SearchViewModel.h"

#include "Common/KidsCornerFilter.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Library.h"
#include "Model/Settings.h"
#include "Mvvm/SearchItemViewModel.h"
#include "Mvvm/LibraryItemViewModel.h"
#include "Mvvm/SearchMatcher.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSearch, "vellix.search")

namespace Quillbeck::Vellix::App::Mvvm {

using Framework::Utils::ThreadHelper;

SearchViewModel::SearchViewModel(LibraryContextPtr context, QObject* parent)
    : BackgroundViewModel(std::move(context), parent), _searchResults(new ViewModelListModel(this))
{
}

SearchViewModel::~SearchViewModel()
{
    ClearItemsList();
}

void SearchViewModel::SetSearchText(const QString& value)
{
    if (value == _searchText)
        return;
    _searchText = value;
    OnPropertyChanged(QStringLiteral("SearchText"));
    RefreshResults();
}

void SearchViewModel::SetNoResults(bool value)
{
    _noResults = value;
    OnPropertyChanged(QStringLiteral("NoResults"));
}

void SearchViewModel::RefreshResults()
{
    ThreadHelper::FireAndForget(RefreshResultsAsync(), "search");
}

QCoro::Task<void> SearchViewModel::RefreshResultsAsync()
{
    // Without a shelf of its own or a library root there is nothing to search, and the shown state
    // stays untouched.
    if (!Shelf && !_context->Library().Shelf)
        co_return;
    if (_searchText.isEmpty())
        co_return;
    SetNoResults(false);
    // The number is raised before Search begins, so a search still waiting finds its own number
    // outdated when it resumes.
    co_await Search(++_generation, _searchText);
}

QList<LibraryItemViewModel*> SearchViewModel::Results() const
{
    return _searchResults->ItemsAs<LibraryItemViewModel>();
}

void SearchViewModel::ClearItemsList()
{
    if (!_searchResults)
        return;
    // The list is emptied first, so the model no longer holds tiles that are being disposed.
    // Deletion is left to the event loop, because a tile may still be in use further up the call
    // stack.
    const auto tiles = _searchResults->TakeAll();
    for (auto* tile : tiles) {
        tile->Dispose();
        tile->deleteLater();
    }
}

namespace {

// Two parallel lists: Names[i] belongs to Books[i]. They must grow together, as the matcher
// returns bare positions.
struct Candidates
{
    std::vector<Model::BookPtr> Books;
    QStringList Names;
};

} // namespace

QCoro::Task<void> SearchViewModel::Search(quint64 generation, QString text)
{
    // Guards the members after the wait below; `this` must not be used there before it is tested.
    QPointer<SearchViewModel> self(this);
    ++_started;
    ++_running;
    Q_EMIT IsSearchingChanged();
    // The tree and the books belong to the main thread: the pool gets copies of the names.
    Model::Library& library = _context->Library();
    const Model::ShelfPtr root = Shelf ? Shelf : library.Shelf;
    const bool showHidden = _context->Settings().ShowHiddenElements;
    const bool kidsCorner = _context->IsRunningInKidsCorner();
    Candidates candidates;
    if (root) {
        for (const auto& book : root->GetAllBooks()) {
            if (!book || (!showHidden && book->IsHidden))
                continue;
            if (kidsCorner && !Common::KidsCornerFilter::IsVisible(*book))
                continue;
            // The smart view narrows the candidates before the matching, so the 99 places go only
            // to books it accepts.
            if (SmartView && !SmartView->IsMatch(*book))
                continue;
            candidates.Books.push_back(book);
            candidates.Names.append(book->FriendlyName);
        }
    }
    auto find = [](const QStringList& names, const QString& query) {
        return SearchMatcher::Find(names, query, _maxResults);
    };
    std::vector<int> found;
    // A failure is held back until the running count has gone down; letting it escape at once
    // would leave IsSearching on for good.
    std::exception_ptr failure;
    try {
        found = co_await ThreadHelper::RunOnPool(std::move(find), candidates.Names, text);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    --_running;
    Q_EMIT IsSearchingChanged();
    if (failure)
        std::rethrow_exception(failure);
    // A newer search has started since: its results are the ones to show.
    if (generation != _generation || IsDisposed()) {
        qCDebug(lcSearch) << "Dropped the results of an older search";
        Q_EMIT SearchFinished();
        co_return;
    }
    // The previous tiles are removed only now, so they stay visible while a search runs and when
    // it fails or is outdated.
    ClearItemsList();
    QList<ViewModelBase*> tiles;
    for (int index : found) {
        // `index` is a position in Names and so picks the matching book. The tiles get the list
        // model as their parent.
        auto* tile = SearchItemViewModel::CreateFromBook(candidates.Books[size_t(index)], &library, _searchResults);
        tile->SetMasterViewModel(this);
        tile->SetIsSearchResult(true);
        tiles.append(tile);
    }
    _searchResults->Reset(tiles);
    ++_published;
    OnPropertyChanged(QStringLiteral("SearchResults"));
    if (tiles.isEmpty())
        SetNoResults(true);
    Q_EMIT SearchFinished();
    // Weak pointers, because a later search can delete these tiles while their images are still
    // loading.
    QList<QPointer<LibraryItemViewModel>> items;
    for (auto* tile : _searchResults->ItemsAs<LibraryItemViewModel>())
        items.append(QPointer<LibraryItemViewModel>(tile));
    ThreadHelper::FireAndForget(GetItemsImages(std::move(items)), "search thumbnails");
    GenerateMissingThumbnails(Results());
}

void SearchViewModel::GenerateMissingThumbnails(const QList<LibraryItemViewModel*>& tiles)
{
    // The loop of an earlier search works for results no longer shown (a stop reaches only
    // loops already started: asking when none runs does no harm).
    if (_generating)
        _context->StopThumbnailsGeneration();
    // A temporary shelf serves as the work list for the thumbnail loop; it is not added to the
    // library here.
    auto shelf = std::make_shared<Model::Shelf>();
    for (auto* tile : tiles) {
        const auto& book = tile->SourceBook();
        // A remote book counts only once it is downloaded, and a book that has reached the failure
        // limit is not tried again.
        if (book && !book->HasThumbnail && (!book->IsRemote || book->IsDownloaded)
            && book->FailedThumbnailCount < Model::Library::MaxFailedThumbnailCount)
            shelf->Books.push_back(book);
    }
    if (shelf->Books.empty())
        return;
    _generating = true;
    ThreadHelper::FireAndForget(_context->GenerateThumbnails(std::move(shelf)), "search result thumbnails");
}

// Loads the images one after the other in result order. Both the view model and the tile are
// tested again after each wait, since either can disappear during it.
QCoro::Task<void> SearchViewModel::GetItemsImages(QList<QPointer<LibraryItemViewModel>> items)
{
    QPointer<SearchViewModel> self(this);
    for (const auto& tile : items) {
        if (!self || self->IsDisposed())
            co_return;
        if (!tile)
            continue;
        co_await tile->GetImage();
        if (tile && tile->IsRemote() && tile->IsDownloading())
            ThreadHelper::FireAndForget(tile->TryResumeDownload(), "resume download");
    }
}

void SearchViewModel::OnDispose()
{
    // Set before the cleanup: searches and image loading still in progress test for disposal when
    // they resume, and must not fill the list again.
    _isDisposed = true;
    if (_generating)
        _context->StopThumbnailsGeneration();
    ClearItemsList();
    BackgroundViewModel::OnDispose();
}

} // namespace Quillbeck::Vellix::App::Mvvm
