/*
 * Builds reduced copies of shelves and book lists that hold only the books the kids corner may
 * show, leaving the originals untouched.
 */
#include "Common/KidsCornerFilter.h"

namespace Quillbeck::Vellix::App::Common {

Model::ShelfPtr KidsCornerFilter::Filter(const Model::ShelfPtr& shelf)
{
    if (!shelf)
        return nullptr;
    auto copy = std::make_shared<Model::Shelf>();
    copy->Id = shelf->Id;
    copy->Name = shelf->Name;
    copy->BackgroundSourceId = shelf->BackgroundSourceId;
    copy->IsCurrentlyReadingShelf = shelf->IsCurrentlyReadingShelf;
    copy->Color = shelf->Color;
    for (const auto& book : shelf->Books)
        if (book && IsVisible(*book))
            copy->Books.push_back(book);
    for (const auto& child : shelf->Shelves) {
        auto filtered = Filter(child);
        // The count is taken after filtering, so a child shelf whose books are all hidden is
        // dropped. The top shelf is not tested and comes back even when empty.
        if (filtered && filtered->AllBooksCount() > 0)
            copy->Shelves.push_back(std::move(filtered));
    }
    return copy;
}

std::vector<Model::BookPtr> KidsCornerFilter::Filter(const std::vector<Model::BookPtr>& books)
{
    std::vector<Model::BookPtr> kept;
    for (const auto& book : books)
        if (book && IsVisible(*book))
            kept.push_back(book);
    return kept;
}

} // namespace Quillbeck::Vellix::App::Common
