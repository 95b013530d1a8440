#pragma once
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

class QPdfDocument;
class QPDF;

namespace Quillbeck::Vellix::Model::Parsers {

// The opened PDF behind PdfParser: Qt Pdf (PDFium) renders pages; when it refuses the file,
// qpdf reads it and hands out the first JPEG image of a page instead. Blocking: every call
// runs on the pool. Calls are serialised by an internal lock, so one document may serve
// several pool tasks.
class PdfParserDocument
{
public:
    enum class Mode { Primary, Fallback };

    // Opens the file. Failures: FileNotFoundException; NotSupportedException when the
    // document needs a password; FormatException when neither reader accepts it.
    static std::shared_ptr<PdfParserDocument> Open(const QString& path);

    ~PdfParserDocument();
    PdfParserDocument(const PdfParserDocument&) = delete;
    PdfParserDocument& operator=(const PdfParserDocument&) = delete;

    Mode GetMode() const { return _mode; }
    int PageCount() const { return _pageCount; }

    // The page as encoded image bytes. Primary mode: rendered at the target width (the
    // height follows the aspect ratio), else at the target height, else at the natural size
    // (96 dpi), on white, as JPEG. Fallback mode: the raw /DCTDecode stream of the page's
    // first image XObject, resized when a target is given and the image is larger; nothing
    // when the page has no such image. An index outside the document throws
    // ArgumentOutOfRangeException.
    std::optional<QByteArray> GetPage(int index, std::optional<int> targetWidth, std::optional<int> targetHeight);

    // Primary mode: the rendered page on white (Format_RGB32) at the size chosen as above.
    QImage RenderOnWhite(int index, std::optional<int> targetWidth, std::optional<int> targetHeight);

    // The pixel size a render gets for these targets (primary mode), at most 8192 x 8192
    // pixels in area, the aspect ratio kept.
    QSize RenderSize(int index, std::optional<int> targetWidth, std::optional<int> targetHeight) const;

private:
    PdfParserDocument() = default;
    void CheckIndex(int index) const;
    QSize RenderSizeLocked(int index, std::optional<int> targetWidth, std::optional<int> targetHeight) const;
    std::optional<QByteArray> FirstJpegImage(int index);

    Mode _mode = Mode::Primary;
    int _pageCount = 0;
    std::unique_ptr<QPdfDocument> _doc;
    std::unique_ptr<QPDF> _fallBackdoc;
    mutable std::mutex _lock;
};

} // namespace Quillbeck::Vellix::Model::Parsers
