#include "Model/Parsers/BookParserFactory.h"

#include "Model/Book.h"

#include "Model/Parsers/CbzParser.h"
#include "Model/Parsers/FolderParser.h"

// The PDF and EPUB parsers come from their own branch; each case below is compiled in once
// its header is there.
#if __has_include("Model/Parsers/PdfParser.h")
#include "Model/Parsers/PdfParser.h"
#define VELLIX_HAS_PDF_PARSER 1
#endif
#if __has_include("Model/Parsers/EPubParser.h")
#include "Model/Parsers/EPubParser.h"
#define VELLIX_HAS_EPUB_PARSER 1
#endif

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
#ifdef VELLIX_HAS_PDF_PARSER
    case BookType::Pdf:
        return std::make_unique<PdfParser>();
#endif
#ifdef VELLIX_HAS_EPUB_PARSER
    case BookType::Epub:
        return std::make_unique<EPubParser>();
#endif
    default:
        return nullptr;
    }
}

std::unique_ptr<IBookParser> BookParserFactory::GetParser(const Book& book)
{
    return GetParser(book.Type);
}

} // namespace Quillbeck::Vellix::Model::Parsers
