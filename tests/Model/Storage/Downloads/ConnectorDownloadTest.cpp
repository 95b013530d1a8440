// Remote books downloaded from each service through the real transfer service and a
// streaming storage host: progress, completion, cancel, retry, a restart in the middle.
#include "DownloadsFixture.h"

namespace VellixTest {
namespace {

class ServiceDownloads : public DownloadsTest, public ::testing::WithParamInterface<Service>
{
};

TEST_P(ServiceDownloads, AFileBookIsStreamedToItsFileAndCompletesOnce)
{
    Connect(GetParam());
    // The odd 5 bytes keep the length off a round block size, so a lost last partial block would
    // show in the comparison.
    const QByteArray data = Pattern(2 * 1024 * 1024 + 5);
    auto book = FileBook(GetParam(), QStringLiteral("Saga.cbz"), data);
    // Created before the download starts, so that the counts cover it from its first event.
    Watch watch(*book, *Manager);
    Await(book->Download());
    // Download() returns once the transfer is under way, not when it is done, so the end has to be
    // waited for separately.
    ASSERT_TRUE(SpinUntil(Settled(book)));

    EXPECT_TRUE(book->IsDownloaded);
    EXPECT_FALSE(book->DownloadErroredFlag());
    EXPECT_EQ(watch.Completed, 1);
    EXPECT_EQ(watch.Errored, 0);
    EXPECT_EQ(ReadAll(Downloaded(*book)), data);
    // Progress may repeat a value but must not go back.
    EXPECT_TRUE(std::is_sorted(watch.Progress.begin(), watch.Progress.end()));
    EXPECT_EQ(Manager->GetDownloadsCount(), 0);
    EXPECT_EQ(watch.AllFinished, 1);
    // The token went to the service, not to the storage host it sent the data from.
    ASSERT_FALSE(Host.Requests.isEmpty());
    EXPECT_FALSE(Host.Requests.back().Headers.contains("authorization"));
    // The row is polled because the write to the database may come after the change of the flag in
    // memory.
    ASSERT_TRUE(SpinUntil([&] { return Storage::BooksDatabase(Storage::StorageManager::DatabasePath()).Read(book->Id).IsDownloaded; }));
}

TEST_P(ServiceDownloads, AFolderBookOfFourPagesReportsAQuarterAtATime)
{
    Connect(GetParam());
    QList<QPair<QString, QByteArray>> pages;
    // Each page has its own length, 100001 to 100004, and its own pattern, so pages written to the
    // wrong file would be noticed.
    for (int i = 1; i <= 4; ++i)
        pages.append({QStringLiteral("p%1.jpg").arg(i), Pattern(100000 + i, i)});
    // Not an image, so it must be neither fetched nor counted. If it counted as a fifth page, the
    // steps would be 20 and not 25.
    pages.append({QStringLiteral("notes.txt"), QByteArray("not a page")});
    auto book = FolderBook(GetParam(), QStringLiteral("Pages"), pages);
    Watch watch(*book, *Manager);
    Await(book->Download());
    ASSERT_TRUE(SpinUntil(Settled(book)));

    EXPECT_TRUE(book->IsDownloaded);
    // One page of four is 25 percent. The last page raises the completion instead of a report of
    // 100.
    EXPECT_EQ(watch.Progress, (QList<int>{25, 50, 75}));
    EXPECT_EQ(watch.Completed, 1);
    const QDir folder(Downloaded(*book));
    EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name), (QStringList{"p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg"}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ReadAll(folder.filePath(pages[i].first)), pages[i].second);
    EXPECT_EQ(Manager->GetDownloadsCount(), 0);
}

TEST_P(ServiceDownloads, ACancelledDownloadStopsAndIsNoFailure)
{
    Connect(GetParam());
    // The host holds back after 256 KiB of 4 MiB, so the cancel is sure to hit a running transfer.
    Host.StallAt = 256 * 1024;
    auto book = FileBook(GetParam(), QStringLiteral("Long.cbz"), Pattern(4 * 1024 * 1024));
    Watch watch(*book, *Manager);
    Await(book->Download());
    ASSERT_TRUE(SpinUntil([&] { return Host.BytesSent >= 256 * 1024; }));
    EXPECT_EQ(Manager->GetDownloadsCount(), 1);
    EXPECT_TRUE(Await(book->IsDownloadingBook()));
    Await(book->CancelDownload());
    // Released only after the cancel, so that data still held by the host gets its chance to
    // arrive late and do harm.
    Host.Release();
    // The condition never holds, which makes this a plain wait of 100 ms with the event loop
    // running. Without it the checks for no error and no completion could pass merely by being
    // early.
    SpinUntil([] { return false; }, std::chrono::milliseconds(100));

    EXPECT_FALSE(book->IsDownloading);
    EXPECT_FALSE(book->IsDownloaded);
    EXPECT_FALSE(book->DownloadErroredFlag());
    EXPECT_EQ(watch.Errored, 0);
    EXPECT_EQ(watch.Completed, 0);
    EXPECT_EQ(Manager->GetDownloadsCount(), 0);
    // A cancelled download still counts as ended for the manager, though the book itself gets
    // neither a completion nor an error.
    EXPECT_EQ(watch.AllFinished, 1);
    EXPECT_TRUE(Transfers->GetCurrentDownloads(Make(GetParam())->TransferGroupName()).isEmpty());
    // The partial file is removed too, possibly a little after CancelDownload() has finished,
    // hence the wait.
    ASSERT_TRUE(SpinUntil([&] { return !QFile::exists(Downloaded(*book)); }));
    EXPECT_FALSE(Await(book->IsDownloadingBook()));
}

TEST_P(ServiceDownloads, AFailedDownloadCanBeTriedAgain)
{
    Connect(GetParam());
    const QByteArray data = Pattern(300000);
    auto book = FileBook(GetParam(), QStringLiteral("Flaky.cbz"), data);
    // The book's remote file is the node added last, and the storage host serves its data under
    // that node's id.
    const QString blob = QStringLiteral("/blob/") + Drives.Node(int(Drives.Nodes.size() - 1)).Id;
    Host.AddStatus(blob, 500);
    Watch watch(*book, *Manager);
    Await(book->Download());
    ASSERT_TRUE(SpinUntil([&] { return watch.Errored == 1; }));
    EXPECT_TRUE(book->DownloadErroredFlag());
    EXPECT_FALSE(book->IsDownloading);
    EXPECT_FALSE(book->IsDownloaded);
    EXPECT_EQ(Manager->GetDownloadsCount(), 0);

    // The same path now answers with the data, so the second try differs from the first only in
    // what the host returns.
    Host.AddData(blob, data);
    Await(book->Download());
    ASSERT_TRUE(SpinUntil(Settled(book)));
    EXPECT_TRUE(book->IsDownloaded);
    EXPECT_FALSE(book->DownloadErroredFlag());
    // The watch spans both tries: the one error is that of the first, and the second adds only a
    // completion.
    EXPECT_EQ(watch.Errored, 1);
    EXPECT_EQ(watch.Completed, 1);
    EXPECT_EQ(ReadAll(Downloaded(*book)), data);
}

// The process ends in the middle of a download: a new transfer service on the same
// journal, new connectors, a new download manager and the books read again.
TEST_P(ServiceDownloads, ADownloadCutByTheEndOfTheProcessFinishesAtTheNextStart)
{
    Connect(GetParam());
    const QByteArray data = Pattern(3 * 1024 * 1024);
    auto book = FileBook(GetParam(), QStringLiteral("Cut.cbz"), data);
    Host.StallAt = 1024 * 1024;
    Await(book->Download());
    // The whole first MiB must be in the file before the cut, since the range asked for after the
    // restart is checked against exactly that length.
    ASSERT_TRUE(SpinUntil([&] { return QFileInfo(Downloaded(*book)).size() >= 1024 * 1024; }));
    // Pending storage work is finished first, so that the book read again below starts from what
    // was stored.
    DrainStorage();

    // The end of the process.
    Platform::BackgroundTransfers::SetService(nullptr);
    Transfers.reset();
    // Connections are dropped before the host is released; in the other order the held data could
    // still flow into the old connection.
    Host.DropConnections();
    Host.Release();
    const int requestsBefore = int(Host.Requests.size());

    UseRealTransfers();
    Connect(GetParam());
    Manager = std::make_shared<Storage::DownloadManager>();
    Storage::CloudServices::SetDownloads(Manager);
    auto again = Reloaded(book);
    // Counted after Connect(), so that a larger number later comes from the resumed download.
    const int tokensBefore = int(Drives.AccessTokens.size());
    // The watch follows the newly read book and the new manager; the old objects stand for the
    // process that ended.
    Watch watch(*again, *Manager);
    Await(Manager->ResumeAllDownloads());
    EXPECT_EQ(Manager->GetDownloadsCount(), 1);
    ASSERT_TRUE(SpinUntil(Settled(again)));

    EXPECT_TRUE(again->IsDownloaded);
    EXPECT_EQ(watch.Completed, 1);
    EXPECT_EQ(ReadAll(Downloaded(*again)), data);
    ASSERT_GT(Host.Requests.size(), requestsBefore);
    // Offsets start at 0. With 1024 * 1024 = 1048576 bytes on disk, the first byte still needed is
    // number 1048576, and the open end asks for all the rest.
    EXPECT_EQ(Host.Requests.back().Headers.value("range"), "bytes=1048576-");
    EXPECT_GT(Drives.AccessTokens.size(), tokensBefore) << "the transfer went on with a fresh token";
    EXPECT_EQ(Manager->GetDownloadsCount(), 0);
}

TEST_P(ServiceDownloads, TwoDownloadsKeepTheManagerRunningUntilBothEnd)
{
    Connect(GetParam());
    // Both transfers stop at 128 KiB of 1 MiB, so neither can finish before the counts below are
    // compared.
    Host.StallAt = 128 * 1024;
    auto first = FileBook(GetParam(), QStringLiteral("One.cbz"), Pattern(1024 * 1024, 1));
    auto second = FileBook(GetParam(), QStringLiteral("Two.cbz"), Pattern(1024 * 1024, 2));
    // The watch is on the first book, but AllFinished belongs to the manager, so it also tells
    // when the second one ends.
    Watch watch(*first, *Manager);
    Await(first->Download());
    Await(second->Download());
    EXPECT_EQ(Manager->GetDownloadsCount(), 2);
    Await(first->CancelDownload());
    EXPECT_EQ(Manager->GetDownloadsCount(), 1);
    // The cancel took the count from 2 to 1, and the event waits for 0.
    EXPECT_EQ(watch.AllFinished, 0);
    Host.Release();
    ASSERT_TRUE(SpinUntil(Settled(second)));
    EXPECT_TRUE(second->IsDownloaded);
    EXPECT_EQ(watch.AllFinished, 1);
    EXPECT_EQ(Manager->GetDownloadsCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Services, ServiceDownloads,
                         ::testing::Values(Service::OneDrive, Service::Dropbox, Service::GoogleDrive),
                         [](const auto& param) { return std::string(Name(param.param)); });

} // namespace
} // namespace VellixTest
