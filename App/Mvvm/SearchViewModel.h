#pragma once
#include "Model/Shelf.h"
#include "Model/SmartViews/SmartView.h"
#include "Mvvm/BackgroundViewModel.h"
#include "Mvvm/LibraryContext.h"
#include "Mvvm/ViewModelListModel.h"

#include <QList>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <optional>

namespace Quillbeck::Vellix::App::Mvvm {

class LibraryItemViewModel;

// The search page's results: the books whose names hold every word of the search text, at
// most 99, in natural order, narrowed by an optional smart view. The names are matched on
// the pool; the tiles are made and published on the main thread. Searches overlap freely:
// only the newest one publishes, and an older one that ends later drops its work. Results
// without a thumbnail get one from the library's low-priority thumbnail loop.
class SearchViewModel : public BackgroundViewModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the search page")
    Q_PROPERTY(QString SearchText READ SearchText WRITE SetSearchText NOTIFY SearchTextChanged)
    Q_PROPERTY(Quillbeck::Vellix::App::Mvvm::ViewModelListModel* SearchResults READ SearchResults NOTIFY SearchResultsChanged)
    Q_PROPERTY(bool NoResults READ NoResults WRITE SetNoResults NOTIFY NoResultsChanged)
    Q_PROPERTY(bool IsSearching READ IsSearching NOTIFY IsSearchingChanged)
public:
    static constexpr int _maxResults = 99;

    explicit SearchViewModel(LibraryContextPtr context, QObject* parent = nullptr);
    ~SearchViewModel() override;

    QString SearchText() const { return _searchText; }
    // A different text (ordinal comparison) runs a search; the same text does nothing.
    void SetSearchText(const QString& value);
    ViewModelListModel* SearchResults() const { return _searchResults; }
    bool NoResults() const { return _noResults; }
    void SetNoResults(bool value);
    bool IsSearching() const { return _running > 0; }

    // The shelf searched; none means the library's root shelf.
    Model::ShelfPtr Shelf;
    // Applied after the search filter; none means no filter.
    std::optional<Model::SmartViews::SmartView> SmartView;

    // Starts a search of the current text and returns at once.
    void RefreshResults();
    // The same, awaitable (tests, benchmarks).
    QCoro::Task<void> RefreshResultsAsync();
    void ClearItemsList();
    QList<LibraryItemViewModel*> Results() const;

    // Searches started and searches whose results were shown (tests).
    int SearchesStarted() const { return _started; }
    int SearchesPublished() const { return _published; }

Q_SIGNALS:
    void SearchTextChanged();
    void SearchResultsChanged();
    void NoResultsChanged();
    void IsSearchingChanged();
    void SearchFinished();

protected:
    void OnDispose() override;

private:
    QCoro::Task<void> Search(quint64 generation, QString text);
    QCoro::Task<void> GetItemsImages(QList<QPointer<LibraryItemViewModel>> items);

    // The results' books that have no thumbnail yet go to the library's loop.
    void GenerateMissingThumbnails(const QList<LibraryItemViewModel*>& tiles);

    QString _searchText;
    ViewModelListModel* _searchResults = nullptr;
    bool _noResults = false;
    quint64 _generation = 0;
    int _running = 0;
    int _started = 0;
    int _published = 0;
    // This view model has started the thumbnail loop.
    bool _generating = false;
};

} // namespace Quillbeck::Vellix::App::Mvvm
