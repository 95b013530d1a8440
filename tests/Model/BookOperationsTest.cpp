/*
 * Drives a book through download, cancellation, file lookup, sync size and local copying, with
 * recording doubles in place of the cloud services. The tests wait for the book's coroutines with
 * Await, then look at the events gathered by EventLog, the calls noted by the doubles and the row
 * read through Db(). Work the book does not await is polled with SpinUntil. Library folders and
 * the access list are shared by the whole process, so TearDown empties them between tests.
 */
#include "CloudDoubles.h"
#include "StorageFixture.h"
#include "common/TestSupport.h"

#include "Framework/Utils/Exceptions.h"
#include "Model/Book.h"
#include "Model/Library.h"
#include "Model/Storage/Cloud/CloudErrors.h"
#include "Model/Storage/ConnectorFactory.h"
#include "Model/Storage/StorageManager.h"
#include "Platform/FutureAccessListManager.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::Model;
using namespace Quillbeck::Framework::Utils;
using Quillbeck::Vellix::Platform::FutureAccessListManager;
using VellixTest::Await;
using VellixTest::SpinUntil;

namespace {

// Collects the percentages of a book's three download events in order of arrival. The handlers
// capture this, so the log has to stay where it was built.
struct EventLog
{
    explicit EventLog(Book& book)
        : progress(book.DownloadProgress, [this](Book*, const Book::DownloadProgressEventArgs& e) { Progress << e.Percent; }),
          completed(book.DownloadCompleted, [this](Book*, const Book::DownloadProgressEventArgs& e) { Completed << e.Percent; }),
          errored(book.DownloadErrored, [this](Book*, const Book::DownloadProgressEventArgs& e) { Errored << e.Percent; })
    {
    }
    // The lists have to be declared before the subscriptions: members are destroyed in reverse
    // order, so the subscriptions go before the lists their handlers append to.
    QList<int> Progress, Completed, Errored;
    EventSubscription progress, completed, errored;
};

// The name also becomes the friendly name, which the doubles log: "Good" gives /cloud/Good.cbz and
// shows up as DownloadBook:Good. The book has no row until something saves it.
BookPtr RemoteBook(const QString& name, FolderType type = FolderType::Dropbox)
{
    auto book = std::make_shared<Book>(QStringLiteral("/cloud/") + name + QStringLiteral(".cbz"), name);
    book->IsRemote = true;
    book->FolderType = type;
    return book;
}

// Up to 4096 bytes are really written; a larger file just gets its length set, which spares the
// test from writing 3 GiB. A failed ASSERT_TRUE ends this helper alone, and the calling test
// carries on.
void WriteFile(const QString& path, qint64 size = 1)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    if (size <= 4096)
        file.write(QByteArray(static_cast<int>(size), 'x'));
    else
        ASSERT_TRUE(file.resize(size));
}

} // namespace

class BookOperations : public VellixTest::StorageTest
{
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        CreateTable();
    }
    void TearDown() override
    {
        Library::Instance().Folders.clear();
        FutureAccessListManager::Clear();
        StorageTest::TearDown();
    }
    // A failed read counts as not downloaded, so SpinUntil can poll this while the save is still
    // under way.
    bool StoredDownloaded(const Book& book)
    {
        try {
            return Db().Read(book.Id).IsDownloaded;
        } catch (...) {
            return false;
        }
    }
    VellixTest::CloudDoubles doubles;
};

// Values are clamped, not dropped: -5 arrives as -1 and 150 as 100, and six calls give six events
// even where neighbours are equal.
TEST_F(BookOperations, ProgressIsHeldBetweenMinusOneAndHundred)
{
    auto book = RemoteBook("P");
    EventLog log(*book);
    for (int percent : {-5, -1, 0, 42, 100, 150})
        book->UpdateDownloadProgress(percent);
    EXPECT_EQ(log.Progress, (QList<int>{-1, -1, 0, 42, 100, 100}));
}

TEST_F(BookOperations, SuccessfulDownloadIsCountedCompletedAndSaved)
{
    auto book = RemoteBook("Good");
    EventLog log(*book);
    // The fake connector returns at once, so awaiting Download means the transfer was accepted,
    // not that it has ended. The book stays in the downloading state until the outcome is
    // reported.
    Await(book->Download());
    EXPECT_TRUE(book->IsDownloading);
    EXPECT_EQ(doubles.Dropbox->Calls, QStringList{QStringLiteral("DownloadBook:Good")});
    EXPECT_EQ(doubles.Downloads->Events, QStringList{QStringLiteral("started:Good")});
    EXPECT_FALSE(StoredDownloaded(*book));

    // Stands for the end of the transfer. Flags and events have changed by the time it returns,
    // while the row may follow later, which is why the last check polls.
    book->UpdateDownloadCompleted();
    EXPECT_TRUE(book->IsDownloaded);
    EXPECT_FALSE(book->IsDownloading);
    EXPECT_EQ(log.Completed, QList<int>{100});
    EXPECT_EQ(doubles.Downloads->Events, (QStringList{QStringLiteral("started:Good"), QStringLiteral("finished:Good")}));
    // The downloaded state reaches the database, so a restart knows the copy is there.
    EXPECT_TRUE(SpinUntil([&] { return StoredDownloaded(*book); }));
}

TEST_F(BookOperations, CompletionAfterAFailureLeavesTheBookOnline)
{
    auto book = RemoteBook("Flaky");
    EventLog log(*book);
    Await(book->Download());
    Await(book->UpdateDownloadErrored());
    EXPECT_TRUE(book->DownloadErroredFlag());
    EXPECT_EQ(log.Errored, QList<int>{0});
    EXPECT_EQ(doubles.Downloads->Events, (QStringList{QStringLiteral("started:Flaky"), QStringLiteral("finished:Flaky")}));

    // The failed mark is still set, so a completion that arrives late changes neither the flag nor
    // the event lists.
    book->UpdateDownloadCompleted();
    EXPECT_FALSE(book->IsDownloaded);
    EXPECT_TRUE(log.Completed.isEmpty());
    // Already reported finished once: not again.
    EXPECT_EQ(doubles.Downloads->Events.size(), 2);

    // A new download clears the failed mark.
    Await(book->Download());
    EXPECT_FALSE(book->DownloadErroredFlag());
}

TEST_F(BookOperations, DownloadOfALocalBookDoesNothingVisible)
{
    auto book = std::make_shared<Book>(QStringLiteral("/home/me/Local.cbz"), QString());
    EventLog log(*book);
    // The caller hears the failure.
    try {
        Await(book->Download());
        ADD_FAILURE() << "a local book is not downloaded";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Can't download a local file");
    }
    // The failure path runs without being awaited; give it its turn.
    SpinUntil([] { return false; }, std::chrono::milliseconds(100));
    // The predicate above is never true, so the wait lasts its full 100 ms. An event that should
    // stay away can only be given time to turn up.
    EXPECT_FALSE(book->IsDownloading);
    EXPECT_FALSE(book->DownloadErroredFlag());
    EXPECT_TRUE(log.Errored.isEmpty());
    EXPECT_TRUE(doubles.Downloads->Events.isEmpty());
}

TEST_F(BookOperations, RefusedTransferEndsFailedWithoutCountingADownload)
{
    auto book = RemoteBook("Refused");
    EventLog log(*book);
    doubles.Dropbox->FailDownload = true;
    // Download passes the connector's exception to its caller and marks the failure separately, so
    // the flag is polled rather than read straight away.
    EXPECT_THROW(Await(book->Download()), std::runtime_error);
    ASSERT_TRUE(SpinUntil([&] { return book->DownloadErroredFlag(); }));
    EXPECT_EQ(log.Errored, QList<int>{0});
    EXPECT_FALSE(book->IsDownloading);
    EXPECT_FALSE(book->IsDownloaded);
    // The start is reported after the connector has accepted the transfer, so a refusal leaves
    // neither a start nor a finish.
    EXPECT_TRUE(doubles.Downloads->Events.isEmpty());

    doubles.Dropbox->FailDownload = true;
    auto resumed = RemoteBook("Resumed");
    // Unlike Download, resuming does not pass the refusal on: the await ends normally and the
    // failed flag tells of it.
    Await(resumed->ResumeDownload());
    ASSERT_TRUE(SpinUntil([&] { return resumed->DownloadErroredFlag(); }));
    EXPECT_TRUE(doubles.Downloads->Events.isEmpty());
}

TEST_F(BookOperations, CancelReportsAnEndOnlyForAStartedDownload)
{
    auto never = RemoteBook("Never");
    // Set by hand, without Download, so no start was reported. Cancelling still asks the connector
    // and clears the flag, but has no start to match with a finish.
    never->IsDownloading = true;
    Await(never->CancelDownload());
    EXPECT_FALSE(never->IsDownloading);
    EXPECT_TRUE(doubles.Downloads->Events.isEmpty());
    EXPECT_TRUE(doubles.Dropbox->Calls.contains(QStringLiteral("CancelDownload:Never")));

    auto started = RemoteBook("Started");
    Await(started->Download());
    Await(started->CancelDownload());
    Await(started->CancelDownload());
    EXPECT_EQ(doubles.Downloads->Events, (QStringList{QStringLiteral("started:Started"), QStringLiteral("finished:Started")}));
    EXPECT_FALSE(StoredDownloaded(*started));

    // A transfer that ends while it is being started is neither counted nor ended.
    auto quick = RemoteBook("Quick");
    // Runs inside FakeConnector::DownloadBook, so the book is completed before Download gets
    // control back. The two events counted below are those of the earlier book.
    doubles.Dropbox->OnDownload = [](BookPtr b) { b->UpdateDownloadCompleted(); };
    Await(quick->Download());
    EXPECT_TRUE(quick->IsDownloaded);
    EXPECT_EQ(doubles.Downloads->Events.size(), 2);
}

// Cancelling needs a connector and throws for a local book, whereas asking whether it is
// downloading answers false.
TEST_F(BookOperations, LocalBooksHaveNoConnector)
{
    auto book = std::make_shared<Book>(QStringLiteral("/home/me/Local.cbz"), QString());
    try {
        Await(book->CancelDownload());
        ADD_FAILURE() << "no failure";
    } catch (const Storage::UnsupportedFolderTypeException& error) {
        EXPECT_STREQ(error.what(), "FolderType not supported");
        EXPECT_EQ(error.ParamName(), "type");
    }
    // Not remote: nothing to ask.
    EXPECT_FALSE(Await(book->IsDownloadingBook()));
}

TEST_F(BookOperations, StorageItemOfRemoteAndIsolatedBooks)
{
    auto remote = RemoteBook("Remote");
    EXPECT_THROW(Await(remote->GetStorageItem()), InvalidOperationException);

    remote->IsDownloaded = true;
    // GetStorageItem looks for the local copy under the book's Id, the same key CreateTargetFile
    // is given, so both must name the same path.
    const QString copy = Await(Storage::StorageManager::CreateTargetFile(remote->Id));
    EXPECT_EQ(Await(remote->GetStorageItem()), copy);

    // An isolated book returns its own path without requiring the file to be there; the test does
    // not create it.
    auto isolated = Book::CreateIsolatedFromFile(QStringLiteral("/tmp/elsewhere/One.pdf"));
    EXPECT_EQ(Await(isolated->GetStorageItem()), QStringLiteral("/tmp/elsewhere/One.pdf"));
    // A coroutine returning a member must copy it: asking twice gives the same file.
    EXPECT_EQ(Await(isolated->GetStorageItem()), QStringLiteral("/tmp/elsewhere/One.pdf"));

    auto share = std::make_shared<Book>(QStringLiteral("smb://server/share/Net.cbz"), QString());
    share->IsCopiedLocally = true;
    const QString shared = Await(Storage::StorageManager::CreateTargetFile(share->Id));
    EXPECT_EQ(Await(share->GetStorageItem()), shared);
}

TEST_F(BookOperations, StorageItemCutsTheLibraryFolderOffAsAPrefix)
{
    // The folder's path occurs twice in the book's path: only the leading one is the folder.
    const QString root = VellixTest::DataRoot() + QStringLiteral("/lib/C");
    // With R for the root this is R/Series + R + /Vol 1.cbz. Removing R wherever it occurs would
    // leave /Series/Vol 1.cbz, which does not exist under the root.
    const QString nested = root + QStringLiteral("/Series") + root + QStringLiteral("/Vol 1.cbz");
    WriteFile(nested);
    FutureAccessListManager::AddFolder(root);
    Library::Instance().Folders = {std::make_shared<Folder>(root, FolderType::Local)};

    auto book = Book::CreateFromFile(nested);
    EXPECT_EQ(Await(book->GetStorageItem()), nested);

    auto folderBook = Book::CreateFromFolder(root + QStringLiteral("/Pages"), QString());
    QDir().mkpath(folderBook->FullPath);
    EXPECT_EQ(Await(folderBook->GetStorageItem()), root + QStringLiteral("/Pages"));

    auto gone = Book::CreateFromFile(root + QStringLiteral("/Gone.cbz"));
    EXPECT_THROW(Await(gone->GetStorageItem()), FileNotFoundException);

    // A path that climbs out of the folder is refused, even when the file exists.
    WriteFile(VellixTest::DataRoot() + QStringLiteral("/lib/secret.cbz"));
    // The path starts with the text of root but resolves to lib/secret.cbz beside it. That file
    // was just written, so the exception cannot come from a missing file.
    auto climbing = Book::CreateFromFile(root + QStringLiteral("/../secret.cbz"));
    EXPECT_ANY_THROW(Await(climbing->GetStorageItem()));

    // A sibling folder whose name starts like the library folder is not inside it.
    WriteFile(root + QStringLiteral("omics/x.cbz"));
    // root ends in lib/C and this file lies in lib/Comics, so a bare comparison of leading
    // characters would accept it; the match has to end at a separator.
    auto sibling = Book::CreateFromFile(root + QStringLiteral("omics/x.cbz"));
    EXPECT_ANY_THROW(Await(sibling->GetStorageItem()));
}

TEST_F(BookOperations, SyncSizeIsKeptOnceKnown)
{
    const QString root = VellixTest::DataRoot() + QStringLiteral("/sync");
    WriteFile(root + QStringLiteral("/Small.cbz"), 1234);
    FutureAccessListManager::AddFolder(root);
    Library::Instance().Folders = {std::make_shared<Folder>(root, FolderType::Local)};

    auto book = Book::CreateFromFile(root + QStringLiteral("/Small.cbz"));
    EXPECT_EQ(Await(book->GetSyncSize()), 1234);
    EXPECT_EQ(book->SyncSize, 1234);
    EXPECT_EQ(Db().Read(book->Id).SyncSize, 1234);
    // With the file gone, the second answer has to come from the size kept the first time.
    QFile::remove(book->FullPath);
    EXPECT_EQ(Await(book->GetSyncSize()), 1234);

    // A file past 2 GiB (sparse): its low 32 bits, as every device computes them.
    WriteFile(root + QStringLiteral("/Huge.cbz"), 3LL * 1024 * 1024 * 1024 + 5);
    // 3 GiB + 5 is 3221225477. That is past the signed 32-bit range, so 4294967296 is subtracted
    // and -1073741819 is left.
    auto huge = Book::CreateFromFile(root + QStringLiteral("/Huge.cbz"));
    EXPECT_EQ(Await(huge->GetSyncSize()), -1073741819);
    EXPECT_EQ(Db().Read(huge->Id).SyncSize, -1073741819);

    // A folder book: the first file in name order.
    WriteFile(root + QStringLiteral("/Pages/b.jpg"), 20);
    WriteFile(root + QStringLiteral("/Pages/a.jpg"), 10);
    // b.jpg was written first, so a result of 10 means that a.jpg was chosen by name and not by
    // order of creation.
    auto pages = Book::CreateFromFolder(root + QStringLiteral("/Pages"), QString());
    EXPECT_EQ(Await(pages->GetSyncSize()), 10);
    QDir().mkpath(root + QStringLiteral("/Empty"));
    auto empty = Book::CreateFromFolder(root + QStringLiteral("/Empty"), QString());
    EXPECT_THROW(Await(empty->GetSyncSize()), FileNotFoundException);

    // A cloud book asks its connector.
    auto remote = RemoteBook("Cloud");
    doubles.Dropbox->SyncSize = 5LL * 1024 * 1024 * 1024 + 7;
    EXPECT_EQ(Await(remote->GetSyncSize()), 1073741831);
}

// A remainder below 2147483648 is kept, and from there on 4294967296 is subtracted: 4294967295
// becomes -1. The smallest value is spelled -2147483647 - 1 because 2147483648 by itself does not
// fit a 32-bit int.
TEST(BookSyncSize, LargeSizesKeepTheirLowThirtyTwoBitsAsASignedNumber)
{
    // What other installations store and share: the two's complement of the low 32 bits.
    const std::pair<int64_t, int32_t> cases[] = {
        {0, 0},
        {2147483647LL, 2147483647},
        {2147483648LL, -2147483647 - 1},
        {3LL * 1024 * 1024 * 1024, -1073741824},
        {4294967295LL, -1},
        {4294967296LL + 5, 5},
        {5LL * 1024 * 1024 * 1024 + 7, 1073741831},
    };
    for (const auto& [size, expected] : cases)
        EXPECT_EQ(Book::TruncateSyncSize(size), expected) << size;
}

TEST_F(BookOperations, CopyAndRemoveTheLocalCopy)
{
    const QString source = VellixTest::DataRoot() + QStringLiteral("/share/Net.cbz");
    WriteFile(source, 64);
    auto book = std::make_shared<Book>(source, QString());
    // Flag and row are both updated by the time the await ends, so no polling is needed here.
    Await(book->CopyBookToLocal());
    EXPECT_TRUE(book->IsCopiedLocally);
    EXPECT_TRUE(Db().Read(book->Id).IsCopiedLocally);
    const QString copy = Await(Storage::StorageManager::GetDownloadedBook(book));
    EXPECT_EQ(QFileInfo(copy).size(), 64);

    Await(book->RemoveDownloadedBook());
    EXPECT_FALSE(book->IsCopiedLocally);
    EXPECT_FALSE(Db().Read(book->Id).IsCopiedLocally);
    EXPECT_FALSE(QFile::exists(copy));
}

TEST(ConnectorFactory, ChoosesByFolderType)
{
    using Storage::ConnectorFactory;
    for (int value : {0, 4, -1}) {
        try {
            ConnectorFactory::GetConnector(static_cast<FolderType>(value));
            ADD_FAILURE() << value;
        } catch (const ArgumentException& error) {
            EXPECT_STREQ(error.what(), "FolderType not supported");
            EXPECT_EQ(error.ParamName(), "type");
        }
    }
    Book dropboxBook;
    dropboxBook.FolderType = FolderType::Dropbox;
    auto first = ConnectorFactory::GetConnector(dropboxBook);
    // The factory shares one connector per type, so asking by book and asking by type must give
    // the same pointer.
    EXPECT_EQ(first, ConnectorFactory::GetConnector(FolderType::Dropbox));
    EXPECT_EQ(first->GetFolderType(), FolderType::Dropbox);
    EXPECT_NE(first, ConnectorFactory::GetConnector(FolderType::OneDrive));

    // A connector that is not signed in has no downloads and starts none.
    auto book = RemoteBook("Waiting", FolderType::GoogleDrive);
    auto standIn = ConnectorFactory::GetConnector(FolderType::GoogleDrive);
    EXPECT_FALSE(Await(standIn->IsDownloadingBook(book)));
    EXPECT_THROW(Await(standIn->DownloadBook(book)), Storage::SignedOutException);
    EXPECT_TRUE(Await(standIn->GetAllDownloads()).isEmpty());
}
