/*
 * Builds a search result tile in two steps, construction and then filling from the book, and
 * announces changes of its refine flag.
 */
#include "Mvvm/SearchItemViewModel.h"

namespace Quillbeck::Vellix::App::Mvvm {

SearchItemViewModel* SearchItemViewModel::CreateFromBook(const Model::BookPtr& book, Model::Library* library,
                                                         QObject* parent)
{
    auto* tile = new SearchItemViewModel(library, parent);
    tile->InitializeFromBook(book);
    return tile;
}

void SearchItemViewModel::SetIsRefineSearchItem(bool value)
{
    // The signal goes out even when the value stays the same.
    _isRefineSearchItem = value;
    OnPropertyChanged(QStringLiteral("IsRefineSearchItem"));
}

} // namespace Quillbeck::Vellix::App::Mvvm
