#pragma once
#include "Model/Parsers/IBookParser.h"

#include <memory>

namespace Quillbeck::Vellix::Model::Parsers {

class PdfParserDocument;

// PDF books. Pages are rendered by Qt Pdf at the requested size (the only parser that
// honours PageRequest's target) and handed out as JPEG on a white background. A file that
// Qt Pdf refuses is read with qpdf instead, and each page then gives the raw JPEG of its
// first /DCTDecode image XObject (resized when a target asks for a smaller one).
//
// The document stays open from Open to Dispose. Failures: FileNotFoundException,
// NotSupportedException for a document that needs a password, FormatException when neither
// reader accepts the file or a page has nothing to show (fallback mode, no JPEG image).
class PdfParser final : public IBookParser
{
public:
    PdfParser();
    ~PdfParser() override;

    QCoro::Task<void> Open(QString path) override;
    int GetPageCount() const override;
    QCoro::Task<PageInfoPtr> GetPage(PageRequest pageRequest) override;
    // Opens the document when it is not open yet; page 1 at its natural size (or its first
    // JPEG image); nothing for a document without pages or without an image to show.
    QCoro::Task<PageInfoPtr> GetThumbnail(QString path) override;
    void Dispose() override;

    // The page rendered at the request's target on white, as a picture for the screen:
    // nothing is encoded. A null image when qpdf reads the file (GetPage then gives the
    // page's own JPEG). Fails and is cancelled as GetPage is.
    QCoro::Task<QImage> GetPageImage(PageRequest pageRequest);

    // True once Qt Pdf refused the file and qpdf reads it.
    bool UsesFallbackParser() const;

    struct State;

private:
    std::shared_ptr<State> _state;
};

} // namespace Quillbeck::Vellix::Model::Parsers
