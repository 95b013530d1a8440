/*
 * Runs FolderParser against real files in a temporary folder and checks which entries become
 * pages, in what order, and which errors come back. Each test fills the folder, awaits Open, then
 * asks for pages by zero-based index into the sorted list. Pages need Open first, while
 * GetThumbnail also works on a parser that was not opened.
 */
#include "ArchiveFixtures.h"
#include "common/TestSupport.h"

#include "Framework/Utils/Exceptions.h"
#include "Model/Parsers/FolderParser.h"
#include "Model/Helpers/PageNumberSorter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::Model::Parsers;
using namespace Quillbeck::Framework::Utils;
using VellixTest::Await;
using Quillbeck::Vellix::Model::Helpers::PageNumberSorter;

namespace {

class FolderParserTest : public ::testing::Test
{
protected:
    QString Add(const QString& name, const QByteArray& bytes)
    {
        VellixFixtures::WriteFile(_dir.filePath(name), bytes);
        return _dir.filePath(name);
    }
    QTemporaryDir _dir;
};

TEST_F(FolderParserTest, PagesAreTheImageFilesInPageNumberOrder)
{
    const QByteArray p2 = VellixFixtures::MakeImage(20, 20, "PNG", 2), p10 = VellixFixtures::MakeImage(20, 20, "JPEG", 10);
    Add(QStringLiteral("10.jpg"), p10);
    Add(QStringLiteral("Page.PNG"), p2);
    Add(QStringLiteral(".hidden.jpg"), p2);
    Add(QStringLiteral("notes.txt"), "x");
    Add(QStringLiteral("sub/1.jpg"), p2);
    Add(QStringLiteral("2.png"), p2);
    // A directory named like an image must not count: of the seven entries in the folder only
    // 10.jpg, Page.PNG and 2.png remain.
    QDir().mkpath(_dir.filePath(QStringLiteral("folder.jpg")));

    FolderParser parser;
    Await(parser.Open(_dir.path()));
    QStringList expected{_dir.filePath(QStringLiteral("10.jpg")), _dir.filePath(QStringLiteral("Page.PNG")),
                         _dir.filePath(QStringLiteral("2.png"))};
    // Sorting with the same helper ties the parser to PageNumberSorter's order without spelling
    // that order out here.
    PageNumberSorter::Sort(expected);
    ASSERT_EQ(parser.GetPageCount(), 3);
    EXPECT_EQ(parser.PagePaths(), expected);
    const int ten = int(expected.indexOf(_dir.filePath(QStringLiteral("10.jpg"))));
    EXPECT_EQ(Await(parser.GetPage(PageRequest(ten, 5, 5)))->Bytes(), p10) << "stored size, target ignored";
    EXPECT_THROW(Await(parser.GetPage(PageRequest(3))), ArgumentOutOfRangeException);

    FolderParser thumbnails;
    EXPECT_EQ(Await(thumbnails.GetThumbnail(_dir.path()))->Bytes(), p10) << "first in listing order";
    // GetThumbnail reads the folder by itself and leaves the parser unopened.
    EXPECT_EQ(thumbnails.GetPageCount(), 0);
}

// A page file that went away since Open is an error the caller sees, never an empty page.
TEST_F(FolderParserTest, MissingPageFailsClearly)
{
    const QString page = Add(QStringLiteral("1.jpg"), VellixFixtures::MakeImage(20, 20));
    FolderParser parser;
    Await(parser.Open(_dir.path()));
    // The path list was taken by Open, so index 0 is still in range and the failure has to come
    // from reading the file.
    QFile::remove(page);
    EXPECT_THROW(Await(parser.GetPage(PageRequest(0))), FileNotFoundException);
}

TEST_F(FolderParserTest, FoldersWithoutImagesAndWrongItems)
{
    Add(QStringLiteral("readme.txt"), "x");
    FolderParser parser;
    Await(parser.Open(_dir.path()));
    EXPECT_EQ(parser.GetPageCount(), 0);
    EXPECT_THROW(Await(parser.GetPage(PageRequest(0))), ArgumentOutOfRangeException);
    EXPECT_EQ(Await(FolderParser().GetThumbnail(_dir.path())), nullptr);
    // An existing item that is not a folder and a path that does not exist are told apart by
    // exception type.
    EXPECT_THROW(Await(FolderParser().Open(_dir.filePath(QStringLiteral("readme.txt")))), ArgumentException);
    EXPECT_THROW(Await(FolderParser().Open(_dir.filePath(QStringLiteral("gone")))), FileNotFoundException);
}

} // namespace
