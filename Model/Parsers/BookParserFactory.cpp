/*
 * Turns a book type into a parser object through one switch; the overload for a book only passes
 * on its Type.
 */
#include "Model/Parsers/BookParserFactory.h"

#include "Model/Book.h"
#include "Model/Parsers/CbzParser.h"
#include "Model/Parsers/EPubParser.h"
#include "Model/Parsers/FolderParser.h"
#include "Model/Parsers/PdfParser.h"

namespace Quillbeck::Vellix::Model::Parsers {

std::unique_ptr<IBookParser> BookParserFactory::GetParser(BookType type)
{
    switch (type) {
    case BookType::Cbr:
    case BookType::Cbz:
    case BookType::Cb7:
    case BookType::Cbt:
        return std::make_unique<CbzParser>();
    case BookType::Folder:
        return std::make_unique<FolderParser>();
    case BookType::Pdf:
        return std::make_unique<PdfParser>();
    case BookType::Epub:
        return std::make_unique<EPubParser>();
    // Because of this default, the compiler does not point out a BookType member without a case;
    // such a type gives null.
    default:
        return nullptr;
    }
}

std::unique_ptr<IBookParser> BookParserFactory::GetParser(const Book& book)
{
    return GetParser(book.Type);
}

} // namespace Quillbeck::Vellix::Model::Parsers
