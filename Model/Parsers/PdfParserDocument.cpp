#include "Model/Parsers/PdfParserDocument.h"

#include "Framework/Graphics/ImageCodec.h"
#include "Framework/Graphics/ImageOperations.h"
#include "Framework/Utils/Exceptions.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPainter>
#include <QPdfDocument>

// The build is meant to define this for every qpdf user; keep the headers quiet if it does not.
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cmath>

Q_LOGGING_CATEGORY(lcPdfParser, "vellix.parsers.pdf")

using namespace Quillbeck::Framework::Utils;
using Quillbeck::Framework::Graphics::ImageCodec;
using Quillbeck::Framework::Graphics::ImageOperations;

namespace Quillbeck::Vellix::Model::Parsers {

namespace {

const char* const PasswordMessage = "The PDF document is protected by a password.";

// Pages are rendered at their natural size in device-independent pixels (96 per inch).
constexpr double PixelsPerPoint = 96.0 / 72.0;
// 8192 x 8192: far above any screen, far below what would exhaust memory.
constexpr double MaxRenderPixels = 8192.0 * 8192.0;

QString ErrorName(QPdfDocument::Error error)
{
    switch (error) {
    case QPdfDocument::Error::None: return QStringLiteral("none");
    case QPdfDocument::Error::Unknown: return QStringLiteral("unknown");
    case QPdfDocument::Error::DataNotYetAvailable: return QStringLiteral("data not yet available");
    case QPdfDocument::Error::FileNotFound: return QStringLiteral("file not found");
    case QPdfDocument::Error::InvalidFileFormat: return QStringLiteral("invalid file format");
    case QPdfDocument::Error::IncorrectPassword: return QStringLiteral("incorrect password");
    case QPdfDocument::Error::UnsupportedSecurityScheme: return QStringLiteral("unsupported security scheme");
    }
    return QStringLiteral("?");
}

bool IsDctDecode(QPDFObjectHandle filter)
{
    if (filter.isName())
        return filter.getName() == "/DCTDecode";
    // A one-element filter array holds the same bytes as the bare name.
    if (filter.isArray() && filter.getArrayNItems() == 1) {
        QPDFObjectHandle only = filter.getArrayItem(0);
        return only.isName() && only.getName() == "/DCTDecode";
    }
    return false;
}

bool HasPdfHeader(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true; // let the readers report why
    return file.read(1024).contains("%PDF");
}

} // namespace

std::shared_ptr<PdfParserDocument> PdfParserDocument::Open(const QString& path)
{
    if (path.isEmpty())
        throw ArgumentException("path can't be null or empty");
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        throw FileNotFoundException("The PDF file " + path.toStdString() + " was not found.");

    std::shared_ptr<PdfParserDocument> document(new PdfParserDocument());
    // PDFium refuses a file without "%PDF" in its first 1024 bytes; Qt Pdf 6.4 leaks a little
    // on every refused load, so such files go straight to qpdf.
    QPdfDocument::Error primaryError = QPdfDocument::Error::InvalidFileFormat;
    if (HasPdfHeader(path)) {
        auto doc = std::make_unique<QPdfDocument>();
        primaryError = doc->load(path);
        if (primaryError == QPdfDocument::Error::None && doc->status() == QPdfDocument::Status::Ready) {
            document->_mode = Mode::Primary;
            document->_pageCount = doc->pageCount();
            document->_doc = std::move(doc);
            return document;
        }
    }
    qCInfo(lcPdfParser) << "Qt Pdf refused" << path << "(" << ErrorName(primaryError) << "); trying qpdf";

    // qpdf reads stream contents from the file on demand, so the file stays open with the
    // document and pages are never held in memory.
    auto fallback = std::make_unique<QPDF>();
    fallback->setSuppressWarnings(true);
    try {
        fallback->processFile(QFile::encodeName(path).constData(), nullptr);
        document->_pageCount = int(fallback->getAllPages().size());
    } catch (const QPDFExc& e) {
        if (e.getErrorCode() == qpdf_e_password)
            throw NotSupportedException(PasswordMessage);
        throw FormatException(std::string("The PDF document can't be read: ") + e.what());
    } catch (const std::exception& e) {
        throw FormatException(std::string("The PDF document can't be read: ") + e.what());
    }
    if (primaryError == QPdfDocument::Error::IncorrectPassword
        || primaryError == QPdfDocument::Error::UnsupportedSecurityScheme) {
        // qpdf opened it without a password, but the content may still be unreadable to us.
        qCInfo(lcPdfParser) << "qpdf opened the encrypted document" << path;
    }
    document->_mode = Mode::Fallback;
    document->_fallBackdoc = std::move(fallback);
    return document;
}

PdfParserDocument::~PdfParserDocument() = default;

void PdfParserDocument::CheckIndex(int index) const
{
    if (index < 0 || index >= _pageCount)
        throw ArgumentOutOfRangeException("Page index " + std::to_string(index) + " is outside the document's "
                                          + std::to_string(_pageCount) + " pages.");
}

QSize PdfParserDocument::RenderSize(int index, std::optional<int> targetWidth, std::optional<int> targetHeight) const
{
    std::lock_guard guard(_lock);
    CheckIndex(index);
    if (!_doc)
        throw InvalidOperationException("The document is not rendered by Qt Pdf.");
    const QSizeF points = _doc->pagePointSize(index);
    if (points.width() <= 0 || points.height() <= 0)
        throw FormatException("Page " + std::to_string(index) + " has no size.");
    if ((targetWidth && *targetWidth <= 0) || (targetHeight && *targetHeight <= 0))
        throw ArgumentOutOfRangeException("The target size must be positive.");
    const double ratio = points.height() / points.width();
    double width = points.width() * PixelsPerPoint;
    double height = points.height() * PixelsPerPoint;
    if (targetWidth) {
        width = *targetWidth;
        height = width * ratio;
    } else if (targetHeight) {
        height = *targetHeight;
        width = height / ratio;
    }
    // The page size comes from the file: a poster-sized page must not ask for gigabytes.
    if (width * height > MaxRenderPixels) {
        const double scale = std::sqrt(MaxRenderPixels / (width * height));
        width *= scale;
        height *= scale;
    }
    return QSize(std::max(1, int(std::lround(width))), std::max(1, int(std::lround(height))));
}

QImage PdfParserDocument::RenderOnWhite(int index, std::optional<int> targetWidth, std::optional<int> targetHeight)
{
    const QSize size = RenderSize(index, targetWidth, targetHeight);
    std::lock_guard guard(_lock);
    QImage rendered = _doc->render(index, size);
    if (rendered.isNull())
        throw FormatException("Page " + std::to_string(index) + " could not be rendered at "
                              + std::to_string(size.width()) + "x" + std::to_string(size.height()) + ".");
    // PDFium leaves unpainted areas transparent; a JPEG would turn them black. The page is
    // laid on white in place, in one pass over its pixels.
    const bool premultiplied = rendered.format() == QImage::Format_ARGB32_Premultiplied;
    QImage page = premultiplied || rendered.format() == QImage::Format_ARGB32
        ? std::move(rendered)
        : rendered.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const bool straight = !premultiplied && page.format() == QImage::Format_ARGB32;
    for (int y = 0; y < page.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 0, width = page.width(); x < width; ++x) {
            const QRgb pixel = line[x];
            const uint alpha = qAlpha(pixel);
            if (alpha == 255) {
                continue;
            }
            const uint inverse = 255u - alpha;
            const auto lay = [straight, alpha, inverse](uint c) {
                return (straight ? (c * alpha + 127) / 255 : c) + inverse;
            };
            line[x] = 0xff000000u | (lay(qRed(pixel)) << 16) | (lay(qGreen(pixel)) << 8) | lay(qBlue(pixel));
        }
    }
    page.reinterpretAsFormat(QImage::Format_RGB32);
    return page;
}

std::optional<QByteArray> PdfParserDocument::GetPage(int index, std::optional<int> targetWidth,
                                                     std::optional<int> targetHeight)
{
    if (_mode == Mode::Primary)
        return ImageCodec::EncodeJpeg(RenderOnWhite(index, targetWidth, targetHeight));

    std::optional<QByteArray> jpeg;
    {
        std::lock_guard guard(_lock);
        CheckIndex(index);
        jpeg = FirstJpegImage(index);
    }
    if (!jpeg || (!targetWidth && !targetHeight))
        return jpeg;
    const auto toUnsigned = [](std::optional<int> v) -> std::optional<quint32> {
        if (!v)
            return std::nullopt;
        if (*v <= 0)
            throw ArgumentOutOfRangeException("The target size must be positive.");
        return quint32(*v);
    };
    if (auto resized = ImageOperations::Resize(*jpeg, toUnsigned(targetWidth), toUnsigned(targetHeight)))
        return resized;
    return jpeg;
}

std::optional<QByteArray> PdfParserDocument::FirstJpegImage(int index)
{
    try {
        QPDFObjectHandle page = _fallBackdoc->getAllPages().at(size_t(index));
        // Resources may be inherited from the page tree.
        QPDFObjectHandle resources = QPDFPageObjectHelper(page).getAttribute("/Resources", false);
        if (!resources.isDictionary())
            return std::nullopt;
        QPDFObjectHandle xobjects = resources.getKey("/XObject");
        if (!xobjects.isDictionary())
            return std::nullopt;
        for (auto& [name, value] : xobjects.getDictAsMap()) {
            if (!value.isIndirect() || !value.isStream())
                continue;
            QPDFObjectHandle dict = value.getDict();
            QPDFObjectHandle subtype = dict.getKey("/Subtype");
            if (!subtype.isName() || subtype.getName() != "/Image" || !IsDctDecode(dict.getKey("/Filter")))
                continue;
            std::shared_ptr<Buffer> raw = value.getRawStreamData();
            return QByteArray(reinterpret_cast<const char*>(raw->getBuffer()), qsizetype(raw->getSize()));
        }
        return std::nullopt;
    } catch (const QPDFExc& e) {
        throw FormatException("Page " + std::to_string(index) + " of the PDF document can't be read: " + e.what());
    } catch (const std::logic_error& e) {
        throw FormatException("Page " + std::to_string(index) + " of the PDF document can't be read: " + e.what());
    }
}

} // namespace Quillbeck::Vellix::Model::Parsers
