/*
 * Covers StorageManager's handling of book files: deleting them from the device, and creating,
 * finding and removing downloads and thumbnails. Deletion is tried on two temporary folders, only
 * one of which is on the FutureAccessListManager list. That list is shared, so the test clears it
 * at both ends. The second test follows one book id from target folder to removal, and then
 * through saving a thumbnail.
 */
#include "Framework/Utils/Exceptions.h"
#include "Model/Storage/StorageManager.h"
#include "Platform/FutureAccessListManager.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::Model;
using namespace Quillbeck::Vellix::Model::Storage;
using namespace Quillbeck::Framework::Utils;
using Quillbeck::Vellix::Platform::FutureAccessListManager;

namespace {

// The defaults describe a plain local book, so a call that passes more arguments shows exactly
// which property should cause a refusal.
BookPtr MakeBook(const QString& path, BookType type, FolderType folderType = FolderType::Local, bool remote = false)
{
    auto book = std::make_shared<Book>();
    book->Id = QUuid::createUuid();
    book->FullPath = path;
    book->Type = type;
    book->FolderType = folderType;
    book->IsRemote = remote;
    return book;
}

void Touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

} // namespace

TEST(StorageManagerFilesTest, DeleteBookFromDeviceOnlyForLocalBooksOfGrantedFolders)
{
    QTemporaryDir granted, other;
    FutureAccessListManager::Clear();
    FutureAccessListManager::AddFolder(granted.path());
    const QString local = granted.path() + QStringLiteral("/a.cbz");
    // A real file inside the granted folder, so the refusals below can only come from the folder
    // type or the remote flag, not from the path.
    const QString cloudLookalike = granted.path() + QStringLiteral("/b.cbz");
    const QString outside = other.path() + QStringLiteral("/c.cbz");
    QDir().mkpath(granted.path() + QStringLiteral("/pages"));
    for (const QString& p : {local, cloudLookalike, outside})
        Touch(p);

    EXPECT_THROW(VellixTest::Await(StorageManager::DeleteBookFromDevice(MakeBook(cloudLookalike, BookType::Cbz, FolderType::Dropbox))),
                 UnauthorizedAccessException);
    EXPECT_THROW(VellixTest::Await(StorageManager::DeleteBookFromDevice(MakeBook(cloudLookalike, BookType::Cbz, FolderType::Local, true))),
                 UnauthorizedAccessException);
    EXPECT_THROW(VellixTest::Await(StorageManager::DeleteBookFromDevice(MakeBook(outside, BookType::Cbz))),
                 UnauthorizedAccessException);
    // An exception alone would not prove that nothing was deleted, so the files are checked as
    // well.
    EXPECT_TRUE(QFile::exists(cloudLookalike));
    EXPECT_TRUE(QFile::exists(outside));

    VellixTest::Await(StorageManager::DeleteBookFromDevice(MakeBook(local, BookType::Cbz)));
    // For a folder book the directory itself is deleted, not a single file.
    VellixTest::Await(StorageManager::DeleteBookFromDevice(MakeBook(granted.path() + QStringLiteral("/pages"), BookType::Folder)));
    EXPECT_FALSE(QFile::exists(local));
    EXPECT_FALSE(QFile::exists(granted.path() + QStringLiteral("/pages")));
    FutureAccessListManager::Clear();
}

TEST(StorageManagerFilesTest, DownloadTargetsAndThumbnailsThroughTheFacade)
{
    const BookPtr book = MakeBook(QString(), BookType::Folder);
    const QString folder = VellixTest::Await(StorageManager::CreateTargetFolder(book->Id));
    const QString page = VellixTest::Await(StorageManager::CreateTargetFileForPage(folder, QStringLiteral("001.jpg")));
    Touch(page);
    // From the book's download folder this name would climb two levels and hit the library file,
    // so a page name that leaves the folder is refused.
    EXPECT_THROW(VellixTest::Await(StorageManager::CreateTargetFileForPage(folder, QStringLiteral("../../_library.xml"))),
                 ArgumentException);
    EXPECT_EQ(VellixTest::Await(StorageManager::GetDownloadedPagesCount(book)), 1);
    // For a folder book the downloaded copy is the target folder itself, and after removal the
    // same call throws.
    EXPECT_EQ(VellixTest::Await(StorageManager::GetDownloadedBook(book)), folder);
    VellixTest::Await(StorageManager::RemoveDownloadedBook(book));
    EXPECT_THROW(VellixTest::Await(StorageManager::GetDownloadedBook(book)), FileNotFoundException);

    EXPECT_THROW(VellixTest::Await(StorageManager::GetBookThumbnail(book->Id, StorageManager::ThumbnailSize::Large)),
                 FileNotFoundException);
    VellixTest::Await(StorageManager::SaveBookThumbnail(book->Id, QByteArray("jpeg"), StorageManager::ThumbnailSize::Large));
    auto file = VellixTest::Await(StorageManager::GetBookThumbnail(book->Id, StorageManager::ThumbnailSize::Large));
    EXPECT_EQ(file->readAll(), QByteArray("jpeg"));
    // Several calls above ended in exceptions, and none of them may leave the lock held.
    EXPECT_FALSE(StorageManager::StorageLock().IsLocked());
}
