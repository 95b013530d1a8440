#pragma once

namespace Quillbeck::Vellix::Model::Storage::Sync {

// What a shared status stands for: a book file, or a book that is a folder of images.
enum class BookSyncItemType { File = 0, Folder = 1 };

} // namespace Quillbeck::Vellix::Model::Storage::Sync
