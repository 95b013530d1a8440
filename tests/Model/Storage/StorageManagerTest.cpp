/*
 * Checks that StorageManager keeps database rows and files on disk in step when books are removed,
 * and what it fills in when books are loaded. StorageRemovals prepares the table and derives a
 * book's thumbnail and download paths from its id; tests plant files there with Touch and count
 * rows through Db. For cloud books, CloudDoubles supplies the connector's answers through flags
 * and a callback. The last tests start from Shelf and confirm that its removals reach the same
 * storage.
 */
#include "Model/CloudDoubles.h"
#include "Model/StorageFixture.h"
#include "common/TestSupport.h"

#include "Model/Book.h"
#include "Model/Shelf.h"
#include "Model/Storage/StorageManager.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::Model;
using namespace Quillbeck::Vellix::Model::Storage;
using VellixTest::Await;

namespace {

void Touch(const QString& path)
{
    // The thumbnail and download folders need not exist yet, so the parent path is created first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

} // namespace

class StorageRemovals : public VellixTest::StorageTest
{
protected:
    void SetUp() override
    {
        // The base fixture has to be set up before the table is created in its database.
        StorageTest::SetUp();
        CreateTable();
    }
    // The suffix includes the extension and selects the size: .jpg for the normal thumbnail,
    // -big.jpg and -wide.jpg for the other two. The id is written without braces.
    QString Thumb(const Book& book, const char* suffix) const
    {
        return Local() + "/thumbnails/" + book.Id.toString(QUuid::WithoutBraces) + suffix;
    }
    // There is no extension: the same path is a file for a single-file book and a directory for a
    // folder book.
    QString Download(const Book& book) const { return Local() + "/downloads/" + book.Id.toString(QUuid::WithoutBraces); }
    // GoogleTest builds a new fixture object for each test, so flags and recorded calls do not
    // carry over.
    VellixTest::CloudDoubles doubles;
};

TEST_F(StorageRemovals, RemoveDeletesRowThumbnailsAndCopy)
{
    auto book = std::make_shared<Book>(QStringLiteral("/a.cbz"), QString());
    book->HasThumbnail = book->HasLargeThumbnail = book->HasWideThumbnail = true;
    book->IsDownloaded = true;
    // A second book whose row and thumbnail must survive, which shows that the removal is limited
    // to one id.
    auto other = std::make_shared<Book>(QStringLiteral("/b.cbz"), QString());
    Await(StorageManager::SaveBooks({book, other}));
    for (const char* suffix : {".jpg", "-big.jpg", "-wide.jpg"})
        Touch(Thumb(*book, suffix));
    Touch(Thumb(*other, ".jpg"));
    Touch(Download(*book));

    Await(StorageManager::RemoveBookFromStorage(book));
    EXPECT_EQ(Db().Count(), 1);
    for (const char* suffix : {".jpg", "-big.jpg", "-wide.jpg"})
        EXPECT_FALSE(QFile::exists(Thumb(*book, suffix))) << suffix;
    EXPECT_FALSE(QFile::exists(Download(*book)));
    EXPECT_TRUE(QFile::exists(Thumb(*other, ".jpg")));
    EXPECT_FALSE(StorageManager::StorageLock().IsLocked());

    // A row already gone: the files named by the flags still go.
    Touch(Thumb(*book, ".jpg"));
    // Only HasThumbnail stays set, so the small thumbnail is the one file this second call has to
    // delete.
    book->HasLargeThumbnail = book->HasWideThumbnail = false;
    book->IsDownloaded = false;
    Await(StorageManager::RemoveBookFromStorage(book));
    EXPECT_FALSE(QFile::exists(Thumb(*book, ".jpg")));
}

TEST_F(StorageRemovals, RemovingAFolderBookDeletesItsDownloadedFolder)
{
    auto book = Book::CreateFromFolder(QStringLiteral("/cloud/Pages"), QString());
    book->IsRemote = true;
    book->IsDownloaded = true;
    Await(StorageManager::SaveBook(book));
    // Planting a page also creates the download directory, so the removal has to delete a folder
    // that is not empty.
    Touch(Download(*book) + "/001.jpg");
    Await(StorageManager::RemoveBookFromStorage(book));
    // TryLock does not wait; it returns nothing if the lock is held. The lock it obtains here is
    // released at the end of the statement.
    EXPECT_FALSE(QDir(Download(*book)).exists());
    // The lock is free: the next save goes through at once.
    EXPECT_TRUE(StorageManager::StorageLock().TryLock().has_value());
}

TEST_F(StorageRemovals, ClearAllBooksEmptiesTableAndFolders)
{
    auto book = std::make_shared<Book>(QStringLiteral("/a.cbz"), QString());
    Await(StorageManager::SaveBook(book));
    Touch(Thumb(*book, ".jpg"));
    Touch(Download(*book));
    Await(StorageManager::ClearAllBooks());
    EXPECT_EQ(Db().Count(), 0);
    // The folders themselves go, not just their content, while the database file stays and only
    // loses its rows.
    EXPECT_FALSE(QDir(Local() + "/thumbnails").exists());
    EXPECT_FALSE(QDir(Local() + "/downloads").exists());
    EXPECT_TRUE(QFile::exists(DbPath()));
}

TEST_F(StorageRemovals, LibraryExistsByFileOrRows)
{
    EXPECT_FALSE(Await(StorageManager::LibraryExists()));
    auto book = std::make_shared<Book>(QStringLiteral("/a.cbz"), QString());
    Await(StorageManager::SaveBook(book));
    EXPECT_TRUE(Await(StorageManager::LibraryExists()));
    Await(StorageManager::ClearAllBooks());
    // The database file still exists at this point, so an empty table does not count as a library.
    // A lone _library.xml does.
    EXPECT_FALSE(Await(StorageManager::LibraryExists()));
    Touch(Local() + "/_library.xml");
    EXPECT_TRUE(Await(StorageManager::LibraryExists()));
}

TEST_F(StorageRemovals, StubKeepsItsValuesWhenTheConnectorCannotAnswer)
{
    auto book = std::make_shared<Book>(QStringLiteral("/cloud/Remote.cbz"), QString());
    book->IsRemote = true;
    book->FolderType = FolderType::OneDrive;
    book->IsDownloading = true;
    book->CurrentPage = 7;
    auto downloading = std::make_shared<Book>(QStringLiteral("/cloud/Running.cbz"), QString());
    downloading->IsRemote = true;
    downloading->FolderType = FolderType::Dropbox;
    downloading->IsDownloading = true;
    Await(StorageManager::SaveBooks({book, downloading}));

    // Both rows were saved as downloading, but the connector has the last word. OneDrive fails, so
    // that book falls back to not downloading; Dropbox confirms, so the other keeps its flag.
    doubles.OneDrive->FailIsDownloading = true;
    doubles.Dropbox->Downloading = true;
    // Stubs carry nothing but an id. LoadBooks fills them in place, and its result is empty
    // because both ids have rows.
    auto stub = std::make_shared<Book>();
    stub->Id = book->Id;
    auto stubRunning = std::make_shared<Book>();
    stubRunning->Id = downloading->Id;
    const auto missing = Await(StorageManager::LoadBooks({stub, stubRunning}));
    EXPECT_TRUE(missing.empty());
    EXPECT_EQ(stub->CurrentPage, 7);
    EXPECT_EQ(stub->FriendlyName, QStringLiteral("Remote"));
    EXPECT_FALSE(stub->IsDownloading);
    EXPECT_TRUE(stubRunning->IsDownloading);
}

TEST_F(StorageRemovals, TheConnectorIsAskedOutsideTheStorageLock)
{
    auto book = std::make_shared<Book>(QStringLiteral("/cloud/Remote.cbz"), QString());
    book->IsRemote = true;
    book->FolderType = FolderType::Dropbox;
    book->IsDownloading = true;
    Await(StorageManager::SaveBooks({book}));

    // A connector that reads storage while it answers: under the lock this never ends.
    bool lockedWhileAsked = true;
    doubles.Dropbox->Downloading = true;
    doubles.Dropbox->OnIsDownloading = [&](BookPtr asked) -> QCoro::Task<void> {
        lockedWhileAsked = StorageManager::StorageLock().IsLocked();
        // If the lock were held, the load would wait for a lock whose owner is waiting for this
        // answer. Skipping it turns that deadlock into a failed expectation.
        if (!lockedWhileAsked) {
            auto load = StorageManager::LoadBook(asked->Id);
            co_await std::move(load);
        }
    };
    auto stub = std::make_shared<Book>();
    stub->Id = book->Id;
    EXPECT_TRUE(Await(StorageManager::LoadBooks({stub})).empty());
    // The flag starts as true, so this also fails if the connector was never asked.
    EXPECT_FALSE(lockedWhileAsked);
    EXPECT_TRUE(stub->IsDownloading);
}

// One book sits directly on the shelf and one on a child shelf, so the removal has to go down the
// tree. The single remaining row is the book that was saved but belongs to neither shelf.
TEST_F(StorageRemovals, ShelfRemoveAllTakesEveryBookOutOfStorage)
{
    auto a = std::make_shared<Book>(QStringLiteral("/a.cbz"), QString());
    auto b = std::make_shared<Book>(QStringLiteral("/b.cbz"), QString());
    auto keep = std::make_shared<Book>(QStringLiteral("/keep.cbz"), QString());
    Await(StorageManager::SaveBooks({a, b, keep}));
    auto child = std::make_shared<Shelf>();
    child->Books = {b};
    auto shelf = std::make_shared<Shelf>();
    shelf->Books = {a};
    shelf->Shelves = {child};
    Await(shelf->RemoveAll());
    EXPECT_TRUE(shelf->Books.empty());
    EXPECT_TRUE(shelf->Shelves.empty());
    EXPECT_EQ(Db().Count(), 1);
}

TEST_F(StorageRemovals, ShelfRemoveBookCancelsARunningDownload)
{
    auto remote = std::make_shared<Book>(QStringLiteral("/cloud/R.cbz"), QString());
    remote->IsRemote = true;
    remote->IsDownloading = true;
    remote->FolderType = FolderType::Dropbox;
    auto local = std::make_shared<Book>(QStringLiteral("/L.cbz"), QString());
    Await(StorageManager::SaveBooks({remote, local}));
    auto shelf = std::make_shared<Shelf>();
    shelf->Books = {remote, local};
    doubles.Dropbox->Downloading = true;

    Await(shelf->RemoveBook(remote));
    ASSERT_EQ(shelf->Books.size(), 1u);
    EXPECT_EQ(shelf->Books.front(), local);
    EXPECT_TRUE(doubles.Dropbox->Calls.contains(QStringLiteral("CancelDownload:R")));
    // The row may still be there when RemoveBook returns, so the test waits for the count to drop
    // instead of reading it once.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return Db().Count() == 1; }));

    // A book the shelf does not hold changes nothing.
    Await(shelf->RemoveBook(std::make_shared<Book>(QStringLiteral("/x.cbz"), QString())));
    EXPECT_EQ(shelf->Books.size(), 1u);
}
