/*
 * Builds small EPUB archives in a temporary folder and checks what EPubParser makes of them: the
 * list of image pages, the bytes of a page, the thumbnail, the errors and the behaviour after
 * Dispose. A test assembles manifest and spine from string helpers, packs them with Book, writes
 * the archive with Save and hands its path to a parser. Open has to finish before pages are read,
 * whereas GetThumbnail takes a path and works on a parser that was not opened. ArchiveLimits is
 * state shared across tests, so the fixture resets it after each one.
 */
#include "Model/Parsers/ArchiveLimits.h"
#include "Model/Parsers/BookParserFactory.h"
#include "Model/Parsers/EPubParser.h"
#include "common/TestSupport.h"
#include "ePubReader/EPubTestBuilder.h"
#include "ePubReader/Epub.h"

#include "Framework/Utils/Exceptions.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::Model::Parsers;
using namespace Quillbeck::Framework::Utils;
using namespace VellixTest;

namespace {

// The values go into the XML unescaped, so an href must already be percent-encoded and extra must
// be a finished attribute such as properties="cover-image". The four-argument arg() replaces its
// markers in one pass; chained calls would take the "%20" inside an href like "Images/p%202.jpg"
// for another marker.
QString Item(const QString& id, const QString& href, const QString& type, const QString& extra = QString())
{
    return QStringLiteral(R"x(<item id="%1" href="%2" media-type="%3" %4/>)x").arg(id, href, type, extra);
}
QString Ref(const QString& idref)
{
    return QStringLiteral(R"x(<itemref idref="%1"/>)x").arg(idref);
}
QString Img(const QString& src)
{
    return QStringLiteral(R"x(<img src="%1"/>)x").arg(src);
}

// Shares its name with the function VellixTest::Xhtml. Inside this namespace the plain name means
// this media type, so calls to the function have to be qualified.
const QString Xhtml = QStringLiteral("application/xhtml+xml");
const QString JpegType = QStringLiteral("image/jpeg");

class EPubParserTest : public ::testing::Test
{
protected:
    // The limits are set through a static call and would outlive the test that lowered them,
    // making later tests fail on ordinary books. Resetting here also covers a test that ends early
    // on a failed assertion.
    void TearDown() override { ArchiveLimits::Set(ArchiveLimits()); }

    // The file lives in the fixture's temporary folder, which is deleted along with the fixture,
    // so a returned path is good for the current test only.
    QString Save(const ZipBuilder& zip, const QString& name = QStringLiteral("book.epub"))
    {
        const QString path = _dir.filePath(name);
        zip.Save(path);
        return path;
    }
    // Writes raw bytes for archives that are broken on purpose. An empty array still creates a
    // file of zero length, and the QFile destructor flushes and closes it before the path reaches
    // a parser.
    QString SaveBytes(const QByteArray& bytes, const QString& name)
    {
        const QString path = _dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    // Content in OEBPS/Text, images in OEBPS/Images (relative hrefs with "../").
    ZipBuilder Book(const QString& version, const QString& manifest, const QString& spine,
                    const QString& metadata = QString())
    {
        // The skeleton names the package path but does not contain the package itself, which is
        // why it is added here. Manifest hrefs are relative to the package's folder:
        // "Images/a.jpg" stands for the entry "OEBPS/Images/a.jpg".
        ZipBuilder zip = EPubSkeleton(QStringLiteral("OEBPS/content.opf"));
        zip.Add(QStringLiteral("OEBPS/content.opf"), Opf(version, manifest, spine, metadata));
        return zip;
    }

    QStringList Pages(const QString& path)
    {
        EPubParser parser;
        Await(parser.Open(path));
        return parser.ImagePages();
    }

    // Three different colours give three different byte arrays, so comparing bytes shows which
    // image a page really came from.
    const QByteArray _p1 = EncodeImage(Qt::red);
    const QByteArray _p2 = EncodeImage(Qt::green);
    const QByteArray _p3 = EncodeImage(Qt::blue);
    QTemporaryDir _dir;
};

TEST_F(EPubParserTest, FactoryGivesTheEPubParser)
{
    auto parser = BookParserFactory::GetParser(Quillbeck::Vellix::Model::BookType::Epub);
    EXPECT_NE(dynamic_cast<EPubParser*>(parser.get()), nullptr);
}

TEST_F(EPubParserTest, EachDocumentOfTheSpineGivesItsImageInSpineOrder)
{
    // The manifest lists d3, d1, d2 while the spine says d1, d2, d3. A parser that followed
    // manifest order would put p3 first and fail the list check below.
    ZipBuilder zip = Book(QStringLiteral("2.0"),
                          Item("d3", "Text/d3.xhtml", Xhtml) + Item("d1", "Text/d1.xhtml", Xhtml)
                              + Item("d2", "Text/d2.xhtml", Xhtml) + Item("i1", "Images/p1.jpg", JpegType)
                              + Item("i2", "Images/p%202.jpg", JpegType) + Item("i3", "Images/p3.jpg", JpegType),
                          Ref("d1") + Ref("d2") + Ref("d3"));
    zip.Add(QStringLiteral("OEBPS/Text/d1.xhtml"), VellixTest::Xhtml(Img("../Images/p1.jpg")));
    // The href says "p%202.jpg" but the archive entry is "p 2.jpg". The name must be decoded to
    // find the entry, while ImagePages keeps the encoded spelling of the manifest.
    zip.Add(QStringLiteral("OEBPS/Text/d2.xhtml"), VellixTest::Xhtml(Img("../Images/p%202.jpg")));
    // The fragment "#x" must be dropped before the reference is compared with the manifest, or p3
    // would not become a page.
    zip.Add(QStringLiteral("OEBPS/Text/d3.xhtml"), VellixTest::Xhtml(Img("../Images/p3.jpg#x")));
    zip.Add(QStringLiteral("OEBPS/Images/p1.jpg"), _p1);
    zip.Add(QStringLiteral("OEBPS/Images/p 2.jpg"), _p2);
    zip.Add(QStringLiteral("OEBPS/Images/p3.jpg"), _p3);

    EPubParser parser;
    Await(parser.Open(Save(zip)));
    EXPECT_EQ(parser.GetPageCount(), 3);
    EXPECT_FALSE(parser.IsTextEpub());
    EXPECT_EQ(parser.ImagePages(), (QStringList{"Images/p1.jpg", "Images/p%202.jpg", "Images/p3.jpg"}));
    // The target size is ignored: the stored bytes come back.
    EXPECT_EQ(Await(parser.GetPage(PageRequest(0, 10, 10)))->Bytes(), _p1);
    EXPECT_EQ(Await(parser.GetPage(PageRequest(1)))->Bytes(), _p2);
    EXPECT_EQ(Await(parser.GetPage(PageRequest(2)))->Bytes(), _p3);
    // Page indexes count from zero, so with three pages 0 to 2 are valid and both neighbours, 3
    // and -1, must be refused.
    EXPECT_THROW(Await(parser.GetPage(PageRequest(3))), ArgumentOutOfRangeException);
    EXPECT_THROW(Await(parser.GetPage(PageRequest(-1))), ArgumentOutOfRangeException);
}

TEST_F(EPubParserTest, ImageItemsOfTheSpineArePagesThemselves)
{
    // The spine refers straight to images, with no document between. "missing" has no manifest
    // item and is skipped without failing the book or leaving a gap in the list.
    ZipBuilder zip = Book(QStringLiteral("3.0"),
                          Item("i2", "Images/b.jpg", JpegType) + Item("i1", "Images/a.jpg", JpegType),
                          Ref("i1") + Ref("missing") + Ref("i2"));
    zip.Add(QStringLiteral("OEBPS/Images/a.jpg"), _p1);
    zip.Add(QStringLiteral("OEBPS/Images/b.jpg"), _p2);
    EXPECT_EQ(Pages(Save(zip)), (QStringList{"Images/a.jpg", "Images/b.jpg"}));
}

TEST_F(EPubParserTest, ImagesAreFoundByWholePathNotBySuffix)
{
    // "1.jpg" is a suffix of "11.jpg" and a substring of "page-1.jpg.txt": neither is a page.
    ZipBuilder zip = Book(QStringLiteral("2.0"),
                          Item("d", "Text/d.xhtml", Xhtml) + Item("a", "Images/1.jpg", JpegType)
                              + Item("b", "Images/11.jpg", JpegType) + Item("c", "Images/2.jpg", JpegType),
                          Ref("d"));
    // 11.jpg is referred to twice but expected once, and 1.jpg is in the manifest and the archive
    // yet is not a page, because no reference matches its whole path.
    zip.Add(QStringLiteral("OEBPS/Text/d.xhtml"),
            VellixTest::Xhtml(Img("../Images/11.jpg") + QStringLiteral("<p>see ../Images/page-1.jpg.txt</p>")
                              + Img("../Images/2.jpg") + Img("../Images/11.jpg")));
    for (const char* name : {"1.jpg", "11.jpg", "2.jpg"})
        zip.Add(QStringLiteral("OEBPS/Images/") + QString::fromUtf8(name), _p1);
    // Several images of one document come in manifest order, each once.
    EXPECT_EQ(Pages(Save(zip)), (QStringList{"Images/11.jpg", "Images/2.jpg"}));
}

TEST_F(EPubParserTest, AnImageReferredToByTwoDocumentsIsTwoPages)
{
    // Duplicates are merged within one document but not across documents, so the same image gives
    // two entries. The item "gone" is in both manifest and spine, but no archive entry is added
    // for it.
    ZipBuilder zip = Book(QStringLiteral("2.0"),
                          Item("d1", "Text/d1.xhtml", Xhtml) + Item("d2", "Text/d2.xhtml", Xhtml)
                              + Item("gone", "Text/gone.xhtml", Xhtml) + Item("a", "Images/a.jpg", JpegType),
                          Ref("d1") + Ref("gone") + Ref("d2"));
    zip.Add(QStringLiteral("OEBPS/Text/d1.xhtml"), VellixTest::Xhtml(Img("../Images/a.jpg")));
    // The second document refers to the image through an SVG xlink:href instead of an img src;
    // both forms must count as a reference.
    zip.Add(QStringLiteral("OEBPS/Text/d2.xhtml"),
            VellixTest::Xhtml(QStringLiteral(R"x(<svg><image xlink:href="../Images/a.jpg"/></svg>)x")));
    zip.Add(QStringLiteral("OEBPS/Images/a.jpg"), _p1);
    // The document missing from the container adds nothing and stops nothing.
    EXPECT_EQ(Pages(Save(zip)), (QStringList{"Images/a.jpg", "Images/a.jpg"}));
}

TEST_F(EPubParserTest, TextEpubWithItsCoverInTheFirstDocument)
{
    // Two spine documents but one image: the page count is 1 and the book is reported as text. In
    // the metadata, content="cover" is the id of the manifest item, not a path.
    ZipBuilder zip = Book(QStringLiteral("2.0"),
                          Item("t", "Text/title.xhtml", Xhtml) + Item("c1", "Text/ch1.xhtml", Xhtml)
                              + Item("cover", "Images/cover.jpg", JpegType),
                          Ref("t") + Ref("c1"), QStringLiteral(R"x(<meta name="cover" content="cover"/>)x"));
    zip.Add(QStringLiteral("OEBPS/Text/title.xhtml"), VellixTest::Xhtml(Img("../Images/cover.jpg")));
    zip.Add(QStringLiteral("OEBPS/Text/ch1.xhtml"), VellixTest::Xhtml(QStringLiteral("<p>Once upon a time</p>")));
    zip.Add(QStringLiteral("OEBPS/Images/cover.jpg"), _p3);
    const QString path = Save(zip);
    EPubParser parser;
    Await(parser.Open(path));
    EXPECT_EQ(parser.GetPageCount(), 1);
    EXPECT_TRUE(parser.IsTextEpub());
    // A fresh parser shows that GetThumbnail works without Open and also settles IsTextEpub by
    // itself.
    EPubParser thumbnails;
    EXPECT_EQ(Await(thumbnails.GetThumbnail(path))->Bytes(), _p3);
    EXPECT_TRUE(thumbnails.IsTextEpub());
}

TEST_F(EPubParserTest, ThumbnailFallsBackToTheCoverOrNothing)
{
    // The name serves both as the file name of the book and as the label on a failure, so it has
    // to be unique and valid in a path.
    struct Case
    {
        const char* name;
        QString version;
        QString coverItem;
        QString metadata;
        bool hasThumbnail;
    };
    // The first and last rows differ only in the version: the same meta element gives a cover in a
    // 2.0 book and none in a 3.0 book. The second row has no metadata at all and is found by its
    // item id "Cover-Image".
    const Case cases[] = {
        {"epub2 meta cover", "2.0", Item("c", "Images/c.jpg", JpegType), R"x(<meta name="cover" content="c"/>)x", true},
        {"epub2 default cover id", "2.0", Item("Cover-Image", "Images/c.jpg", JpegType), "", true},
        {"epub2 without cover", "2.0", Item("c", "Images/c.jpg", JpegType), "", false},
        {"epub3 cover property", "3.0", Item("c", "Images/c.jpg", JpegType, "properties=\"cover-image\""), "", true},
        {"epub3 ignores meta cover", "3.0", Item("c", "Images/c.jpg", JpegType), R"x(<meta name="cover" content="c"/>)x",
         false},
    };
    for (const Case& c : cases) {
        // The one document holds no image, so a thumbnail can come only from the cover lookup. The
        // image is stored in every case, so a null result means the cover was not recognised, not
        // that its entry was absent.
        ZipBuilder zip = Book(c.version, Item("t", "Text/t.xhtml", Xhtml) + c.coverItem, Ref("t"), c.metadata);
        zip.Add(QStringLiteral("OEBPS/Text/t.xhtml"), VellixTest::Xhtml(QStringLiteral("<p>text</p>")));
        zip.Add(QStringLiteral("OEBPS/Images/c.jpg"), _p2);
        EPubParser parser;
        PageInfoPtr thumbnail = Await(parser.GetThumbnail(Save(zip, QString::fromUtf8(c.name) + ".epub")));
        // A book without a cover gives a null pointer rather than an exception, so the pointer is
        // checked before its bytes are read.
        EXPECT_EQ(thumbnail != nullptr, c.hasThumbnail) << c.name;
        if (thumbnail) {
            EXPECT_EQ(thumbnail->Bytes(), _p2) << c.name;
        }
    }
}

TEST_F(EPubParserTest, APageWhoseImageIsGoneFailsClearly)
{
    // The image is declared but never added to the archive. Open still succeeds and counts one
    // page, and the error comes only when that page is requested.
    ZipBuilder zip = Book(QStringLiteral("2.0"), Item("i", "Images/a.jpg", JpegType), Ref("i"));
    EPubParser parser;
    Await(parser.Open(Save(zip)));
    ASSERT_EQ(parser.GetPageCount(), 1);
    try {
        Await(parser.GetPage(PageRequest(0)));
        FAIL() << "no error";
    } catch (const FormatException& e) {
        // The message counts pages from one, so request index 0 is reported as page 1.
        EXPECT_STREQ(e.what(), "The image 'Images/a.jpg' of page 1 is missing from the EPUB file.");
    }
}

TEST_F(EPubParserTest, UnreadableBooksFailWithTheOpenMessage)
{
    const QByteArray good = Book(QStringLiteral("2.0"), Item("i", "Images/a.jpg", JpegType), Ref("i"))
                                .Add(QStringLiteral("OEBPS/Images/a.jpg"), _p1)
                                .Bytes();
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    // Each row breaks a different stage. Cutting the archive in half loses the directory that a
    // zip keeps at its end; "nocontainer" has a package but nothing pointing to it; "noopf" has
    // the pointer but no package.
    const Case cases[] = {
        {"zero.epub", QByteArray()},
        {"truncated.epub", good.left(good.size() / 2)},
        {"corrupt.epub", QByteArray(good).replace(0, 4, "XXXX").right(good.size() - 100)},
        {"nocontainer.epub", ZipBuilder().Add(QStringLiteral("OEBPS/content.opf"), "<package/>").Bytes()},
        {"noopf.epub", EPubSkeleton(QStringLiteral("OEBPS/content.opf")).Bytes()},
    };
    for (const Case& c : cases) {
        const QString path = SaveBytes(c.bytes, QString::fromUtf8(c.name));
        // Runs every broken file through both entry points, 0 for Open and 1 for GetThumbnail,
        // with a new parser each time; both must report the same message.
        for (int thumbnail = 0; thumbnail < 2; ++thumbnail) {
            EPubParser parser;
            try {
                if (thumbnail)
                    Await(parser.GetThumbnail(path));
                else
                    Await(parser.Open(path));
                // ADD_FAILURE records the failure and goes on, so one bad case does not hide the
                // rest.
                ADD_FAILURE() << c.name << ": no error";
            } catch (const FormatException& e) {
                EXPECT_STREQ(e.what(), "Error while opening EPub file") << c.name;
            }
        }
    }
    // A file that does not exist keeps its own exception type and is not turned into the general
    // open error.
    EPubParser missing;
    EXPECT_THROW(Await(missing.Open(_dir.filePath(QStringLiteral("none.epub")))), FileNotFoundException);
}

TEST_F(EPubParserTest, DecompressionLimitsEndInAClearError)
{
    ZipBuilder zip = Book(QStringLiteral("2.0"), Item("d", "Text/d.xhtml", Xhtml), Ref("d"));
    // The document unpacks to 4 MiB against a limit of 1 MiB per entry set below. Open reads the
    // spine documents, so it meets the limit itself, before any page is requested.
    zip.Add(QStringLiteral("OEBPS/Text/d.xhtml"), QByteArray(4 * 1024 * 1024, ' '));
    ArchiveLimits limits;
    limits.MaxEntryBytes = 1024 * 1024;
    // Must come before Open, as the reading is done there. The other limits keep their defaults.
    ArchiveLimits::Set(limits);
    EPubParser parser;
    EXPECT_THROW(Await(parser.Open(Save(zip))), FormatException);
}

// Open reads the first page on its way through the container, since the reading page and
// the backgrounds ask for it next; it is handed out once, and later requests read the file.
TEST_F(EPubParserTest, TheFirstPageComesWithOpenOnce)
{
    ZipBuilder zip = Book(QStringLiteral("2.0"), Item("i1", "Images/a.jpg", JpegType) + Item("i2", "Images/b.jpg", JpegType),
                          Ref("i1") + Ref("i2"));
    zip.Add(QStringLiteral("OEBPS/Images/a.jpg"), _p1);
    zip.Add(QStringLiteral("OEBPS/Images/b.jpg"), _p2);
    const QString path = Save(zip);
    EPubParser parser;
    Await(parser.Open(path));
    // With the file gone, page 0 can come only from memory. The second request for it and the
    // first one for page 1 both need the file and must throw.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(Await(parser.GetPage(PageRequest(0)))->Bytes(), _p1);
    EXPECT_ANY_THROW(Await(parser.GetPage(PageRequest(0))));
    EXPECT_ANY_THROW(Await(parser.GetPage(PageRequest(1))));

    // Disposed before it was asked for: nothing is handed out.
    const QString again = Save(zip);
    EPubParser disposed;
    Await(disposed.Open(again));
    disposed.Dispose();
    EXPECT_THROW(Await(disposed.GetPage(PageRequest(0))), InvalidOperationException);
}

TEST_F(EPubParserTest, DisposeCancelsAndRefusesLaterCalls)
{
    ZipBuilder zip = Book(QStringLiteral("2.0"), Item("i", "Images/a.jpg", JpegType), Ref("i"));
    zip.Add(QStringLiteral("OEBPS/Images/a.jpg"), _p1);
    EPubParser parser;
    Await(parser.Open(Save(zip)));
    // Open has just succeeded and the page exists, so the exception can come only from the
    // cancelled request.
    PageRequest cancelled(0);
    cancelled.Cancel();
    EXPECT_THROW(Await(parser.GetPage(cancelled)), OperationCanceledException);

    // A read still running when the parser is disposed ends cancelled, unless it had
    // already completed; either way nothing freed is touched.
    QCoro::Task<PageInfoPtr> running = parser.GetPage(PageRequest(0));
    parser.Dispose();
    try {
        EXPECT_EQ(Await(std::move(running))->Bytes(), _p1);
    } catch (const OperationCanceledException&) {
    }
    EXPECT_EQ(parser.GetPageCount(), 0);
    EXPECT_THROW(Await(parser.GetPage(PageRequest(0))), InvalidOperationException);
}

// The spine walk asks before every step whether to go on, so that a disposed parser does
// not keep working through a long spine; ids are looked up as a scan in manifest order
// would find them (the first item of an id wins).
TEST_F(EPubParserTest, TheSpineWalkStopsBetweenStepsWhenAsked)
{
    // The id "d1" is used twice on purpose, first for a document and then for an image. If the
    // later item won, the first spine entry would be an image instead of a document.
    QString manifest = Item("d1", "Text/d1.xhtml", Xhtml) + Item("d1", "Images/p2.jpg", JpegType);
    QString spine;
    for (int i = 1; i <= 6; ++i)
        spine += Ref(QStringLiteral("d%1").arg(i));
    for (int i = 2; i <= 6; ++i)
        manifest += Item(QStringLiteral("d%1").arg(i), QStringLiteral("Text/d%1.xhtml").arg(i), Xhtml);
    manifest += Item("a", "Images/p1.jpg", JpegType) + Item("b", "Images/p2.jpg", JpegType);
    ZipBuilder zip = Book(QStringLiteral("2.0"), manifest, spine);
    for (int i = 1; i <= 6; ++i)
        zip.Add(QStringLiteral("OEBPS/Text/d%1.xhtml").arg(i),
                VellixTest::Xhtml(Img("../Images/p2.jpg") + Img("../Images/p1.jpg")));
    zip.Add(QStringLiteral("OEBPS/Images/p1.jpg"), _p1);
    zip.Add(QStringLiteral("OEBPS/Images/p2.jpg"), _p2);
    const QString path = Save(zip);

    // The walk is called directly on an Epub, without a parser or a task, so the number of
    // questions asked is the same on each run.
    ePubReader::Epub epub(path);
    const EPubParser::ImagePageList all = EPubParser::CalculateImagePages(epub, false);
    // Spine "d1" is the document, the first item of that id. The manifest lists p2 twice
    // (the second "d1", and "b"), so each document gives p2, p1, p2: manifest order, one
    // page per image item.
    ASSERT_EQ(all.Images, (QStringList{"Images/p2.jpg", "Images/p1.jpg", "Images/p2.jpg"}));
    // Six documents with three pages each make 18 entries, while Images holds just the three image
    // items of the manifest.
    EXPECT_EQ(all.ImagePages.size(), 6 * 3);
    EXPECT_EQ(all.ImagePages.mid(0, 3), all.Images);

    int asked = 0;
    // Returning true means stop. It does so only on the third call, and a final count of exactly 3
    // shows that the walk ended there instead of asking again.
    const auto stopAtThird = [&asked] { return ++asked == 3; };
    EXPECT_THROW(EPubParser::CalculateImagePages(epub, false, stopAtThird), OperationCanceledException);
    EXPECT_EQ(asked, 3);
}

TEST_F(EPubParserTest, DisposeDuringOpenEndsItCancelled)
{
    QString manifest = Item("a", "Images/a.jpg", JpegType);
    QString spine;
    ZipBuilder zip;
    // Two hundred documents make Open long enough that Dispose, called right after it starts,
    // finds it unfinished.
    for (int i = 0; i < 200; ++i) {
        manifest += Item(QStringLiteral("d%1").arg(i), QStringLiteral("Text/d%1.xhtml").arg(i), Xhtml);
        spine += Ref(QStringLiteral("d%1").arg(i));
    }
    zip = Book(QStringLiteral("2.0"), manifest, spine);
    for (int i = 0; i < 200; ++i)
        zip.Add(QStringLiteral("OEBPS/Text/d%1.xhtml").arg(i), VellixTest::Xhtml(Img("../Images/a.jpg")));
    zip.Add(QStringLiteral("OEBPS/Images/a.jpg"), _p1);
    EPubParser parser;
    QCoro::Task<void> opening = parser.Open(Save(zip));
    parser.Dispose();
    // Unlike the page read above, a completed Open is not accepted here: it must end cancelled,
    // and no partly built page list may remain.
    EXPECT_THROW(Await(std::move(opening)), OperationCanceledException);
    EXPECT_EQ(parser.GetPageCount(), 0);
}

} // namespace
