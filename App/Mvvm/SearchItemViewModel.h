/*
 * Extends the library tile with a factory that fills it from a book and with one notifying flag,
 * off until set.
 */
#pragma once
#include "Mvvm/LibraryItemViewModel.h"

namespace Quillbeck::Vellix::App::Mvvm {

// A tile of the search results.
class SearchItemViewModel : public LibraryItemViewModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Tiles are made by the view models")
    Q_PROPERTY(bool IsRefineSearchItem READ IsRefineSearchItem WRITE SetIsRefineSearchItem NOTIFY IsRefineSearchItemChanged)
public:
    using LibraryItemViewModel::LibraryItemViewModel;

    // The new tile is handed to `parent`; without one, the caller has to see to its deletion.
    static SearchItemViewModel* CreateFromBook(const Model::BookPtr& book, Model::Library* library,
                                               QObject* parent = nullptr);

    bool IsRefineSearchItem() const { return _isRefineSearchItem; }
    void SetIsRefineSearchItem(bool value);

Q_SIGNALS:
    void IsRefineSearchItemChanged();

private:
    bool _isRefineSearchItem = false;
};

} // namespace Quillbeck::Vellix::App::Mvvm
