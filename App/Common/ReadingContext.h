#pragma once
#include "Model/Book.h"

namespace Quillbeck::Vellix::App::Common {

// What the reading page records as the page to show at the next launch.
class ReadingContext
{
public:
    // Sets Settings.Context to Read with the book's id; an isolated book (a file opened
    // outside the library) is not recorded, since the next start could not find it. True
    // when the settings changed and need saving.
    static bool RecordReadContext(const Model::Book& book);
};

} // namespace Quillbeck::Vellix::App::Common
