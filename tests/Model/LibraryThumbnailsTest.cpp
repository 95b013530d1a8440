#include "Model/Helpers/ImageHelper.h"
#include "Model/Library.h"
#include "Model/Storage/BooksDatabase.h"
#include "Model/Storage/StorageManager.h"
#include "Model/Parsers/ArchiveFixtures.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace Quillbeck::Vellix::Model;
using namespace Quillbeck::Vellix::Model::Storage;
using Quillbeck::Framework::Utils::EventSubscription;
using Quillbeck::Vellix::Model::Helpers::ImageHelper;
using VellixTest::Await;
using namespace VellixFixtures;

namespace {

class LibraryThumbnailsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_dir.isValid());
        ImageHelper::SetPixelsRatio(1.0);
        Library::ResetInstance();
        BooksDatabase(StorageManager::DatabasePath()).CreateTable();
        Await(StorageManager::ClearAllBooks());
        Library& lib = Library::Instance();
        _subs.emplace_back(lib.BeginGenerateThumbnails, [this](Library*) { _events << "begin"; });
        _subs.emplace_back(lib.EndGenerateThumbnails, [this](Library*) { _events << "end"; });
        _subs.emplace_back(lib.ThumbnailGenerated,
                           [this](Library*, const ThumbnailEventArgs& a) { _events << a.Book->FileName; });
    }
    void TearDown() override
    {
        _subs.clear();
        Library::ResetInstance();
    }

    // A book on the library's root shelf, saved.
    BookPtr AddBook(const QString& name, const QByteArray& content)
    {
        const QString path = _dir.path() + QLatin1Char('/') + name;
        WriteFile(path, content);
        BookPtr book = Book::CreateFromFile(path);
        Library::Instance().Shelf->Books.push_back(book);
        Await(book->Save());
        return book;
    }

    static QByteArray Comic(int width = 400, int height = 600)
    {
        return MakeArchive(Kind::ZipStore, {{"p1.jpg", MakeImage(width, height)}, {"p2.jpg", MakeImage(width, height)}});
    }

    static bool ThumbnailFileExists(const Book& book, ImageHelper::ThumbnailSize size)
    {
        return QFile::exists(StorageManager::LocalFolderPath() + "/thumbnails/" +
                             StorageManager::GetThumbnailName(book.Id, size));
    }

    QTemporaryDir _dir;
    QStringList _events;
    std::vector<EventSubscription> _subs;
};

TEST_F(LibraryThumbnailsTest, TheLoopMakesMissingThumbnailsAndCountsFailures)
{
    Library& lib = Library::Instance();
    const BookPtr good1 = AddBook("good1.cbz", Comic());
    const BookPtr good2 = AddBook("good2.cbz", Comic());
    const BookPtr broken = AddBook("broken.cbz", "not an archive");
    const BookPtr noImage = AddBook("text.cbz", MakeArchive(Kind::ZipStore, {{"readme.txt", "hello"}}));
    const BookPtr tiny = AddBook("tiny.cbz", Comic(20, 30));
    const BookPtr remote = AddBook("remote.cbz", Comic());
    remote->IsRemote = true;

    Await(lib.GenerateThumbnails(lib.Shelf));
    EXPECT_EQ(_events.first(), "begin");
    EXPECT_EQ(_events.last(), "end");
    QStringList generated = _events.mid(1, _events.size() - 2);
    generated.sort();
    // The tiny page makes no file but still counts as an attempt that ended well.
    EXPECT_EQ(generated, (QStringList{"good1.cbz", "good2.cbz", "tiny.cbz"}));
    EXPECT_FALSE(lib.IsGeneratingThumbnails());
    EXPECT_TRUE(good1->HasThumbnail);
    EXPECT_TRUE(ThumbnailFileExists(*good1, ImageHelper::ThumbnailSize::Small));
    EXPECT_FALSE(tiny->HasThumbnail);
    EXPECT_EQ(tiny->FailedThumbnailCount, 0);
    EXPECT_EQ(broken->FailedThumbnailCount, 1);
    EXPECT_EQ(noImage->FailedThumbnailCount, 1);
    EXPECT_FALSE(remote->HasThumbnail);
    // The counts and flags are stored.
    EXPECT_EQ(Await(StorageManager::LoadBook(broken->Id))->FailedThumbnailCount, 1);
    EXPECT_TRUE(Await(StorageManager::LoadBook(good2->Id))->HasThumbnail);

    // Three more runs bring the broken book to the limit; then it is left alone.
    for (int i = 0; i < 4; ++i)
        Await(lib.GenerateThumbnails(lib.Shelf));
    EXPECT_EQ(broken->FailedThumbnailCount, Library::MaxFailedThumbnailCount);

    // A shelf whose books all have thumbnails (or are skipped): only begin and end.
    for (const auto& book : {broken, noImage, tiny})
        std::erase(lib.Shelf->Books, book);
    _events.clear();
    Await(lib.GenerateThumbnails(lib.Shelf));
    EXPECT_EQ(_events, (QStringList{"begin", "end"}));
}

TEST_F(LibraryThumbnailsTest, SizesAndTheirOrder)
{
    const BookPtr book = AddBook("book.cbz", Comic(800, 1200));
    const BookPtr empty = AddBook("text.cbz", MakeArchive(Kind::ZipStore, {{"readme.txt", "hello"}}));
    try {
        Await(Library::GenerateAndSaveThumbnail(book, ImageHelper::ThumbnailSize::Wide));
        FAIL() << "a wide thumbnail needs the large one";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Large thumbnail necessary to generate wide thumbnail");
    }
    const QString bookPath = book->FullPath;
    try {
        Await(Library::GenerateAndSaveThumbnail(empty, ImageHelper::ThumbnailSize::Small));
        FAIL() << "a book without an image has no thumbnail";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Could not generate thumbnail.");
    }
    Await(Library::GenerateAndSaveThumbnail(book, ImageHelper::ThumbnailSize::Large));
    EXPECT_TRUE(book->HasLargeThumbnail);
    EXPECT_EQ(book->FullPath, bookPath);
    Await(Library::GenerateAndSaveThumbnail(book, ImageHelper::ThumbnailSize::Wide));
    EXPECT_TRUE(book->HasWideThumbnail);
    EXPECT_TRUE(ThumbnailFileExists(*book, ImageHelper::ThumbnailSize::Wide));
    EXPECT_FALSE(book->HasThumbnail);
    EXPECT_EQ(book->FullPath, bookPath);

    // The single-book entry raises its event and swallows failures.
    Await(Library::Instance().GenerateThumbnail(book));
    Await(Library::Instance().GenerateThumbnail(empty));
    EXPECT_EQ(_events, QStringList{"book.cbz"});
    EXPECT_TRUE(book->HasThumbnail);
    EXPECT_EQ(empty->FailedThumbnailCount, 0);
}

int ThumbnailFiles()
{
    return static_cast<int>(QDir(StorageManager::LocalFolderPath() + "/thumbnails").entryList(QDir::Files).size());
}

TEST_F(LibraryThumbnailsTest, ClearWaitsForTheLoopAndNothingComesBack)
{
    Library& lib = Library::Instance();
    for (int i = 0; i < 12; ++i)
        AddBook(QString("book%1.cbz").arg(i, 2, 10, QChar('0')), Comic());
    _subs.emplace_back(lib.BeginRefresh, [this](Library*) { _events << "clear-begin"; });
    _subs.emplace_back(lib.EndRefresh, [this](Library*, const LibraryRefreshEndEventArgs&) { _events << "clear-end"; });
    // The user empties the library as the first thumbnail arrives, other books in flight.
    std::optional<QCoro::Task<void>> clear;
    _subs.emplace_back(lib.ThumbnailGenerated, [&](Library*, const ThumbnailEventArgs&) {
        if (!clear)
            clear.emplace(lib.Clear());
    });

    Await(lib.GenerateThumbnails(lib.Shelf));
    ASSERT_TRUE(clear);
    Await(std::move(*clear));
    // The loop ended, with its books in flight, before the library was emptied.
    EXPECT_EQ(_events.last(), "clear-end");
    EXPECT_EQ(_events.indexOf("end"), _events.indexOf("clear-begin") - 1) << _events.join(",").toStdString();
    VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(BooksDatabase(StorageManager::DatabasePath()).Count(), 0);
    EXPECT_EQ(ThumbnailFiles(), 0);
}

TEST_F(LibraryThumbnailsTest, ALoopAskedForDuringAnOperationWaitsForItsEnd)
{
    Library& lib = Library::Instance();
    AddBook("a.cbz", Comic());
    _subs.emplace_back(lib.BeginRefresh, [this](Library*) { _events << "refresh-begin"; });
    _subs.emplace_back(lib.EndRefresh, [this](Library*, const LibraryRefreshEndEventArgs&) { _events << "refresh-end"; });
    auto clear = lib.Clear();
    auto loop = lib.GenerateThumbnails(lib.Shelf);
    Await(std::move(clear));
    Await(std::move(loop));
    // The book left with the library: the loop found nothing left to do.
    EXPECT_EQ(_events, (QStringList{"refresh-begin", "refresh-end", "begin", "end"}));
    EXPECT_EQ(ThumbnailFiles(), 0);
}

TEST_F(LibraryThumbnailsTest, ABookRemovedWhileItsThumbnailIsMadeGetsNothingWritten)
{
    Library& lib = Library::Instance();
    const BookPtr book = AddBook("a.cbz", Comic());
    auto make = lib.GenerateThumbnail(book);
    std::erase(lib.Shelf->Books, book);
    Await(std::move(make));
    EXPECT_FALSE(book->HasThumbnail);
    EXPECT_EQ(ThumbnailFiles(), 0);
}

TEST_F(LibraryThumbnailsTest, StoppingAndSwitchingOff)
{
    Library& lib = Library::Instance();
    AddBook("a.cbz", Comic());
    // A stop request while no loop runs does not reach the next loop.
    lib.StopThumbnailsGeneration();
    Await(lib.GenerateThumbnails(lib.Shelf));
    EXPECT_EQ(_events, (QStringList{"begin", "a.cbz", "end"}));

    AddBook("b.cbz", Comic());
    lib.DontGenerateThumbnails();
    _events.clear();
    Await(lib.GenerateThumbnails(lib.Shelf));
    EXPECT_TRUE(_events.isEmpty());
}

} // namespace
