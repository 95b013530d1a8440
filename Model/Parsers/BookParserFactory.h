#pragma once
#include "Model/BookType.h"
#include "Model/Parsers/IBookParser.h"

#include <memory>

namespace Quillbeck::Vellix::Model {
class Book;
}

namespace Quillbeck::Vellix::Model::Parsers {

// Chooses the parser class from the book's type: a new parser on every call, nothing for a
// type no parser reads (callers treat the book as unreadable). The four archive types share
// CbzParser, which recognises the archive kind from the content, never from the type.
class BookParserFactory
{
public:
    static std::unique_ptr<IBookParser> GetParser(const Book& book);
    static std::unique_ptr<IBookParser> GetParser(BookType type);
};

} // namespace Quillbeck::Vellix::Model::Parsers
