/*
 * Compares before writing: an isolated book, one without an id or one already recorded leaves the
 * settings untouched, so true stands for a real change.
 */
#include "Common/ReadingContext.h"

#include "Model/Settings.h"

namespace Quillbeck::Vellix::App::Common {

bool ReadingContext::RecordReadContext(const Model::Book& book)
{
    if (book.IsIsolatedFile() || book.Id.isNull())
        return false;
    auto& settings = Model::Settings::Instance();
    if (settings.Context == Model::AppContext::Read && settings.BookId == book.Id)
        return false;
    settings.Context = Model::AppContext::Read;
    settings.BookId = book.Id;
    return true;
}

} // namespace Quillbeck::Vellix::App::Common
