// How the connectors read the reports of their transfers, with the in-memory transfer
// service: one end per download, sizes of 64 bits, safe page files, the transfers of an
// earlier run found again, and what removing books does to their downloads.
#include "DownloadsFixture.h"

namespace VellixTest {
namespace {

using Platform::TransferStatus;

// With the in-memory service a transfer moves only when the test reports on it, so the order of
// bytes and states is exact and many checks need no waiting.
class Bookkeeping : public DownloadsTest
{
protected:
    void SetUp() override
    {
        // The base fixture has to be set up first; the in-memory service then takes the place of
        // the transfer service.
        DownloadsTest::SetUp();
        Memory = UseMemoryTransfers();
    }
    std::shared_ptr<Platform::MemoryBackgroundTransfers> Memory;
};

TEST_F(Bookkeeping, ADownloadThatEndsWhileItStartsIsSeen)
{
    Connect(Service::OneDrive);
    // The transfer ends inside its own start, before Download() returns. A connector that began to
    // listen, or counted the download, only after the start would miss the end and leave the book
    // downloading for good.
    Memory->EndOnStart = TransferStatus::Completed;
    auto book = FileBook(Service::OneDrive, QStringLiteral("Quick.cbz"), Pattern(4));
    Watch watch(*book, *Manager);
    Await(book->Download());
    EXPECT_FALSE(book->IsDownloading);
    EXPECT_TRUE(book->IsDownloaded);
    EXPECT_EQ(watch.Completed, 1);
    EXPECT_EQ(Manager->GetDownloadsCount(), 0);
}

TEST_F(Bookkeeping, AnErrorReportIsAFailureOnlyEvenWithAllItsBytes)
{
    Connect(Service::OneDrive);
    auto book = FileBook(Service::OneDrive, QStringLiteral("Broken.cbz"), Pattern(1000));
    Watch watch(*book, *Manager);
    Await(book->Download());
    ASSERT_EQ(Memory->Created.size(), 1);
    EXPECT_EQ(Manager->GetDownloadsCount(), 1);
    // All 1000 bytes are there, yet the status is an error. The status must win: full bytes
    // complete a download only while it is not reported as failed.
    Memory->Report(Memory->Created[0], 1000, 1000, TransferStatus::Error);
    ASSERT_TRUE(SpinUntil([&] { return watch.Errored == 1; }));
    EXPECT_EQ(watch.Completed, 0);
    EXPECT_FALSE(book->IsDownloaded);
    EXPECT_EQ(Manager->GetDownloadsCount(), 0);
    EXPECT_EQ(watch.AllFinished, 1);
}

TEST_F(Bookkeeping, ATransferCancelledByTheSystemFailsTheBookOnce)
{
    Connect(Service::Dropbox);
    auto book = FileBook(Service::Dropbox, QStringLiteral("Gone.cbz"), Pattern(1000));
    // The second download stays open throughout, so that a double count of the first one's end
    // would show as 0 instead of 1.
    auto other = FileBook(Service::Dropbox, QStringLiteral("Other.cbz"), Pattern(1000));
    Watch watch(*book, *Manager);
    Await(book->Download());
    Await(other->Download());
    // This cancel comes from the transfer service and not from CancelDownload(). Nobody asked for
    // it, so the book must show a failure, unlike a cancel by the user.
    Memory->Report(Memory->Created[0], 10, 1000, TransferStatus::Canceled);
    // A second end for the same transfer, with another status, must find the download already
    // closed.
    Memory->Report(Memory->Created[0], 10, 1000, TransferStatus::Error);
    ASSERT_TRUE(SpinUntil([&] { return watch.Errored == 1; }));
    // Waits 50 ms with the event loop running, to let a wrong second error arrive before the count
    // is checked again.
    SpinUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(watch.Errored, 1);
    EXPECT_EQ(Manager->GetDownloadsCount(), 1) << "the other download still runs";
    EXPECT_EQ(watch.AllFinished, 0);
}

// The metadata gives the size when the transfer does not; 64 bits from end to end.
TEST_F(Bookkeeping, ProgressUsesTheMetadataSizeOfSixtyFourBits)
{
    // The size is what the service's metadata states, and half is the byte count that has to give
    // 50 percent.
    struct Case
    {
        Service service;
        qint64 size;
        qint64 half;
    };
    // 5 GiB is 5368709120, more than 32 bits can hold. Cut to 32 bits it would be 1073741824, and
    // the half, 2684354560, would then come out as 250 percent instead of 50.
    const qint64 big = 5LL * 1024 * 1024 * 1024;
    for (const Case c : {Case{Service::OneDrive, 1000, 500}, Case{Service::GoogleDrive, 1000, 500},
                         Case{Service::OneDrive, big, big / 2}}) {
        Connect(c.service);
        // Only a size is given to the fake service, so the case of 5 GiB needs no such data.
        const int node = Drives.AddFile(Drives.Root(), QStringLiteral("Sized.cbz"), c.size);
        auto book = AddBook(c.service, node, QStringLiteral("Sized"), BookType::Cbz);
        Watch watch(*book, *Manager);
        Await(book->Download());
        // The list keeps the transfers of the earlier cases, so the current one is the last.
        auto operation = Memory->Created.back();
        // A total of 0 means that the transfer does not know its size. The percentage must come
        // from the metadata: 500 of 1000 is 50.
        Memory->Report(operation, c.half, 0, TransferStatus::Running);
        ASSERT_FALSE(watch.Progress.isEmpty());
        EXPECT_EQ(watch.Progress.back(), 50) << c.size;
        // The status is still Running. Reaching the known size is enough to complete the book, and
        // no Completed report follows here.
        Memory->Report(operation, c.size, 0, TransferStatus::Running);
        EXPECT_EQ(watch.Completed, 1) << "all the bytes, before the status says so";
        EXPECT_FALSE(book->IsDownloading);
    }
}

TEST_F(Bookkeeping, APageFinishedTwiceCountsOnce)
{
    Connect(Service::GoogleDrive);
    QList<QPair<QString, QByteArray>> pages;
    for (int i = 1; i <= 4; ++i)
        pages.append({QStringLiteral("%1.png").arg(i), Pattern(10)});
    auto book = FolderBook(Service::GoogleDrive, QStringLiteral("Twice"), pages);
    Watch watch(*book, *Manager);
    Await(book->Download());
    ASSERT_EQ(Memory->Created.size(), 4);
    // The first page ends twice: once by its byte count while Running, then by its status. Counted
    // twice, it would give 50 after a single page.
    Memory->Report(Memory->Created[0], 10, 10, TransferStatus::Running);
    Memory->Report(Memory->Created[0], 10, 10, TransferStatus::Completed);
    // Half a page moves nothing, since a folder's progress counts finished pages only.
    Memory->Report(Memory->Created[1], 5, 10, TransferStatus::Running);
    EXPECT_EQ(watch.Progress, QList<int>{25});
    for (int i = 1; i < 4; ++i)
        Memory->Report(Memory->Created[i], 10, 10, TransferStatus::Completed);
    // Pages two and three give 50 and 75; the fourth completes the book, so no 100 is reported.
    EXPECT_EQ(watch.Progress, (QList<int>{25, 50, 75}));
    EXPECT_EQ(watch.Completed, 1);
}

TEST_F(Bookkeeping, PageFilesStayInTheBooksFolderWhateverTheRemoteNames)
{
    for (const Service service : {Service::OneDrive, Service::Dropbox}) {
        Connect(service);
        const int folder = Drives.AddFolder(Drives.Root(), QStringLiteral("Odd"));
        // Joined to the folder unchanged, this name would lead one level up. The next one does the
        // same on systems where a backslash separates folders.
        Drives.AddFile(folder, QStringLiteral("../escape.jpg"), 10);
        Drives.AddFile(folder, QStringLiteral("..\\back.png"), 10);
        Drives.AddFile(folder, QStringLiteral("plain.jpg"), 10);
        auto book = AddBook(service, folder, QStringLiteral("Odd"), BookType::Folder);
        // Emptied so that the loop below checks only the transfers of this service.
        Memory->Created.clear();
        Await(book->Download());
        // Taken after Download(), because canonicalPath() is empty for a folder that does not
        // exist yet.
        const QString root = QDir(Downloaded(*book)).canonicalPath();
        QStringList names;
        for (const auto& operation : Memory->Created) {
            // The canonical form resolves any ".." and links before comparing. It is empty for a
            // file that does not exist, so this also needs the result file to be on disk already.
            EXPECT_EQ(QFileInfo(QFileInfo(operation->ResultFile()).canonicalFilePath()).absolutePath(), root);
            names << operation->ResultFileName();
        }
        if (service == Service::OneDrive) {
            // A name that cannot be used is replaced by the page's position and keeps its
            // extension: the first becomes page-0001.jpg, the second page-0002.png. A plain name
            // stays as it is.
            EXPECT_EQ(names, (QStringList{"page-0001.jpg", "page-0002.png", "plain.jpg"}));
        }
        EXPECT_FALSE(QFile::exists(QDir(Downloaded(*book)).filePath(QStringLiteral("../escape.jpg"))));
        Await(book->CancelDownload());
    }
}

TEST_F(Bookkeeping, TheTransfersOfTheLastRunAreListedOnceByBookAndOrphansCancelled)
{
    auto onedrive = Connect(Service::OneDrive);
    auto vol10 = FileBook(Service::OneDrive, QStringLiteral("Vol 10.cbz"), Pattern(10));
    // The titles test the order of the list. Compared as plain text, "Vol 10" would come before
    // "Vol 9"; the list must go by the number.
    vol10->FriendlyName = QStringLiteral("Vol 10");
    auto vol9 = FolderBook(Service::OneDrive, QStringLiteral("Vol 9"), {{"a.jpg", Pattern(1)}, {"b.jpg", Pattern(1)}});
    const QString group = onedrive->TransferGroupName();
    const QString downloads = Storage::StorageManager::LocalFolderPath() + QStringLiteral("/downloads/");
    const QUrl source(QStringLiteral("http://127.0.0.1:1/x"));
    Memory->AddPaused(group, source, Downloaded(*vol10), 25, 100);
    // Two transfers in one book's folder must give a single entry. Neither has any bytes yet, so
    // its progress is 0.
    Memory->AddPaused(group, source, Downloaded(*vol9) + QStringLiteral("/a.jpg"));
    Memory->AddPaused(group, source, Downloaded(*vol9) + QStringLiteral("/b.jpg"));
    // The path has the right form, but its random id belongs to no book in the library.
    auto orphanPage = Memory->AddPaused(group, source, downloads + QUuid::createUuid().toString(QUuid::WithoutBraces) + "/c.jpg");
    // No id can be read from this name, so no book can be found for it either.
    auto notOurs = Memory->AddPaused(group, source, downloads + QStringLiteral("no-guid-here"));
    // A service without a library folder is not asked.
    Memory->AddPaused(QStringLiteral("DropboxDownloadGroup_Vellix"), source, downloads + QUuid::createUuid().toString(QUuid::WithoutBraces));

    // The group holds five transfers: one for the file book, two for the folder, and two without a
    // book. Two entries remain, and the last two transfers are cancelled along the way.
    const auto listed = Await(Manager->GetAllDownloads());
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].Book, vol9);
    EXPECT_EQ(listed[0].Progress, 0);
    EXPECT_EQ(listed[1].Book, vol10);
    EXPECT_EQ(listed[1].Progress, 25);
    EXPECT_EQ(orphanPage->Progress().Status, TransferStatus::Canceled);
    EXPECT_EQ(notOurs->Progress().Status, TransferStatus::Canceled);
}

TEST_F(Bookkeeping, AResumeThatFailsMarksItsBookAndTheOthersGoOn)
{
    auto onedrive = Connect(Service::OneDrive);
    auto dropbox = Connect(Service::Dropbox);
    auto cut = FolderBook(Service::OneDrive, QStringLiteral("Cut"), {{"a.jpg", Pattern(1)}, {"b.jpg", Pattern(1)}});
    auto fine = FileBook(Service::Dropbox, QStringLiteral("Fine.cbz"), Pattern(10));
    const QUrl source(QStringLiteral("http://127.0.0.1:1/x"));
    // Only one of the two pages is still in the journal. To resume the folder, the connector has
    // to list it again, and that is what fails here.
    auto page = Memory->AddPaused(onedrive->TransferGroupName(), source, Downloaded(*cut) + QStringLiteral("/b.jpg"));
    auto file = Memory->AddPaused(dropbox->TransferGroupName(), source, Downloaded(*fine));
    // Offline for OneDrive: its folder cannot be listed again.
    Drives.Intercept = [](const HttpRequest& request) -> std::optional<HttpResponse> {
        // Only the requests with this prefix, those for OneDrive, fail. Dropbox is answered as
        // usual and can resume.
        if (request.Path().startsWith(QLatin1String("/v1.0/")))
            return HttpResponse::Json("{}", 503);
        return std::nullopt;
    };
    Watch cutWatch(*cut, *Manager);
    // One book that cannot resume is reported through its own error event. An exception here would
    // keep the caller from the books that can.
    EXPECT_NO_THROW(Await(Manager->ResumeAllDownloads()));
    ASSERT_TRUE(SpinUntil([&] { return cutWatch.Errored == 1; }, std::chrono::seconds(20)));
    EXPECT_TRUE(cut->DownloadErroredFlag());
    EXPECT_FALSE(cut->IsDownloading);
    EXPECT_TRUE(fine->IsDownloading);
    // The existing transfer is taken up again, not replaced by a new one. A file book's target is
    // named after its id, which is what the call record shows.
    EXPECT_TRUE(Memory->Calls.contains(QStringLiteral("Attach:") + fine->Id.toString(QUuid::WithoutBraces)));
    EXPECT_FALSE(Memory->Tokens.value(file->Guid()).isEmpty()) << "a fresh token for the journal's transfer";
    EXPECT_EQ(Manager->GetDownloadsCount(), 1);
    // The resumed transfer must be wired to its book again, or this report would change nothing.
    Memory->Report(file, 10, 10, TransferStatus::Completed);
    EXPECT_TRUE(fine->IsDownloaded);
    EXPECT_EQ(Manager->GetDownloadsCount(), 0);
    Q_UNUSED(page);
}

TEST_F(Bookkeeping, AResumedFolderCountsOnlyThePagesNoLongerInTheGroup)
{
    auto onedrive = Connect(Service::OneDrive);
    QList<QPair<QString, QByteArray>> pages;
    for (int i = 1; i <= 4; ++i)
        pages.append({QStringLiteral("%1.jpg").arg(i), Pattern(10)});
    auto book = FolderBook(Service::OneDrive, QStringLiteral("Half"), pages);
    const QUrl source(QStringLiteral("http://127.0.0.1:1/x"));
    // Two pages done; the third cut short (its file has some bytes), the fourth not begun.
    QDir().mkpath(Downloaded(*book));
    // Each file holds 5 bytes where the page has 10, so neither the presence nor the length of a
    // file tells the finished pages from the unfinished ones.
    for (const char* name : {"1.jpg", "2.jpg", "3.jpg"}) {
        QFile f(Downloaded(*book) + u'/' + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("12345");
    }
    // What tells them apart is the group: pages 3 and 4 are still in it and so are open, while 1
    // and 2 have left it and count as done.
    auto third = Memory->AddPaused(onedrive->TransferGroupName(), source, Downloaded(*book) + QStringLiteral("/3.jpg"), 5, 10);
    auto fourth = Memory->AddPaused(onedrive->TransferGroupName(), source, Downloaded(*book) + QStringLiteral("/4.jpg"));
    Watch watch(*book, *Manager);
    Await(Manager->ResumeAllDownloads());
    Memory->Report(third, 10, 10, TransferStatus::Completed);
    // Two pages done before plus this one make 3 of 4, which is 75. Had the partial file of page 3
    // been counted at the start, the book would have completed here with page 4 missing.
    EXPECT_EQ(watch.Progress, QList<int>{75});
    Memory->Report(fourth, 10, 10, TransferStatus::Completed);
    EXPECT_EQ(watch.Completed, 1);
    EXPECT_TRUE(book->IsDownloaded);
}

TEST_F(Bookkeeping, RemovingAShelfCancelsTheDownloadsOfItsBooks)
{
    Connect(Service::OneDrive);
    auto shelf = std::make_shared<Quillbeck::Vellix::Model::Shelf>();
    shelf->Name = QStringLiteral("Series");
    Library::Instance().Shelf->Shelves.push_back(shelf);
    auto book = FileBook(Service::OneDrive, QStringLiteral("Inside.cbz"), Pattern(10));
    // FileBook() put the book on the top shelf. It is moved so that only the removal of the inner
    // shelf can reach it.
    std::erase(Library::Instance().Shelf->Books, book);
    shelf->Books.push_back(book);
    Watch watch(*book, *Manager);
    Await(book->Download());
    auto operation = Memory->Created.back();
    Await(Library::Instance().RemoveShelf(shelf, false));
    // Removing the shelf has to end the transfer itself, not just drop the book from the library.
    EXPECT_EQ(operation->Progress().Status, TransferStatus::Canceled);
    EXPECT_EQ(Manager->GetDownloadsCount(), 0);
    // A late report of the transfer changes nothing.
    Memory->Report(operation, 10, 10, TransferStatus::Completed);
    // Lets any write caused by the late report land first; otherwise the check of the database
    // could pass just by being too early.
    DrainStorage();
    EXPECT_FALSE(book->IsDownloaded);
    EXPECT_EQ(watch.Completed, 0);
    // Reading a book without a row throws. A late completion that saved the book would have
    // brought the row back.
    EXPECT_THROW(Storage::BooksDatabase(Storage::StorageManager::DatabasePath()).Read(book->Id), std::exception);
}

TEST_F(Bookkeeping, ClearingTheLibraryCancelsEveryDownload)
{
    Connect(Service::OneDrive);
    Connect(Service::Dropbox);
    auto a = FileBook(Service::OneDrive, QStringLiteral("A.cbz"), Pattern(10));
    auto b = FileBook(Service::Dropbox, QStringLiteral("B.cbz"), Pattern(10));
    Watch watch(*a, *Manager);
    Await(a->Download());
    Await(b->Download());
    // One call reaches the downloads of both services, and the checks follow at once without
    // waiting.
    Manager->CancelAllDownloads();
    for (const auto& operation : Memory->Created)
        EXPECT_EQ(operation->Progress().Status, TransferStatus::Canceled);
    EXPECT_EQ(Manager->GetDownloadsCount(), 0);
    // Two downloads end together, but the event for the last one comes once, and a cancel is not
    // an error.
    EXPECT_EQ(watch.AllFinished, 1);
    EXPECT_EQ(watch.Errored, 0);
}

// The manager's own count and events.
TEST(DownloadManagerTest, CountsEachBookOnceAndTellsWhenTheLastEnds)
{
    Storage::DownloadManager manager;
    QStringList events;
    manager.DownloadFinished.Add([&](Storage::DownloadManager*, const Storage::DownloadEventArgs* e) {
        events << "finished:" + e->Book->FriendlyName;
    });
    manager.AllDownloadsFinished.Add([&](Storage::DownloadManager*, const Storage::DownloadEventArgs* e) {
        // The event for the end of all downloads belongs to no single book, so its arguments must
        // be null; anything else would be recorded as "all:?".
        events << (e ? "all:?" : "all");
    });
    auto one = std::make_shared<Book>(QStringLiteral("x1"), QStringLiteral("One"));
    auto two = std::make_shared<Book>(QStringLiteral("x2"), QStringLiteral("Two"));
    manager.RaiseDownloadStarted(one);
    // A second start of the same book must not raise the count: three calls for two books give 2.
    manager.RaiseDownloadStarted(one);
    manager.RaiseDownloadStarted(two);
    EXPECT_EQ(manager.GetDownloadsCount(), 2);
    manager.RaiseDownloadFinished(one);
    EXPECT_EQ(events, QStringList{"finished:One"});
    // The second end still raises its event, but it must take nothing off the count, which stays
    // at 1 for the other book.
    manager.RaiseDownloadFinished(one);
    EXPECT_EQ(manager.GetDownloadsCount(), 1) << "a second end of one book does not end another";
    manager.RaiseDownloadFinished(two);
    EXPECT_EQ(events, (QStringList{"finished:One", "finished:One", "finished:Two", "all"}));
    events.clear();
    // With nothing running, one more end raises both events again. "All finished" therefore means
    // that nothing runs after this end, and listeners must bear hearing it more than once.
    manager.RaiseDownloadFinished(two);
    EXPECT_EQ(events, (QStringList{"finished:Two", "all"}));
    EXPECT_EQ(manager.GetDownloadsCount(), 0);
}

} // namespace
} // namespace VellixTest
