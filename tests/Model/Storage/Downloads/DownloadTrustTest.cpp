// What a download may take on trust: a journal left on disk, the names a service gives the
// pages of a folder, an access token that expired, a second start of the same download.
#include "DownloadsFixture.h"

namespace VellixTest {
namespace {

using Platform::TransferStatus;

class TrustedBookkeeping : public DownloadsTest
{
protected:
    void SetUp() override
    {
        DownloadsTest::SetUp();
        Memory = UseMemoryTransfers();
    }
    // The id without braces is also the name of a book's file or folder below downloads, so the
    // cases can build a fitting name in another place.
    static QString IdText(const Book& book) { return book.Id.toString(QUuid::WithoutBraces); }
    std::shared_ptr<Platform::MemoryBackgroundTransfers> Memory;
};

TEST_F(TrustedBookkeeping, AResumedTransferGoesWhereTheBookSaysNotWhereTheJournalSays)
{
    auto connector = Connect(Service::OneDrive);
    const QString group = connector->TransferGroupName();
    // An address that no service gave out. It stands in the journal entry and must not be the one
    // that the token is sent to.
    const QUrl planted(QStringLiteral("http://attacker.example:81/steal"));
    // cleanPath() resolves the "..", which makes this a folder beside the local folder and outside
    // of it.
    const QString elsewhere = QDir::cleanPath(Storage::StorageManager::LocalFolderPath() + QStringLiteral("/../elsewhere"));
    struct Case
    {
        const char* name;
        bool folder;
        // A function, because the path contains the book's id, which exists only once the case has
        // made its book.
        std::function<QString(const Book&)> resultFile;
        bool attached;
    };
    // A foreign source alone does not end a transfer, since the source is asked for anew. A wrong
    // target does: it must be the very file that the book, and for a folder one of its listed
    // pages, would use.
    const std::vector<Case> cases = {
        {"file book, planted source", false, [](const Book& b) { return Downloaded(b); }, true},
        {"file book, target outside downloads", false, [&](const Book& b) { return elsewhere + u'/' + IdText(b); }, false},
        {"page, planted source", true, [](const Book& b) { return Downloaded(b) + QStringLiteral("/a.jpg"); }, true},
        {"page, folder outside downloads", true,
         [&](const Book& b) { return elsewhere + u'/' + IdText(b) + QStringLiteral("/a.jpg"); }, false},
        {"page the folder does not have", true, [](const Book& b) { return Downloaded(b) + QStringLiteral("/zzz.jpg"); }, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new service for each case, so that its calls and tokens are those of this case alone.
        // The fixture's own Memory is not used here.
        auto memory = UseMemoryTransfers();
        const QString name = QStringLiteral("Book %1").arg(++n);
        auto book = c.folder ? FolderBook(Service::OneDrive, name, {{"a.jpg", Pattern(10)}, {"b.jpg", Pattern(10)}})
                             : FileBook(Service::OneDrive, name + QStringLiteral(".cbz"), Pattern(10));
        // Set by hand because the paused transfer is placed without a Download() that would have
        // marked the book.
        book->IsDownloading = true;
        auto operation = memory->AddPaused(group, planted, c.resultFile(*book));
        Await(Manager->ResumeAllDownloads());
        if (c.attached) {
            EXPECT_TRUE(memory->Calls.contains(QStringLiteral("Attach:") + operation->ResultFileName())) << c.name;
            // The planted address must have been replaced by one from the service. The slash after
            // the origin matters: without it, port 81 would also match an address on port 8123.
            EXPECT_TRUE(operation->Source().toString().startsWith(Drives.Origin() + u'/')) << c.name << " " << operation->Source().toString().toStdString();
            EXPECT_FALSE(memory->Tokens.value(operation->Guid()).isEmpty()) << c.name;
            EXPECT_TRUE(Await(book->IsDownloadingBook())) << c.name;
        } else {
            // Both are checked: the transfer got no token at any time, and it was ended, not
            // merely left paused.
            EXPECT_FALSE(memory->Tokens.contains(operation->Guid())) << c.name << ": no token went with it";
            EXPECT_EQ(operation->Progress().Status, TransferStatus::Canceled) << c.name;
        }
        // Leaves nothing running for the next case, whether the transfer was attached or not.
        Await(book->CancelDownload());
        EXPECT_EQ(Manager->GetDownloadsCount(), 0) << c.name;
    }
}

TEST_F(TrustedBookkeeping, PageFilesOfOneBookNeverShareAName)
{
    Connect(Service::OneDrive);
    // Two equal names, one that differs only in case, one that leads out of the folder, and one
    // that equals the replacement name of the page before it.
    auto book = FolderBook(Service::OneDrive, QStringLiteral("Twins"),
                           {{"a.jpg", Pattern(1)},
                            {"a.jpg", Pattern(2)},
                            {"A.JPG", Pattern(3)},
                            {"../up.jpg", Pattern(4)},
                            {"page-0004.jpg", Pattern(5)}});
    Await(book->Download());
    ASSERT_EQ(Memory->Created.size(), 5);
    QStringList names;
    for (const auto& operation : Memory->Created) {
        names << operation->ResultFileName();
        EXPECT_EQ(QFileInfo(operation->ResultFile()).absolutePath(), Downloaded(*book));
    }
    // Case is ignored when names are compared, so A.JPG clashes with both a.jpg and a (2).jpg and
    // gets the number 3, with its own spelling kept. The fourth page becomes page-0004.jpg, so the
    // fifth, really called that, has to move to (2).
    EXPECT_EQ(names, (QStringList{"a.jpg", "a (2).jpg", "A (3).JPG", "page-0004.jpg", "page-0004 (2).jpg"}));
    for (const auto& operation : Memory->Created)
        Memory->Report(operation, 1, 1, TransferStatus::Completed);
    EXPECT_TRUE(book->IsDownloaded);
}

TEST_F(TrustedBookkeeping, AFolderWithoutImagesFailsAndTheDownloadMarkGoesOff)
{
    Connect(Service::GoogleDrive);
    auto book = FolderBook(Service::GoogleDrive, QStringLiteral("Notes"), {{"notes.txt", QByteArray("text")}});
    Watch watch(*book, *Manager);
    std::string message;
    // The message is kept and checked afterwards. If nothing were thrown it would stay empty, and
    // the search for "no images" would fail.
    try {
        Await(book->Download());
    } catch (const std::exception& error) {
        message = error.what();
    }
    EXPECT_NE(message.find("no images"), std::string::npos) << message;
    ASSERT_TRUE(SpinUntil([&] { return watch.Errored == 1; }));
    // The book was marked before its folder was listed, so the failure has to take the mark off
    // again, or it would show as downloading with no transfer behind it.
    EXPECT_FALSE(book->IsDownloading);
    EXPECT_TRUE(book->DownloadErroredFlag());
    EXPECT_EQ(Manager->GetDownloadsCount(), 0);
    EXPECT_TRUE(Memory->Created.isEmpty());
}

TEST_F(TrustedBookkeeping, ASecondStartOfARunningDownloadLeavesTheFirstToFinish)
{
    for (const bool folder : {false, true}) {
        auto memory = UseMemoryTransfers();
        Connect(Service::Dropbox);
        const QString name = folder ? QStringLiteral("Twice") : QStringLiteral("Twice.cbz");
        auto book = folder ? FolderBook(Service::Dropbox, name, {{"1.jpg", Pattern(10)}})
                           : FileBook(Service::Dropbox, name, Pattern(10));
        Watch watch(*book, *Manager);
        Await(book->Download());
        // The reading page's "download now", or a second "keep on device".
        Await(book->Download());
        // The second start adds no transfer. Two of them would write to the same file and could
        // end the book twice.
        ASSERT_EQ(memory->Created.size(), 1) << name.toStdString();
        memory->Report(memory->Created[0], 10, 10, TransferStatus::Completed);
        EXPECT_EQ(watch.Completed, 1) << name.toStdString();
        EXPECT_TRUE(book->IsDownloaded) << name.toStdString();
        EXPECT_EQ(Manager->GetDownloadsCount(), 0) << name.toStdString();
    }
}

TEST_F(TrustedBookkeeping, ANewDownloadEndsTheTransfersLeftOfAnEarlierOne)
{
    auto connector = Connect(Service::OneDrive);
    auto book = FileBook(Service::OneDrive, QStringLiteral("Again.cbz"), Pattern(10));
    // A transfer of an earlier run, at 4 of 10 bytes, with the same target file as the download
    // about to start.
    auto left = Memory->AddPaused(connector->TransferGroupName(), QUrl(Drives.Origin()), Downloaded(*book), 4, 10);
    Watch watch(*book, *Manager);
    Await(book->Download());
    // The old transfer must be gone, or both would write to one file.
    EXPECT_EQ(left->Progress().Status, TransferStatus::Canceled);
    ASSERT_EQ(Memory->Created.size(), 1);
    Memory->Report(Memory->Created[0], 10, 10, TransferStatus::Completed);
    EXPECT_EQ(watch.Completed, 1);
    // Ending the old transfer must not be taken for a failure of the new download, although both
    // belong to the same book.
    EXPECT_EQ(watch.Errored, 0);
}

// Through the real transfer service and the loopback services.
class RealTransfers : public DownloadsTest, public ::testing::WithParamInterface<Service>
{
};

// The token the connector holds expired before the download.
TEST_P(RealTransfers, ADownloadWithAnExpiredTokenGoesOnWithARenewedOne)
{
    for (const bool folder : {false, true}) {
        auto connector = Connect(GetParam());
        // Any authorised call will do: it makes the connector fetch an access token and keep it.
        Await(connector->GetFolderContent(QString(), QString()));
        ASSERT_TRUE(connector->HasAccessToken());
        // The service forgets the tokens it issued while the connector still holds one. The
        // connector cannot know that, so the refusal comes only when the download uses the token.
        Drives.AccessTokens.clear();
        const QByteArray data = Pattern(300000, folder ? 1 : 2);
        auto book = folder ? FolderBook(GetParam(), QStringLiteral("Late"), {{"1.jpg", data}, {"2.jpg", data}})
                           : FileBook(GetParam(), QStringLiteral("Late.cbz"), data);
        Watch watch(*book, *Manager);
        Await(book->Download());
        ASSERT_TRUE(SpinUntil(Settled(book))) << folder;
        EXPECT_TRUE(book->IsDownloaded) << folder;
        EXPECT_EQ(watch.Errored, 0) << folder;
        // For a folder the first page stands for the rest; both pages were given the same data.
        EXPECT_EQ(ReadAll(folder ? Downloaded(*book) + QStringLiteral("/1.jpg") : Downloaded(*book)), data) << folder;
    }
}

// More pages than the service runs at once: the waiting ones follow, and every page counts once.
TEST_P(RealTransfers, AFolderOfMorePagesThanRunAtOnceCompletesInTurn)
{
    Connect(GetParam());
    QList<QPair<QString, QByteArray>> pages;
    // Twice the limit plus two, so that the waiting pages have to move up more than once and the
    // last round is not a full one. A limit of 3 would give 8 pages.
    const int count = Platform::TransferService::MaxRunningPerGroup * 2 + 2;
    for (int i = 0; i < count; ++i)
        pages.append({QStringLiteral("%1.png").arg(i, 2, 10, QLatin1Char('0')), Pattern(50000 + i, i)});
    auto book = FolderBook(GetParam(), QStringLiteral("Many"), pages);
    Watch watch(*book, *Manager);
    Await(book->Download());
    ASSERT_TRUE(SpinUntil(Settled(book)));
    EXPECT_TRUE(book->IsDownloaded);
    EXPECT_EQ(watch.Completed, 1);
    // Every page but the last reports once, so a page counted twice or left out changes the number
    // of reports.
    EXPECT_EQ(watch.Progress.size(), count - 1);
    EXPECT_TRUE(std::is_sorted(watch.Progress.begin(), watch.Progress.end()));
    for (const auto& [name, data] : pages)
        EXPECT_EQ(ReadAll(Downloaded(*book) + u'/' + name), data) << name.toStdString();
    EXPECT_EQ(Manager->GetDownloadsCount(), 0);
}

// Each test of the suite runs once for every service, with the service's name in the name of the
// test.
INSTANTIATE_TEST_SUITE_P(Services, RealTransfers, ::testing::Values(Service::OneDrive, Service::Dropbox, Service::GoogleDrive),
                         [](const auto& param) { return std::string(Name(param.param)); });

} // namespace
} // namespace VellixTest
