#pragma once
#include "Model/Shelf.h"

#include <vector>

namespace Quillbeck::Vellix::App::Common {

// What the kids corner may show: the books marked available there, and the shelves that
// hold such books. Every list of the library goes through it while the kids corner runs.
class KidsCornerFilter
{
public:
    static bool IsVisible(const Model::Book& book) { return book.IsAvailableInKidsCorner; }
    // A filtered copy of the tree that shares the books (same ids, names and backgrounds).
    static Model::ShelfPtr Filter(const Model::ShelfPtr& shelf);
    static std::vector<Model::BookPtr> Filter(const std::vector<Model::BookPtr>& books);
};

} // namespace Quillbeck::Vellix::App::Common
