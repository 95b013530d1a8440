/*
 * Checks how the library makes cover thumbnails, through the loop over a shelf, the single-book
 * entry and the direct request for one size. The fixture gives a test cleared storage and a new
 * Library instance, and logs its events in _events, so a test can compare the order in which
 * things happened. Books are real files in a temporary folder, put on the root shelf and saved.
 * Results are read from the book's flags, from the stored record and from the files in the
 * thumbnails folder. Some tests start a task and change the library before awaiting it; there the
 * order of the statements is the thing tested.
 */
#include "Model/Helpers/ImageHelper.h"
#include "Model/Library.h"
#include "Model/Storage/BooksDatabase.h"
#include "Model/Storage/StorageManager.h"
#include "Model/Parsers/ArchiveFixtures.h"
#include "common/TestSupport.h"
#include "Framework/Graphics/ImageOperations.h"
#include "Framework/Graphics/TestImages.h"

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

// Declared ahead because the first test uses it before its definition further down.
QByteArray ReadAll(const QString& path);

class LibraryThumbnailsTest : public ::testing::Test
{
protected:
    // The old instance is dropped before the storage is cleared, and Instance() is called after
    // that, so the handlers attach to the instance the test will use. The expected sizes below,
    // such as 160 by 230, are written for a pixel ratio of 1.
    void SetUp() override
    {
        ASSERT_TRUE(_dir.isValid());
        ImageHelper::SetPixelsRatio(1.0);
        Library::ResetInstance();
        BooksDatabase(StorageManager::DatabasePath()).CreateTable();
        // Nothing here points StorageManager at _dir, so books saved by an earlier test have to be
        // removed explicitly.
        Await(StorageManager::ClearAllBooks());
        Library& lib = Library::Instance();
        _subs.emplace_back(lib.BeginGenerateThumbnails, [this](Library*) { _events << "begin"; });
        _subs.emplace_back(lib.EndGenerateThumbnails, [this](Library*) { _events << "end"; });
        _subs.emplace_back(lib.ThumbnailGenerated,
                           [this](Library*, const ThumbnailEventArgs& a) { _events << a.Book->FileName; });
    }
    void TearDown() override
    {
        // The handlers write into this fixture and hang on events of the current instance, so they
        // are released while that instance still exists.
        _subs.clear();
        Library::ResetInstance();
    }

    // A book on the library's root shelf, saved.
    BookPtr AddBook(const QString& name, const QByteArray& content)
    {
        // The name matters beyond the path: the event log records the book's FileName, and the
        // tests compare it with this string.
        const QString path = _dir.path() + QLatin1Char('/') + name;
        WriteFile(path, content);
        BookPtr book = Book::CreateFromFile(path);
        // The shelf is looked up on the current instance, so the book lands where lib.Shelf of the
        // same test will find it. Saving afterwards gives the stored record that tests load back
        // by Id.
        Library::Instance().Shelf->Books.push_back(book);
        Await(book->Save());
        return book;
    }

    // Two pages of equal size. The default 400 by 600 is larger than the 160 by 230 thumbnail; a
    // test passes smaller sides to get a page that must be enlarged.
    static QByteArray Comic(int width = 400, int height = 600)
    {
        return MakeArchive(Kind::ZipStore, {{"p1.jpg", MakeImage(width, height)}, {"p2.jpg", MakeImage(width, height)}});
    }

    // Looks at the disk by Id and size, independently of the book's flags, so a flag set without a
    // file being written is noticed.
    static bool ThumbnailFileExists(const Book& book, ImageHelper::ThumbnailSize size)
    {
        return QFile::exists(StorageManager::LocalFolderPath() + "/thumbnails/" +
                             StorageManager::GetThumbnailName(book.Id, size));
    }

    QTemporaryDir _dir;
    // Holds "begin", "end" and file names in order of arrival. A test clears it when it wants to
    // judge a later run alone.
    QStringList _events;
    // Clearing this list is how the tests end the handlers before an instance goes away.
    std::vector<EventSubscription> _subs;
};

// One run over a mixed shelf: three readable comics, two books that fail and one remote book.
// Later runs then check the failure limit and a shelf with no work left.
TEST_F(LibraryThumbnailsTest, TheLoopMakesMissingThumbnailsAndCountsFailures)
{
    Library& lib = Library::Instance();
    const BookPtr good1 = AddBook("good1.cbz", Comic());
    const BookPtr good2 = AddBook("good2.cbz", Comic());
    const BookPtr broken = AddBook("broken.cbz", "not an archive");
    const BookPtr noImage = AddBook("text.cbz", MakeArchive(Kind::ZipStore, {{"readme.txt", "hello"}}));
    const BookPtr tiny = AddBook("tiny.cbz", Comic(20, 30));
    const BookPtr remote = AddBook("remote.cbz", Comic());
    // The archive itself is a good comic, so a missing thumbnail can be put down to this flag. It
    // is set after the save, on the object the shelf holds.
    remote->IsRemote = true;

    Await(lib.GenerateThumbnails(lib.Shelf));
    EXPECT_EQ(_events.first(), "begin");
    EXPECT_EQ(_events.last(), "end");
    // Drops the first and last entries: five events leave the three names in the middle. They are
    // sorted because the test does not depend on which book finishes first.
    QStringList generated = _events.mid(1, _events.size() - 2);
    generated.sort();
    EXPECT_EQ(generated, (QStringList{"good1.cbz", "good2.cbz", "tiny.cbz"}));
    EXPECT_FALSE(lib.IsGeneratingThumbnails());
    EXPECT_TRUE(good1->HasThumbnail);
    EXPECT_TRUE(ThumbnailFileExists(*good1, ImageHelper::ThumbnailSize::Small));
    // A first page smaller than the thumbnail still gives the book its cover.
    EXPECT_TRUE(tiny->HasThumbnail);
    EXPECT_TRUE(ThumbnailFileExists(*tiny, ImageHelper::ThumbnailSize::Small));
    // A page of 20 by 30 comes out at exactly 160 by 230, so it is enlarged and its proportions
    // give way to those of the thumbnail.
    EXPECT_EQ(TestImages::Decode(ReadAll(StorageManager::LocalFolderPath() + "/thumbnails/" +
                                         StorageManager::GetThumbnailName(tiny->Id, ImageHelper::ThumbnailSize::Small)))
                  .size(),
              QSize(160, 230));
    EXPECT_EQ(Await(StorageManager::LoadBook(tiny->Id))->HasThumbnail, true);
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
    // The first run counted one failure and three more make four; the fourth repeat must leave the
    // count where it is.
    EXPECT_EQ(broken->FailedThumbnailCount, Library::MaxFailedThumbnailCount);

    // A shelf whose books all have thumbnails (or are skipped): only begin and end.
    for (const auto& book : {broken, noImage})
        std::erase(lib.Shelf->Books, book);
    // The earlier runs have each added to the log. The remaining books are three with thumbnails
    // and the remote one.
    _events.clear();
    Await(lib.GenerateThumbnails(lib.Shelf));
    EXPECT_EQ(_events, (QStringList{"begin", "end"}));
}

// Asks for single sizes. Wide is refused until the large one exists, and each size sets its own
// flag.
TEST_F(LibraryThumbnailsTest, SizesAndTheirOrder)
{
    const BookPtr book = AddBook("book.cbz", Comic(800, 1200));
    const BookPtr empty = AddBook("text.cbz", MakeArchive(Kind::ZipStore, {{"readme.txt", "hello"}}));
    try {
        Await(Library::GenerateAndSaveThumbnail(book, ImageHelper::ThumbnailSize::Wide));
        // FAIL() returns from the test instead of throwing, so the catch below sees an exception
        // from the call itself.
        FAIL() << "a wide thumbnail needs the large one";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Large thumbnail necessary to generate wide thumbnail");
    }
    // Kept to check that making a thumbnail leaves the book's path as it was.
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
    // Large and wide are done, yet the flag of the small size is still unset; the single-book call
    // below sets it.
    EXPECT_FALSE(book->HasThumbnail);
    EXPECT_EQ(book->FullPath, bookPath);

    // The single-book entry raises its event and swallows failures.
    Await(Library::Instance().GenerateThumbnail(book));
    Await(Library::Instance().GenerateThumbnail(empty));
    // The exact list shows two things: the failed book raised no event, and the single-book entry
    // raises no begin or end.
    EXPECT_EQ(_events, QStringList{"book.cbz"});
    EXPECT_TRUE(book->HasThumbnail);
    // Unlike a failure in the loop, neither the direct request nor the single-book entry adds to
    // the count.
    EXPECT_EQ(empty->FailedThumbnailCount, 0);
}

// A file that cannot be opened gives an empty array, so a missing thumbnail shows up as a failed
// comparison and not as an exception.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray SmallThumbnailOf(const Book& book)
{
    return ReadAll(StorageManager::LocalFolderPath() + "/thumbnails/" +
                   StorageManager::GetThumbnailName(book.Id, ImageHelper::ThumbnailSize::Small));
}

// Counts files of whatever book or size; a folder that does not exist counts as 0. Tests that
// expect 0 rely on SetUp having left no thumbnails behind.
int ThumbnailFiles()
{
    return static_cast<int>(QDir(StorageManager::LocalFolderPath() + "/thumbnails").entryList(QDir::Files).size());
}

TEST_F(LibraryThumbnailsTest, ClearWaitsForTheLoopAndNothingComesBack)
{
    Library& lib = Library::Instance();
    // Twelve books, book00.cbz to book11.cbz, so that work remains when the first thumbnail
    // arrives.
    for (int i = 0; i < 12; ++i)
        AddBook(QString("book%1.cbz").arg(i, 2, 10, QChar('0')), Comic());
    _subs.emplace_back(lib.BeginRefresh, [this](Library*) { _events << "clear-begin"; });
    _subs.emplace_back(lib.EndRefresh, [this](Library*, const LibraryRefreshEndEventArgs&) { _events << "clear-end"; });
    // The user empties the library as the first thumbnail arrives, other books in flight.
    std::optional<QCoro::Task<void>> clear;
    _subs.emplace_back(lib.ThumbnailGenerated, [&](Library*, const ThumbnailEventArgs&) {
        // Later thumbnails raise the event again, but the library is to be cleared once. The task
        // is stored, not awaited here: Clear waits for the loop, and the loop is what is calling
        // this handler.
        if (!clear)
            clear.emplace(lib.Clear());
    });

    Await(lib.GenerateThumbnails(lib.Shelf));
    ASSERT_TRUE(clear);
    Await(std::move(*clear));
    // The loop ended, with its books in flight, before the library was emptied.
    EXPECT_EQ(_events.last(), "clear-end");
    EXPECT_EQ(_events.indexOf("end"), _events.indexOf("clear-begin") - 1) << _events.join(",").toStdString();
    // The condition is never true, so the full 100 ms pass. This gives late work the time to write
    // a row or file before the checks.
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
    // A QCoro task starts running when it is called, so the clear is already under way when the
    // loop is asked for on the next line. Awaiting it first would remove the overlap.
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
    // The thumbnail task has been started but not awaited, so the book leaves the shelf in the
    // middle of it. The local pointer keeps the object alive for the checks.
    std::erase(lib.Shelf->Books, book);
    Await(std::move(make));
    EXPECT_FALSE(book->HasThumbnail);
    EXPECT_EQ(ThumbnailFiles(), 0);
}

// The reading page and a finished download start a thumbnail without waiting for it; the
// library may be replaced meanwhile (a restart, a test), and the late end touches nothing
// of the old one.
TEST_F(LibraryThumbnailsTest, AThumbnailThatEndsAfterItsLibraryIsGoneTouchesNothing)
{
    const BookPtr book = AddBook("a.cbz", Comic());
    // From the second pass on, the library is a new instance that this fixture has no handlers on.
    for (int i = 0; i < 3; ++i) {
        auto make = Library::Instance().GenerateThumbnail(book);
        _subs.clear();
        Library::ResetInstance();
        Await(std::move(make));
    }
    EXPECT_TRUE(_events.isEmpty());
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
    // Stronger than a stop request: the next loop does not even raise begin and end, although
    // b.cbz still lacks its thumbnail.
    lib.DontGenerateThumbnails();
    _events.clear();
    Await(lib.GenerateThumbnails(lib.Shelf));
    EXPECT_TRUE(_events.isEmpty());
}

// Every thumbnail the loop makes is the one the road before it made: the first page (a
// WebP one turned into JPEG first) resized to the thumbnail's two sides, byte for byte.
TEST_F(LibraryThumbnailsTest, TheLoopsThumbnailsAreTheBytesOfTheRoadBefore)
{
    using Quillbeck::Framework::Graphics::ImageOperations;
    // The name becomes the file name and also chooses the archive kind below; firstPage is both
    // the content of the first entry and the input for the expected bytes.
    struct Case
    {
        const char* name;
        QByteArray firstPage;
        const char* entry;
    };
    const Case cases[] = {
        {"scan.cbz", MakeImage(1600, 2400, "JPEG", 1, 90), "p1.jpg"},
        {"odd.cbz", MakeImage(1001, 1499, "JPEG", 2), "p1.jpg"},
        {"grey.cbz", TestImages::Encode(TestImages::Decode(MakeImage(700, 1000, "JPEG", 3)).convertToFormat(
                                            QImage::Format_Grayscale8),
                                        "jpeg", 85),
         "p1.jpg"},
        {"png.cbz", MakeImage(480, 700, "PNG", 4), "p1.png"},
        {"webp.cbz", MakeImage(640, 960, "WEBP", 5), "p1.webp"},
        {"deflated.cbz", MakeImage(900, 1300, "JPEG", 6), "p1.jpg"},
    };
    std::vector<std::pair<BookPtr, QByteArray>> books;
    for (const Case& c : cases) {
        // Wrapped in QByteArray so that the text is compared; two plain char pointers would
        // compare addresses. One case is deflated, the others are stored.
        const Kind kind = QByteArray(c.name) == "deflated.cbz" ? Kind::ZipDeflate : Kind::ZipStore;
        // The second page differs from the first, so a thumbnail made from the wrong page would
        // not match.
        const QByteArray archive =
            MakeArchive(kind, {{c.entry, c.firstPage}, {"p2.jpg", MakeImage(300, 400, "JPEG", 9)}});
        books.emplace_back(AddBook(c.name, archive), c.firstPage);
    }
    // A folder book reads its first image file.
    const QString folder = _dir.path() + "/folder book";
    QDir().mkpath(folder);
    const QByteArray folderPage = MakeImage(820, 1180, "JPEG", 7);
    WriteFile(folder + "/001.jpg", folderPage);
    WriteFile(folder + "/002.jpg", MakeImage(300, 400, "JPEG", 8));
    // AddBook writes a single file, so for a folder the steps of shelving and saving are repeated
    // by hand.
    BookPtr folderBook = Book::CreateFromFolder(folder, "folder book");
    Library::Instance().Shelf->Books.push_back(folderBook);
    Await(folderBook->Save());
    books.emplace_back(folderBook, folderPage);

    Await(Library::Instance().GenerateThumbnails(Library::Instance().Shelf));
    for (const auto& [book, page] : books) {
        SCOPED_TRACE(book->FileName.toStdString());
        ASSERT_TRUE(book->HasThumbnail);
        // The expected bytes come from the page itself, outside the library. The WebP step is
        // applied to the other formats too, in the same way for each book.
        const std::optional<QByteArray> before =
            ImageOperations::Resize(ImageOperations::ConvertWebpToJpg(page), 160u, 230u);
        ASSERT_TRUE(before);
        EXPECT_EQ(SmallThumbnailOf(*book), *before);
    }
}

} // namespace
