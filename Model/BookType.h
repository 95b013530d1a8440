#pragma once

namespace Quillbeck::Vellix::Model {

// The format of a book; the values are stored in the database and must not change.
enum class BookType : int {
    Cbr = 0,
    Cbz = 1,
    Cb7 = 2,
    Cbt = 3,
    Pdf = 4,
    Folder = 5,
    Epub = 6,
    Unknown = 7,
};

} // namespace Quillbeck::Vellix::Model
