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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// One pixel over white: straight colours are weighted by their alpha first, rounded to the
// nearest; premultiplied ones already are.
inline QRgb OnWhite(QRgb pixel, bool straight)
{
    const uint alpha = qAlpha(pixel);
    const uint inverse = 255u - alpha;
    const auto lay = [straight, alpha](uint c) { return straight ? (c * alpha + 127) / 255 : c; };
    return 0xff000000u | ((lay(qRed(pixel)) + inverse) << 16) | ((lay(qGreen(pixel)) + inverse) << 8)
        | (lay(qBlue(pixel)) + inverse);
}

// A line of ARGB32 pixels laid on white in place, four at a time where the CPU allows; the
// same figures as OnWhite to the last bit. Opaque runs are only read, and fully transparent
// ones become white without arithmetic, which is what most of a page is.
void LayOnWhite(QRgb* line, int width, bool straight)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i alphaMask = _mm_set1_epi32(int(0xff000000u));
    const __m128i colourMask = _mm_set1_epi32(0x00ffffff);
    const __m128i allOnes = _mm_set1_epi32(-1);
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i half = _mm_set1_epi16(127);
    const __m128i one = _mm_set1_epi16(1);
    // c * a / 255 rounded, exact for every c and a: q = x / 255 = (x + 1 + (x >> 8)) >> 8
    // with x = c * a + 127, which stays within 16 bits.
    const auto weigh = [&](__m128i channels) {
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(channels, 0xff), 0xff);
        __m128i product = channels;
        if (straight) {
            product = _mm_add_epi16(_mm_mullo_epi16(channels, alpha), half);
            product = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(product, one), _mm_srli_epi16(product, 8)), 8);
        }
        return _mm_add_epi16(product, _mm_sub_epi16(full, alpha));
    };
    for (; x + 4 <= width; x += 4) {
        auto* at = reinterpret_cast<__m128i*>(line + x);
        const __m128i pixels = _mm_loadu_si128(at);
        const __m128i alphas = _mm_and_si128(pixels, alphaMask);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(pixels, colourMask), allOnes)) == 0xffff)
            continue;
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alphas, zero)) == 0xffff && straight) {
            _mm_storeu_si128(at, allOnes);
            continue;
        }
        const __m128i low = weigh(_mm_unpacklo_epi8(pixels, zero));
        const __m128i high = weigh(_mm_unpackhi_epi8(pixels, zero));
        _mm_storeu_si128(at, _mm_or_si128(_mm_packus_epi16(low, high), alphaMask));
    }
#endif
    for (; x < width; ++x)
        if (qAlpha(line[x]) != 255)
            line[x] = OnWhite(line[x], straight);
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
    return RenderSizeLocked(index, targetWidth, targetHeight);
}

QSize PdfParserDocument::RenderSizeLocked(int index, std::optional<int> targetWidth, std::optional<int> targetHeight) const
{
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
    QImage rendered;
    QSize size;
    {
        std::lock_guard guard(_lock);
        size = RenderSizeLocked(index, targetWidth, targetHeight);
        rendered = _doc->render(index, size);
    }
    // The rest works on this image alone: other pages of the document may render meanwhile.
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
    const int width = page.width();
    for (int y = 0; y < page.height(); ++y)
        LayOnWhite(reinterpret_cast<QRgb*>(page.scanLine(y)), width, straight);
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
