#pragma once
#include "Model/Folder.h"
#include "Model/Shelf.h"

#include <vector>

namespace Quillbeck::Vellix::Model::Storage {

// What the library file holds: the library folders and the root of the shelf tree.
struct LibraryData
{
    std::vector<Folder> Folders;
    ShelfPtr Shelf;
};

} // namespace Quillbeck::Vellix::Model::Storage
