/*
 * Pins the rules of the book record, first in memory and then through the database. The BookRecord
 * tests need no table and no doubles; the BookSaving tests add both, await the book's coroutines
 * and check what reached the table and the doubles. Status links the two groups: it is derived
 * from the page position while none is stored, and a change of position or page count stores a
 * freshly derived one.
 */
#include "CloudDoubles.h"
#include "StorageFixture.h"
#include "common/TestSupport.h"

#include "Framework/Utils/Exceptions.h"
#include "Model/Book.h"
#include "Model/Settings.h"

#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::Model;
using Quillbeck::Framework::Utils::ArgumentException;
using VellixTest::Await;

// The strings must be null, not merely empty, and the optional fields unset, so that a missing
// value differs from an empty name or a size of 0.
TEST(BookRecord, EmptyRecordHasConstructionDefaults)
{
    Book book;
    EXPECT_TRUE(book.Id.isNull());
    EXPECT_TRUE(book.FileName.isNull());
    EXPECT_TRUE(book.FriendlyName.isNull());
    EXPECT_TRUE(book.FullPath.isNull());
    EXPECT_TRUE(book.Color.isNull());
    EXPECT_EQ(book.Type, BookType::Cbr);
    EXPECT_EQ(book.FolderType, FolderType::Local);
    EXPECT_FALSE(book.StoredStatus().has_value());
    EXPECT_FALSE(book.DateLastRead.has_value());
    EXPECT_FALSE(book.LocalSaveDate.has_value());
    EXPECT_FALSE(book.SyncSize.has_value());
    EXPECT_FALSE(book.IsIsolatedFile());
    EXPECT_EQ(book.CurrentPage, 0);
    EXPECT_EQ(book.PageCount, 0);
}

// The extension is matched without regard to case, so .CBZ gives Cbz, while FileName keeps its
// spelling. The test creates no file: name and type come from the path alone.
TEST(BookRecord, CreateFromFileTakesNameTypeAndStatus)
{
    auto book = Book::CreateFromFile(QStringLiteral("/comics/Saga/Saga 01.CBZ"));
    EXPECT_EQ(book->FileName, QStringLiteral("Saga 01.CBZ"));
    EXPECT_EQ(book->FriendlyName, QStringLiteral("Saga 01"));
    EXPECT_EQ(book->FullPath, QStringLiteral("/comics/Saga/Saga 01.CBZ"));
    EXPECT_EQ(book->Type, BookType::Cbz);
    ASSERT_TRUE(book->StoredStatus().has_value());
    EXPECT_EQ(*book->StoredStatus(), BookStatus::NotRead);
    EXPECT_FALSE(book->Id.isNull());
    EXPECT_TRUE(book->DateCreate.isValid());

    EXPECT_THROW(Book::CreateFromFile(QStringLiteral("/comics/notes.txt")), ArgumentException);
    EXPECT_THROW(Book::CreateFromFile(QStringLiteral("/comics/noextension")), ArgumentException);
}

// The friendly name is cut at the dot even for a folder, so Vol.1 becomes Vol unless a name is
// passed in. Folders start without a stored status, unlike files.
TEST(BookRecord, CreateFromFolderNamesAfterTheLastComponent)
{
    auto book = Book::CreateFromFolder(QStringLiteral("/comics/Vol.1"), QString());
    EXPECT_EQ(book->FriendlyName, QStringLiteral("Vol"));
    EXPECT_EQ(book->FileName, QStringLiteral("Vol.1"));
    EXPECT_EQ(book->Type, BookType::Folder);
    EXPECT_FALSE(book->StoredStatus().has_value());

    auto named = Book::CreateFromFolder(QStringLiteral("/comics/Vol.1"), QStringLiteral("Volume One"));
    EXPECT_EQ(named->FriendlyName, QStringLiteral("Volume One"));
}

TEST(BookRecord, IsolatedFileIsMarkedAndLocal)
{
    auto book = Book::CreateIsolatedFromFile(QStringLiteral("/tmp/Outside.pdf"));
    EXPECT_TRUE(book->IsIsolatedFile());
    EXPECT_EQ(book->Type, BookType::Pdf);
    EXPECT_EQ(book->FriendlyName, QStringLiteral("Outside"));
    EXPECT_EQ(*book->StoredStatus(), BookStatus::NotRead);
}

// A stored status wins over the position. Without one, a page count of 0 or less means NotRead
// even at page 5. Pages count from 0, so page 9 of 10 is the last and gives Completed, as does
// page 0 of 1. Other positions give InProgress, page 0 of 10 included.
TEST(BookRecord, StatusRule)
{
    struct Case
    {
        int pageCount;
        int currentPage;
        std::optional<BookStatus> stored;
        BookStatus expected;
    };
    const Case cases[] = {
        {0, 5, std::nullopt, BookStatus::NotRead},
        {-1, 0, std::nullopt, BookStatus::NotRead},
        {10, 9, std::nullopt, BookStatus::Completed},
        {10, 0, std::nullopt, BookStatus::InProgress},
        {10, 4, std::nullopt, BookStatus::InProgress},
        {1, 0, std::nullopt, BookStatus::Completed},
        {10, 9, BookStatus::NotRead, BookStatus::NotRead},
        {0, 0, BookStatus::Completed, BookStatus::Completed},
        {10, 3, BookStatus::InProgress, BookStatus::InProgress},
    };
    for (const auto& c : cases) {
        Book book;
        book.PageCount = c.pageCount;
        book.CurrentPage = c.currentPage;
        // An empty optional leaves the book without a stored status, which makes Status() derive
        // one.
        book.SetStatus(c.stored);
        EXPECT_EQ(book.Status(), c.expected) << c.pageCount << "/" << c.currentPage;
    }
}

// The path is all that is set here, so its form decides. With the C++ escapes resolved, the first
// case is \\server\share\book.cbz.
TEST(BookRecord, IsOnLocalNetwork)
{
    const std::pair<const char*, bool> cases[] = {
        {"\\\\server\\share\\book.cbz", true},
        {"smb://server/share/book.cbz", true},
        {"C:\\Comics", false},
        {"/home/me/Comics/book.cbz", false},
        {"", false},
    };
    for (const auto& [path, expected] : cases) {
        Book book;
        book.FullPath = QString::fromUtf8(path);
        EXPECT_EQ(book.IsOnLocalNetwork(), expected) << path;
    }
}

// The steps build on each other, one flag at a time. A thumbnail is required; the argument lets
// hidden books through, but not a remote book that has no download.
TEST(BookRecord, EligibleForBackground)
{
    Book book;
    EXPECT_FALSE(book.IsEligibleForBackground(false));
    book.HasThumbnail = true;
    EXPECT_TRUE(book.IsEligibleForBackground(false));
    book.IsHidden = true;
    EXPECT_FALSE(book.IsEligibleForBackground(false));
    EXPECT_TRUE(book.IsEligibleForBackground(true));
    book.IsHidden = false;
    book.IsRemote = true;
    EXPECT_FALSE(book.IsEligibleForBackground(true));
    book.IsDownloaded = true;
    EXPECT_TRUE(book.IsEligibleForBackground(true));
}

// Words match as substrings and must all be found: ECLAIR is within éclairs, while eclair with
// orage fails on the second word. An empty list matches, even for a book without a name.
TEST(BookRecord, MatchesIgnoresCaseAndAccents)
{
    Book book;
    book.FriendlyName = QStringLiteral("Les éclairs");
    const std::pair<QStringList, bool> cases[] = {
        {{}, true},
        {{QStringLiteral("ECLAIR")}, true},
        {{QStringLiteral("Éclair")}, true},
        {{QStringLiteral("les"), QStringLiteral("ÉCLAIRS")}, true},
        {{QStringLiteral("eclair"), QStringLiteral("orage")}, false},
        {{QStringLiteral("tonnerre")}, false},
    };
    for (const auto& [words, expected] : cases)
        EXPECT_EQ(book.Matches(words), expected) << words.join(' ').toStdString();

    Book unnamed;
    EXPECT_TRUE(unnamed.Matches({}));
    EXPECT_FALSE(unnamed.Matches({QStringLiteral("x")}));
}

// The source has no stored status, yet the target gets Completed stored, derived from page 9 of
// 10. TotalBytes is left out of the copy and stays 5, and a null source is accepted and keeps the
// Id.
TEST(BookRecord, SetFieldsStoresTheDerivedStatus)
{
    Book source;
    source.Id = QUuid::createUuid();
    source.PageCount = 10;
    source.CurrentPage = 9;
    source.FriendlyName = QStringLiteral("Source");
    source.TotalBytes = 77;
    Book target;
    target.TotalBytes = 5;
    target.SetFields(&source);
    EXPECT_EQ(target.Id, source.Id);
    EXPECT_EQ(target.FriendlyName, QStringLiteral("Source"));
    ASSERT_TRUE(target.StoredStatus().has_value());
    EXPECT_EQ(*target.StoredStatus(), BookStatus::Completed);
    EXPECT_EQ(target.TotalBytes, 5);
    target.SetFields(nullptr);
    EXPECT_EQ(target.Id, source.Id);
}

class BookSaving : public VellixTest::StorageTest
{
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        CreateTable();
    }
    VellixTest::CloudDoubles doubles;
};

TEST_F(BookSaving, SetCurrentPageStoresStatusSavesAndSyncs)
{
    auto book = Book::CreateFromFile(QStringLiteral("/comics/Ten.cbz"));
    book->PageCount = 10;
    Await(book->SetCurrentPage(9));
    EXPECT_EQ(*book->StoredStatus(), BookStatus::Completed);
    ASSERT_TRUE(book->DateLastRead.has_value());
    EXPECT_EQ(doubles.Sync->Calls, QStringList{book->Id.toString(QUuid::WithoutBraces)});

    auto stored = Await(Storage::StorageManager::LoadBook(book->Id));
    EXPECT_EQ(stored->CurrentPage, 9);
    EXPECT_EQ(*stored->StoredStatus(), BookStatus::Completed);

    // The user's mark lasts until the position changes.
    book->SetStatus(BookStatus::NotRead);
    // Page 9 is no longer the last once there are 20 pages, so the hand-set NotRead is replaced by
    // InProgress.
    Await(book->SetPageCount(20));
    EXPECT_EQ(*book->StoredStatus(), BookStatus::InProgress);
}

// The date has to be set before the row is written; set afterwards, the stored row would still
// lack it.
TEST_F(BookSaving, RowCarriesTheTimeOfItsOwnSave)
{
    auto book = Book::CreateFromFile(QStringLiteral("/comics/Sync.cbz"));
    Await(book->SaveAndSync());
    ASSERT_TRUE(book->LocalSaveDate.has_value());
    auto stored = Await(Storage::StorageManager::LoadBook(book->Id));
    ASSERT_TRUE(stored->LocalSaveDate.has_value());
    EXPECT_EQ(*stored->LocalSaveDate, *book->LocalSaveDate);
}

// The position still changes in memory, but neither a sync call nor a row comes of it.
TEST_F(BookSaving, IsolatedBookIsNeverSaved)
{
    auto book = Book::CreateIsolatedFromFile(QStringLiteral("/tmp/Alone.cbz"));
    book->PageCount = 3;
    Await(book->SetCurrentPage(1));
    EXPECT_EQ(book->CurrentPage, 1);
    EXPECT_TRUE(doubles.Sync->Calls.isEmpty());
    EXPECT_EQ(Db().Count(), 0);
}

TEST_F(BookSaving, LoadRefreshesFieldsAndCorrectsTheDownloadFlag)
{
    auto book = std::make_shared<Book>(QStringLiteral("/cloud/Remote.cbz"), QString());
    book->IsRemote = true;
    book->FolderType = FolderType::Dropbox;
    book->IsDownloading = true;
    book->CurrentPage = 4;
    Await(book->Save());

    auto copy = std::make_shared<Book>();
    // Load finds the row by Id alone and takes the other fields from it, then asks the connector
    // of the loaded folder type. Its answer replaces the stored downloading flag.
    copy->Id = book->Id;
    doubles.Dropbox->Downloading = false;
    Await(copy->Load());
    EXPECT_EQ(copy->CurrentPage, 4);
    EXPECT_FALSE(copy->IsDownloading);
    EXPECT_EQ(doubles.Dropbox->Calls, QStringList{QStringLiteral("IsDownloadingBook:Remote")});
}
