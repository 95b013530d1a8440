/*
 * Checks PDF reading at two levels: PdfParserDocument, which opens a file and yields pages
 * directly, and PdfParser, which offers the same through awaited calls with cancellation and
 * disposal. A document is either rendered (Primary) or, when the normal route refuses it but its
 * structure can still be read, mined for the JPEG stored on each page (Fallback). The input files
 * are made on the fly: QPdfWriter draws pages with known geometry, HandMadePdf assembles files
 * with exact image bytes and an optional valid header, and Encrypt adds passwords through qpdf.
 * Sizes follow from the page's points and the requested width or height.
 */
#include "Model/Parsers/BookParserFactory.h"
#include "Model/Parsers/PdfParser.h"
#include "Model/Parsers/PdfParserDocument.h"
#include "common/TestSupport.h"

#include "Framework/Graphics/ImageCodec.h"

#include "Framework/Utils/Exceptions.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::Model::Parsers;
using namespace Quillbeck::Framework::Utils;

#if defined(__SANITIZE_ADDRESS__)
// Qt Pdf 6.4 leaks a few hundred bytes inside PDFium whenever it refuses a document (the
// password and damaged-file cases here); that is not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer finds this hook by its C name and ignores leaks whose stack matches the given
    // library name.
    return "leak:libQt6Pdf.so\n";
}
#endif

namespace {

QByteArray Jpeg(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "jpg").write(image);
    return bytes;
}

QImage Decode(const QByteArray& bytes)
{
    return QImage::fromData(bytes);
}

// Returns void because ASSERT_TRUE needs that; a failed assertion leaves only this helper, not the
// calling test. The file is closed on return, so its bytes are on disk before a parser opens it.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A PDF written object by object, so that the image streams hold exactly the bytes given.
struct HandPage
{
    QByteArray dctImage;   // raw JPEG for a /DCTDecode XObject
    QSize imageSize;
    bool flateImage = false; // a /FlateDecode XObject instead
};

// Builds the file in one pass while noting where each object starts, because the cross-reference
// table at the end needs exact byte offsets. Object 1 is the catalog and 2 the page tree; each
// page then adds an optional image, its contents and the page itself. A single page with an image
// thus gets the numbers 3, 4 and 5.
QByteArray HandMadePdf(const QList<HandPage>& pages, bool withHeader)
{
    // Both headers are nine bytes long, so the two variants differ in nothing but the signature
    // and share the same offsets.
    QByteArray out = withHeader ? "%PDF-1.4\n" : "%XYZ-1.4\n";
    QList<qsizetype> offsets;
    // The offset is stored before the body is written, and the list's new length serves as the
    // object number, which starts at 1. Callers use the returned number for references.
    const auto object = [&](const QByteArray& body) {
        offsets.append(out.size());
        out += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
        return offsets.size();
    };
    // Length counts the data alone; the line break before endstream is not part of it.
    const auto stream = [](const QByteArray& dict, const QByteArray& data) {
        return "<< " + dict + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    // The page tree must list page numbers that are not known yet, so a five-letter placeholder
    // holds its place as object 2.
    object("PAGES");
    QByteArray kids;
    for (const HandPage& page : pages) {
        QByteArray resources = "<< >>";
        QByteArray content;
        if (!page.dctImage.isEmpty() || page.flateImage) {
            // The Flate picture has a fixed size of 4 x 4, whatever imageSize says, to match the
            // 48 bytes of RGB data made below.
            const QSize size = page.flateImage ? QSize(4, 4) : page.imageSize;
            QByteArray dict = "/Type /XObject /Subtype /Image /Width " + QByteArray::number(size.width()) + " /Height "
                              + QByteArray::number(size.height()) + " /ColorSpace /DeviceRGB /BitsPerComponent 8";
            QByteArray data;
            if (page.flateImage) {
                dict += " /Filter /FlateDecode";
                // qCompress puts a four-byte length in front of the zlib data; FlateDecode expects
                // the zlib stream alone, so those bytes are cut off.
                data = qCompress(QByteArray(4 * 4 * 3, char(0x80))).mid(4);
            } else {
                dict += " /Filter /DCTDecode";
                data = page.dctImage;
            }
            const qsizetype image = object(stream(dict, data));
            resources = "<< /XObject << /Im0 " + QByteArray::number(image) + " 0 R >> >>";
            // An image is drawn into a unit square, so this matrix scales it to one point per
            // pixel with its corner at the page origin, the lower left.
            content = "q " + QByteArray::number(size.width()) + " 0 0 " + QByteArray::number(size.height())
                      + " 0 0 cm /Im0 Do Q";
        }
        const qsizetype contents = object(stream("", content));
        const qsizetype pageObject =
            object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Resources " + resources + " /Contents "
                   + QByteArray::number(contents) + " 0 R >>");
        kids += QByteArray::number(pageObject) + " 0 R ";
    }
    // The page tree goes second; rewrite its placeholder now that the kids are known.
    const QByteArray pagesBody =
        "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " >>";
    // The search is case-sensitive and only the header and catalog come before, so /Pages in the
    // catalog does not match and image data further on cannot be hit first.
    const qsizetype placeholder = out.indexOf("PAGES");
    out.replace(placeholder, 5, pagesBody);
    // Objects 1 and 2 start before the replaced text and keep their offsets; the later ones move.
    // For one page whose object is number 5 the body is 42 bytes long, so the shift is 37.
    for (qsizetype i = 2; i < offsets.size(); ++i)
        offsets[i] += pagesBody.size() - 5;

    // Must be taken after the replacement, since startxref has to point at the final position of
    // the table.
    const qsizetype xref = out.size();
    // Entry 0 is the head of the free list, hence one entry more than there are objects.
    out += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    // Each entry has to be exactly 20 bytes, ten digits and ten more characters, because readers
    // find entries by multiplication.
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// Pages of 300 x 450 points: a small black square in the top-left corner, the rest unpainted.
void WriteRenderedPdf(const QString& path, int pages)
{
    QPdfWriter writer(path);
    // At 72 dpi one painter unit is one point, so the coordinates below are page points.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(300, 450), QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // Declared after the writer and so destroyed first, which ends the painting and completes the
    // file before the function returns.
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        // The writer starts with a page already open; a call before the first one would add an
        // empty page.
        if (i > 0)
            writer.newPage();
        painter.fillRect(QRectF(0, 0, 30, 30), Qt::black);
    }
}

class PdfParserDocumentTest : public ::testing::Test
{
protected:
    QString Path(const QString& name) const { return _dir.filePath(name); }
    QTemporaryDir _dir;
};

TEST_F(PdfParserDocumentTest, RendersAtTheRequestedSize)
{
    WriteRenderedPdf(Path(QStringLiteral("a.pdf")), 3);
    auto doc = PdfParserDocument::Open(Path(QStringLiteral("a.pdf")));
    EXPECT_EQ(doc->GetMode(), PdfParserDocument::Mode::Primary);
    EXPECT_EQ(doc->PageCount(), 3);

    struct Case
    {
        // An empty optional means that this side is not prescribed.
        std::optional<int> width, height;
        QSize expected;
    };
    // The page is 300 x 450 points, a ratio of 2 to 3. A width of 800 gives 800 * 450 / 300 = 1200
    // rows, even though 600 was asked for. With no target, 300 * 96 / 72 = 400 and 450 * 96 / 72 =
    // 600.
    const Case cases[] = {
        {800, 600, QSize(800, 1200)},            // the width wins, the height follows
        {std::nullopt, 600, QSize(400, 600)},    // height alone
        {std::nullopt, std::nullopt, QSize(400, 600)}, // natural size, 96 dpi
        {1080, std::nullopt, QSize(1080, 1620)},
    };
    for (const Case& c : cases) {
        const auto page = doc->GetPage(1, c.width, c.height);
        ASSERT_TRUE(page.has_value());
        EXPECT_EQ(Decode(*page).size(), c.expected);
    }
}

TEST_F(PdfParserDocumentTest, APosterSizedPageIsRenderedAtABoundedSize)
{
    const QString path = Path(QStringLiteral("poster.pdf"));
    {
        // The inner scope ends painter and writer, so the file is complete before it is opened.
        QPdfWriter writer(path);
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QSizeF(14400, 7200), QPageSize::Point, QString(), QPageSize::ExactMatch));
        QPainter painter(&writer);
        painter.fillRect(QRectF(0, 0, 10, 10), Qt::black);
    }
    auto doc = PdfParserDocument::Open(path);
    // At 96 dpi this page would be 19200 x 9600, about 184 million pixels. The expected size keeps
    // the 2 to 1 shape but holds only about 67 million.
    EXPECT_EQ(doc->RenderSize(0, std::nullopt, std::nullopt), QSize(11585, 5793));
    // A modest explicit width stays below the bound and only the ratio applies.
    EXPECT_EQ(doc->RenderSize(0, 1000, std::nullopt), QSize(1000, 500));
}

TEST_F(PdfParserDocumentTest, UnpaintedAreasAreWhiteNotBlack)
{
    WriteRenderedPdf(Path(QStringLiteral("a.pdf")), 1);
    auto doc = PdfParserDocument::Open(Path(QStringLiteral("a.pdf")));
    // A width of 300 gives one pixel per point, so (5, 5) lies in the black square and (200, 300)
    // in the unpainted part. The thresholds leave room for JPEG loss.
    const QImage page = Decode(doc->GetPage(0, 300, std::nullopt).value());
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(qGray(page.pixel(200, 300)), 245);
    EXPECT_LT(qGray(page.pixel(5, 5)), 30);
}

// Over white, by the book: straight colours weighted by alpha, rounded to the nearest.
QImage OnWhiteReference(QImage rendered)
{
    // The formula below needs straight colours; a premultiplied format would apply alpha twice.
    rendered = rendered.convertToFormat(QImage::Format_ARGB32);
    QImage page(rendered.size(), QImage::Format_RGB32);
    for (int y = 0; y < rendered.height(); ++y)
        for (int x = 0; x < rendered.width(); ++x) {
            const QRgb p = rendered.pixel(x, y);
            const int a = qAlpha(p);
            // Adding 127 before the division rounds to the nearest. For c = 200 and a = 128 that
            // is 25727 / 255 = 100, plus 127 of white, so 227. Alpha 0 gives 255 and alpha 255
            // gives c unchanged.
            const auto lay = [a](int c) { return (c * a + 127) / 255 + 255 - a; };
            page.setPixel(x, y, qRgb(lay(qRed(p)), lay(qGreen(p)), lay(qBlue(p))));
        }
    return page;
}

TEST_F(PdfParserDocumentTest, TranslucentAndUnpaintedAreasAreLaidOnWhiteExactly)
{
    const QString path = Path(QStringLiteral("translucent.pdf"));
    {
        QPdfWriter writer(path);
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QSizeF(300, 450), QPageSize::Point, QString(), QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        painter.setRenderHint(QPainter::Antialiasing);
        // The shapes cover opaque, translucent and antialiased pixels: the strips alone run from
        // alpha 20 to 245, and the lower right corner stays unpainted.
        painter.fillRect(QRectF(0, 0, 120, 120), QColor(200, 30, 60));
        for (int i = 0; i < 6; ++i)
            painter.fillRect(QRectF(20 + i * 40, 150, 30, 200), QColor(10 + i * 40, 220 - i * 30, 90, 20 + i * 45));
        painter.setBrush(QColor(0, 0, 255, 128));
        painter.drawEllipse(QRectF(140, 20, 130, 110));
        painter.setPen(QColor(0, 0, 0, 200));
        painter.drawText(QPointF(20, 420), QStringLiteral("Translucent text"));
    }
    auto doc = PdfParserDocument::Open(path);
    // A second document loaded straight through Qt supplies the render with its alpha still in
    // place, as input for the reference.
    QPdfDocument bare;
    ASSERT_EQ(bare.load(path), QPdfDocument::Error::None);
    // Widths that leave a remainder of every kind after groups of four pixels.
    for (const int width : {300, 301, 302, 403}) {
        SCOPED_TRACE(width);
        // The size comes from the parser's document so that both renders cover the same pixel grid
        // and can be compared one to one.
        const QSize size = doc->RenderSize(0, width, std::nullopt);
        const QImage raw = bare.render(0, size);
        QSet<int> alphas;
        for (int y = 0; y < raw.height(); y += 3)
            for (int x = 0; x < raw.width(); ++x)
                alphas.insert(qAlpha(raw.pixel(x, y)));
        // Guards the comparison itself: if the raw render had no clear, opaque and partly covered
        // pixels, equality would say nothing about the blending.
        ASSERT_TRUE(alphas.contains(0) && alphas.contains(255) && alphas.size() > 8) << "the page shows no translucency";

        const QImage expected = OnWhiteReference(raw);
        const QImage page = doc->RenderOnWhite(0, width, std::nullopt);
        ASSERT_EQ(page.format(), QImage::Format_RGB32);
        ASSERT_EQ(page.size(), expected.size());
        // Differences are counted so that a fault gives one failure with a number instead of one
        // for each pixel.
        int differing = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                differing += (page.pixel(x, y) & 0xffffff) != (expected.pixel(x, y) & 0xffffff);
        EXPECT_EQ(differing, 0);
        // The last pixel of the last row falls into the remainder after groups of four when the
        // width leaves one, and nothing is painted there.
        EXPECT_EQ(page.pixel(page.width() - 1, page.height() - 1) & 0xffffff, 0xffffffu);

        // The JPEG is that of the same picture.
        EXPECT_EQ(doc->GetPage(0, width, std::nullopt).value(),
                  Quillbeck::Framework::Graphics::ImageCodec::EncodeJpeg(expected));
    }
}

TEST_F(PdfParserDocumentTest, IndexOutsideTheDocumentFails)
{
    WriteRenderedPdf(Path(QStringLiteral("a.pdf")), 2);
    auto doc = PdfParserDocument::Open(Path(QStringLiteral("a.pdf")));
    EXPECT_THROW(doc->GetPage(2, std::nullopt, std::nullopt), ArgumentOutOfRangeException);
    EXPECT_THROW(doc->GetPage(-1, std::nullopt, std::nullopt), ArgumentOutOfRangeException);
    // The index is valid here; a target width of zero is refused with the same exception type.
    EXPECT_THROW(doc->GetPage(0, 0, std::nullopt), ArgumentOutOfRangeException);
}

TEST_F(PdfParserDocumentTest, FallbackReturnsTheRawJpegOfEachPage)
{
    const QByteArray red = Jpeg(QSize(40, 60), Qt::red);
    const QByteArray big = Jpeg(QSize(400, 600), Qt::blue);
    const QString path = Path(QStringLiteral("noheader.pdf"));
    // Four pages, in order: a small JPEG, a Flate picture, no picture, and a large JPEG. The
    // missing header forces the fallback.
    WriteFile(path, HandMadePdf({{red, QSize(40, 60)}, {{}, {}, true}, {}, {big, QSize(400, 600)}}, false));

    auto doc = PdfParserDocument::Open(path);
    EXPECT_EQ(doc->GetMode(), PdfParserDocument::Mode::Fallback);
    EXPECT_EQ(doc->PageCount(), 4);
    EXPECT_EQ(doc->GetPage(0, std::nullopt, std::nullopt), red);
    // A target larger than the image leaves the bytes as they are.
    EXPECT_EQ(doc->GetPage(0, 800, std::nullopt), red);
    // A page without a usable JPEG is an empty optional at this level, while an index outside the
    // document throws.
    EXPECT_FALSE(doc->GetPage(1, std::nullopt, std::nullopt).has_value()); // FlateDecode only
    EXPECT_FALSE(doc->GetPage(2, std::nullopt, std::nullopt).has_value()); // no image
    EXPECT_EQ(doc->GetPage(3, std::nullopt, std::nullopt), big);
    // Here the target is smaller than the 400 x 600 image, so the JPEG is scaled down in
    // proportion: 600 * 100 / 400 = 150.
    const auto resized = doc->GetPage(3, 100, std::nullopt);
    ASSERT_TRUE(resized.has_value());
    EXPECT_EQ(Decode(*resized).size(), QSize(100, 150));
    EXPECT_THROW(doc->GetPage(4, std::nullopt, std::nullopt), ArgumentOutOfRangeException);
}

TEST_F(PdfParserDocumentTest, TheSameHandMadePdfWithAHeaderIsRendered)
{
    const QString path = Path(QStringLiteral("header.pdf"));
    WriteFile(path, HandMadePdf({{Jpeg(QSize(40, 60), Qt::red), QSize(40, 60)}}, true));
    auto doc = PdfParserDocument::Open(path);
    EXPECT_EQ(doc->GetMode(), PdfParserDocument::Mode::Primary);
    // A width of 100 for 200 points is half a pixel per point, so the image fills columns 0 to 19
    // and rows 120 to 149.
    const QImage page = Decode(doc->GetPage(0, 100, std::nullopt).value());
    EXPECT_EQ(page.size(), QSize(100, 150));
    // The image covers the lower-left 40 x 60 points of the 200 x 300 page.
    EXPECT_GT(qRed(page.pixel(5, 145)), 200);
    EXPECT_GT(qGray(page.pixel(90, 10)), 245);
}

// Rewrites a PDF in memory with encryption. The owner password is fixed; the user password is the
// one needed for opening, and an empty one leaves only the restrictions.
QByteArray Encrypt(const QByteArray& pdf, const char* userPassword)
{
    QPDF in;
    // qpdf reads from this buffer without copying it, so pdf has to outlive the QPDF object.
    in.processMemoryFile("in", pdf.constData(), size_t(pdf.size()));
    QPDFWriter writer(in);
    writer.setOutputMemory();
    writer.setR6EncryptionParameters(userPassword, "owner", true, true, true, true, true, true, qpdf_r3p_full, true);
    writer.write();
    // The buffer is available only after write has finished. The QByteArray takes a copy, since
    // the buffer goes away with this function.
    auto buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

TEST_F(PdfParserDocumentTest, PasswordProtectedDocumentFailsClearly)
{
    const QByteArray plain = HandMadePdf({{Jpeg(QSize(40, 60), Qt::red), QSize(40, 60)}}, true);
    WriteFile(Path(QStringLiteral("locked.pdf")), Encrypt(plain, "secret"));
    // A try block in place of EXPECT_THROW, because the exact message is checked along with the
    // type.
    try {
        PdfParserDocument::Open(Path(QStringLiteral("locked.pdf")));
        FAIL() << "no error";
    } catch (const NotSupportedException& e) {
        EXPECT_STREQ(e.what(), "The PDF document is protected by a password.");
    }
    // Restrictions with an empty user password need no password to read.
    WriteFile(Path(QStringLiteral("restricted.pdf")), Encrypt(plain, ""));
    EXPECT_EQ(PdfParserDocument::Open(Path(QStringLiteral("restricted.pdf")))->PageCount(), 1);
}

TEST_F(PdfParserDocumentTest, UnreadableFilesFailClearly)
{
    const QByteArray good = HandMadePdf({{Jpeg(QSize(40, 60), Qt::red), QSize(40, 60)}}, true);
    // None of these has enough structure left for the fallback. The truncated one keeps its header
    // but loses the cross-reference table and trailer at the end.
    const std::pair<const char*, QByteArray> files[] = {
        {"empty.pdf", QByteArray()},
        {"garbage.pdf", QByteArray("this is not a PDF document")},
        {"truncated.pdf", good.left(good.size() / 2)},
    };
    for (const auto& [name, bytes] : files) {
        WriteFile(Path(QString::fromUtf8(name)), bytes);
        EXPECT_THROW(PdfParserDocument::Open(Path(QString::fromUtf8(name))), FormatException) << name;
    }
    // A missing file is reported apart from a damaged one.
    EXPECT_THROW(PdfParserDocument::Open(Path(QStringLiteral("missing.pdf"))), FileNotFoundException);
}


// The parser on top of the document: the contract's calls, errors and cancellation.
class PdfParserTest : public PdfParserDocumentTest
{
protected:
    QString Rendered(int pages)
    {
        const QString path = Path(QStringLiteral("rendered.pdf"));
        WriteRenderedPdf(path, pages);
        return path;
    }
    // Index 0 holds only a Flate picture and index 1 the red JPEG; the tests below depend on this
    // order.
    QString Fallback()
    {
        const QString path = Path(QStringLiteral("fallback.pdf"));
        WriteFile(path, HandMadePdf({{{}, {}, true}, {_red, QSize(40, 60)}}, false));
        return path;
    }
    const QByteArray _red = Jpeg(QSize(40, 60), Qt::red);
};

TEST_F(PdfParserTest, FactoryGivesThePdfParser)
{
    auto parser = BookParserFactory::GetParser(Quillbeck::Vellix::Model::BookType::Pdf);
    EXPECT_NE(dynamic_cast<PdfParser*>(parser.get()), nullptr);
}

TEST_F(PdfParserTest, OpensCountsAndRendersAtTheTarget)
{
    PdfParser parser;
    VellixTest::Await(parser.Open(Rendered(3)));
    EXPECT_EQ(parser.GetPageCount(), 3);
    EXPECT_FALSE(parser.UsesFallbackParser());
    PageInfoPtr page = VellixTest::Await(parser.GetPage(PageRequest(2, 800, 600)));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Decode(page->Bytes()).size(), QSize(800, 1200));
    page = VellixTest::Await(parser.GetPage(PageRequest(0)));
    EXPECT_EQ(Decode(page->Bytes()).size(), QSize(400, 600));
    EXPECT_THROW(VellixTest::Await(parser.GetPage(PageRequest(3))), ArgumentOutOfRangeException);
}

TEST_F(PdfParserTest, PagesForTheScreenAreRenderedPicturesAndTheFallbackHasNone)
{
    PdfParser parser;
    VellixTest::Await(parser.Open(Rendered(2)));
    const QImage page = VellixTest::Await(parser.GetPageImage(PageRequest(1, 800, std::nullopt)));
    EXPECT_EQ(page.size(), QSize(800, 1200));
    EXPECT_EQ(page.format(), QImage::Format_RGB32);
    EXPECT_THROW(VellixTest::Await(parser.GetPageImage(PageRequest(2))), ArgumentOutOfRangeException);
    PdfParser fallback;
    VellixTest::Await(fallback.Open(Fallback()));
    // A null image is no error here: it tells the caller to get the stored JPEG through GetPage.
    EXPECT_TRUE(VellixTest::Await(fallback.GetPageImage(PageRequest(1))).isNull()) << "the caller takes the JPEG";
    parser.Dispose();
    // After Dispose even a formerly valid index fails with the error for a wrong state, not with
    // the one for a wrong index.
    EXPECT_THROW(VellixTest::Await(parser.GetPageImage(PageRequest(0))), InvalidOperationException);
}

TEST_F(PdfParserTest, ThumbnailOfAnOpenParserUsesTheOpenDocument)
{
    const QString path = Rendered(2);
    PdfParser parser;
    VellixTest::Await(parser.Open(path));
    // With the file gone, a thumbnail can only come from the document already open. The removal is
    // asserted because the test would otherwise prove nothing.
    ASSERT_TRUE(QFile::remove(path));
    PageInfoPtr thumbnail = VellixTest::Await(parser.GetThumbnail(path));
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(Decode(thumbnail->Bytes()).size(), QSize(400, 600));
}

TEST_F(PdfParserTest, ThumbnailOpensTheDocumentWhenNeeded)
{
    PdfParser parser;
    PageInfoPtr thumbnail = VellixTest::Await(parser.GetThumbnail(Rendered(1)));
    ASSERT_NE(thumbnail, nullptr);
    // The document opened for the thumbnail stays open in the parser, unlike with FolderParser,
    // whose count remains 0.
    EXPECT_EQ(parser.GetPageCount(), 1);
}

TEST_F(PdfParserTest, FallbackPagesGiveTheirJpegOrAClearError)
{
    PdfParser parser;
    VellixTest::Await(parser.Open(Fallback()));
    EXPECT_TRUE(parser.UsesFallbackParser());
    EXPECT_EQ(parser.GetPageCount(), 2);
    EXPECT_EQ(VellixTest::Await(parser.GetPage(PageRequest(1)))->Bytes(), _red);
    // A page without a JPEG image is an error, never an empty page.
    try {
        VellixTest::Await(parser.GetPage(PageRequest(0)));
        FAIL() << "no error";
    } catch (const FormatException& e) {
        // The message counts pages from 1, so index 0 is reported as page 1.
        EXPECT_STREQ(e.what(), "Page 1 of the PDF document holds no JPEG image that can be shown.");
    }
    // ... while the thumbnail of such a book is simply absent.
    PdfParser thumbnails;
    EXPECT_EQ(VellixTest::Await(thumbnails.GetThumbnail(Fallback())), nullptr);
}

TEST_F(PdfParserTest, OpenFailuresKeepTheirKind)
{
    const QByteArray plain = HandMadePdf({{_red, QSize(40, 60)}}, true);
    WriteFile(Path(QStringLiteral("locked.pdf")), Encrypt(plain, "secret"));
    WriteFile(Path(QStringLiteral("empty.pdf")), QByteArray());
    {
        PdfParser parser;
        EXPECT_THROW(VellixTest::Await(parser.Open(Path(QStringLiteral("locked.pdf")))), NotSupportedException);
        // A failed Open leaves the parser without pages, so index 0 is out of range; that differs
        // from the state after Dispose.
        EXPECT_EQ(parser.GetPageCount(), 0);
        EXPECT_THROW(VellixTest::Await(parser.GetPage(PageRequest(0))), ArgumentOutOfRangeException);
    }
    PdfParser empty;
    EXPECT_THROW(VellixTest::Await(empty.Open(Path(QStringLiteral("empty.pdf")))), FormatException);
    PdfParser missing;
    // GetThumbnail passes on errors from opening the file; null is kept for a book that opens but
    // has no picture to show.
    EXPECT_THROW(VellixTest::Await(missing.GetThumbnail(Path(QStringLiteral("none.pdf")))), FileNotFoundException);
}

TEST_F(PdfParserTest, CancelledAndDisposedRequestsEndCancelled)
{
    PdfParser parser;
    VellixTest::Await(parser.Open(Rendered(2)));
    PageRequest cancelled(0, 200);
    // Cancelled before the call, so the outcome does not depend on how fast a render is.
    cancelled.Cancel();
    EXPECT_THROW(VellixTest::Await(parser.GetPage(cancelled)), OperationCanceledException);

    // A render still running when the parser is disposed ends cancelled, unless it had
    // already completed; either way nothing freed is touched.
    QCoro::Task<PageInfoPtr> running = parser.GetPage(PageRequest(1, 1080));
    parser.Dispose();
    try {
        // Both outcomes are accepted because the render races with Dispose; a task that does
        // complete must still deliver a page.
        EXPECT_NE(VellixTest::Await(std::move(running)), nullptr);
    } catch (const OperationCanceledException&) {
    }
    EXPECT_EQ(parser.GetPageCount(), 0);
    EXPECT_THROW(VellixTest::Await(parser.GetPage(PageRequest(0))), InvalidOperationException);
}

TEST_F(PdfParserTest, OpenTwiceIsRefused)
{
    PdfParser parser;
    const QString path = Rendered(1);
    VellixTest::Await(parser.Open(path));
    // Even the same path is refused: an open parser stays bound to its document.
    EXPECT_THROW(VellixTest::Await(parser.Open(path)), InvalidOperationException);
}

} // namespace
