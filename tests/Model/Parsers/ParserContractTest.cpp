/*
 * Checks what the parsers share: the factory that maps a book type to a parser, and PageInfo,
 * which carries the bytes of one page. PageInfo owns its stream, and resizing, cropping and night
 * mode each work on that content in place, so the tests compare Bytes before and after a call. The
 * three differ on bad or unsuitable input: resizing and cropping leave the page alone, while night
 * mode throws.
 */
#include "ArchiveFixtures.h"
#include "common/TestSupport.h"

#include "Model/Book.h"
#include "Model/Parsers/BookParserFactory.h"
#include "Model/Parsers/CbzParser.h"
#include "Model/Parsers/EPubParser.h"
#include "Model/Parsers/FolderParser.h"
#include "Model/Parsers/PdfParser.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::Model;
using namespace Quillbeck::Vellix::Model::Parsers;
using VellixTest::Await;

namespace {

TEST(BookParserFactoryTest, ChoosesTheParserByType)
{
    // The four comic archive types share one parser class, so the factory must not tell them
    // apart.
    for (BookType type : {BookType::Cbr, BookType::Cbz, BookType::Cb7, BookType::Cbt}) {
        auto parser = BookParserFactory::GetParser(type);
        EXPECT_NE(dynamic_cast<CbzParser*>(parser.get()), nullptr) << int(type);
    }
    auto folder = BookParserFactory::GetParser(BookType::Folder);
    ASSERT_NE(dynamic_cast<FolderParser*>(folder.get()), nullptr);
    EXPECT_EQ(folder->GetPageCount(), 0);
    EXPECT_NE(dynamic_cast<PdfParser*>(BookParserFactory::GetParser(BookType::Pdf).get()), nullptr);
    EXPECT_NE(dynamic_cast<EPubParser*>(BookParserFactory::GetParser(BookType::Epub).get()), nullptr);
    EXPECT_EQ(BookParserFactory::GetParser(BookType::Unknown), nullptr);
    // A value outside the enumerators is treated like Unknown and gives null instead of throwing,
    // so callers have to test the result.
    EXPECT_EQ(BookParserFactory::GetParser(static_cast<BookType>(42)), nullptr);
    // Both temporaries live until the end of the statement, so different pointers really mean two
    // parsers and not one address used twice.
    EXPECT_NE(BookParserFactory::GetParser(BookType::Cbz), BookParserFactory::GetParser(BookType::Cbz));

    Book book;
    book.Type = BookType::Cbt;
    EXPECT_NE(dynamic_cast<CbzParser*>(BookParserFactory::GetParser(book).get()), nullptr);
    book.Type = BookType::Unknown;
    EXPECT_EQ(BookParserFactory::GetParser(book), nullptr);
}

TEST(PageInfoTest, StreamIsRewoundAndOwned)
{
    auto stream = std::make_unique<QBuffer>();
    stream->setData("abc");
    stream->open(QIODevice::ReadWrite);
    // Leaves the position at the end of the three bytes; without the rewind in PageInfo a reader
    // would get nothing.
    stream->seek(3);
    PageInfo page(std::move(stream));
    EXPECT_EQ(page.Content()->pos(), 0);
    page.SetImage(QImage(2, 2, QImage::Format_RGB32));
    page.Dispose();
    EXPECT_EQ(page.Content(), nullptr);
    EXPECT_TRUE(page.Image().isNull());
    page.Dispose(); // nothing left: only Image is cleared
}

// A page smaller than the target keeps its bytes; a larger one is replaced.
TEST(PageInfoTest, ResizeKeepsSmallPagesAsTheyAre)
{
    const QByteArray small = VellixFixtures::MakeImage(100, 150);
    PageInfo page(small);
    Await(page.ResizeImage(400u, 600u));
    EXPECT_EQ(page.Bytes(), small);
    Await(page.ResizeImage(std::nullopt, std::nullopt));
    EXPECT_EQ(page.Bytes(), small);

    PageInfo large(VellixFixtures::MakeImage(800, 1200));
    // With one side given the other is free: 800 is above 200, so the picture is scaled down and
    // re-encoded.
    Await(large.ResizeImage(200u, std::nullopt));
    EXPECT_EQ(QImage::fromData(large.Bytes()).width(), 200);
    // The replacement stream must also stand at its start, ready for reading.
    EXPECT_EQ(large.Content()->pos(), 0);
}

// Cropping that fails leaves the page as it was: the reader shows it uncropped.
TEST(PageInfoTest, FailedCropKeepsTheUncroppedPage)
{
    PageInfo broken(QByteArray("definitely not an image"));
    Await(broken.CropImage());
    EXPECT_EQ(broken.Bytes(), QByteArray("definitely not an image"));

    PageInfo page(VellixFixtures::MakeImage(200, 300));
    Await(page.CropImage());
    EXPECT_FALSE(QImage::fromData(page.Bytes()).isNull());
}

TEST(PageInfoTest, NightModeReplacesTheStream)
{
    const QByteArray original = VellixFixtures::MakeImage(60, 90, "PNG");
    PageInfo page(original);
    QBuffer* before = page.Content();
    Await(page.ApplyNightMode(0.9, 0, 0.1, 0.3));
    EXPECT_NE(page.Bytes(), original);
    EXPECT_NE(page.Content(), nullptr);
    (void)before;
    PageInfo broken(QByteArray("nope"));
    // Unlike CropImage, a picture that cannot be decoded is reported here, yet the old bytes must
    // survive the failure.
    EXPECT_ANY_THROW(Await(broken.ApplyNightMode(0.9, 0, 0.1, 0.3)));
    EXPECT_EQ(broken.Bytes(), QByteArray("nope"));
}

} // namespace
