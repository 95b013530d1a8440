// Background transfers against a loopback storage host: data to disk as it comes, progress,
// cancel, failures, redirects, and the journal that lets a later service go on.
#include "Platform/MemoryBackgroundTransfers.h"
#include "Platform/TransferService.h"
#include "common/FileServer.h"
#include "common/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace Quillbeck::Vellix::Platform;
using VellixTest::FileServer;
using VellixTest::SpinUntil;

// Fills the data so that bytes in the wrong place show. The i / 251 term breaks the cycle that i *
// 7 alone would have every 256 bytes: byte 0 is 0, byte 1 is 7, and byte 256 is (1792 + 1) & 0xff
// = 1, so a block shifted by 256 bytes does not match.
QByteArray Pattern(qint64 size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        data[i] = char((i * 7 + i / 251) & 0xff);
    return data;
}

// A file that cannot be opened reads as empty, so a missing target fails the comparison with the
// expected data.
QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class TransferServiceTest : public ::testing::Test
{
protected:
    // The journal lies in the test's own folder. Two services given this path share it, which is
    // how the tests play a restart of the program.
    QString Journal() const { return Dir.filePath(QStringLiteral("_transfers.json")); }
    QString Target(const QString& name = QStringLiteral("book")) const { return Dir.filePath(name); }
    QUrl At(const QString& path) const { return QUrl(Server.Origin() + path); }

    // Follows the operation; true once it ended.
    std::function<bool()> Ended(const DownloadOperationPtr& operation)
    {
        // The operation is captured by copy, since the function is called after the reference
        // parameter has gone out of scope.
        return [operation] { return IsTerminal(operation->Progress().Status); };
    }

    // Services are local to the test bodies and are destroyed before these members, so the
    // journal's folder and the host outlive every service that uses them.
    QTemporaryDir Dir;
    FileServer Server;
};

TEST_F(TransferServiceTest, StreamsToTheFileWithProgressAndOneFinalReport)
{
    // The odd 17 bytes leave a last block that is not full, which must reach the file too.
    const QByteArray data = Pattern(3 * 1024 * 1024 + 17);
    Server.AddData(QStringLiteral("/f"), data);
    TransferService service(Journal());
    auto operation = service.CreateDownload(QStringLiteral("G"), At(QStringLiteral("/f")), Target(), {}, QStringLiteral("tok"));
    QList<TransferProgress> reports;
    // Added before Start, so that no early report is missed.
    operation->ProgressChanged.Add([&reports](DownloadOperation* op) { reports << op->Progress(); });
    service.Start(operation);
    ASSERT_TRUE(SpinUntil(Ended(operation)));

    EXPECT_EQ(operation->Progress().Status, TransferStatus::Completed);
    EXPECT_EQ(Read(Target()), data);
    // Fatal, because the checks below call back() on the list.
    ASSERT_GE(reports.size(), 3);
    int finals = 0;
    int64_t last = 0;
    for (const auto& report : reports) {
        EXPECT_GE(report.BytesReceived, last) << "progress goes forward only";
        last = report.BytesReceived;
        finals += IsTerminal(report.Status) ? 1 : 0;
    }
    EXPECT_EQ(finals, 1);
    EXPECT_EQ(reports.back().BytesReceived, data.size());
    EXPECT_EQ(reports.back().TotalBytesToReceive, data.size());
    // An ended transfer leaves its group's list.
    EXPECT_TRUE(service.GetCurrentDownloads(QStringLiteral("G")).isEmpty());
    EXPECT_EQ(Server.Requests.at(0).Headers.value("authorization"), "Bearer tok");
}

// More than the network and the disk queue hold together, so that the data waits for the
// disk several times on its way; every byte arrives in its place.
TEST_F(TransferServiceTest, ALargeFileArrivesWholeAndInOrderThroughTheDiskQueue)
{
    const QByteArray data = Pattern(TransferService::ReadBufferSize + 2 * TransferService::MaxQueuedBytes + 12345);
    Server.AddData(QStringLiteral("/f"), data);
    TransferService service(Journal());
    auto operation = service.CreateDownload(QStringLiteral("G"), At(QStringLiteral("/f")), Target(), {}, {});
    service.Start(operation);
    ASSERT_TRUE(SpinUntil(Ended(operation), std::chrono::seconds(60)));
    ASSERT_EQ(operation->Progress().Status, TransferStatus::Completed);
    EXPECT_EQ(operation->Progress().BytesReceived, data.size());
    const QByteArray written = Read(Target());
    // The size comes first and the content is compared as a plain bool, so that a failure does not
    // print megabytes of data.
    ASSERT_EQ(written.size(), data.size());
    EXPECT_TRUE(written == data);
}

// A disk that refuses the data (here a full device) ends the transfer in an error, never in
// a completion.
TEST_F(TransferServiceTest, AFileThatTakesNoDataEndsInAnError)
{
    // The device opens like a file but fails each write as if the disk were full, so the error
    // comes while data is being written and not when the target is opened. Systems without it skip
    // the test.
    if (!QFileInfo(QStringLiteral("/dev/full")).isWritable())
        GTEST_SKIP() << "no /dev/full here";
    Server.AddData(QStringLiteral("/f"), Pattern(3 * 1024 * 1024));
    TransferService service(Journal());
    auto operation = service.CreateDownload(QStringLiteral("G"), At(QStringLiteral("/f")), QStringLiteral("/dev/full"), {}, {});
    service.Start(operation);
    ASSERT_TRUE(SpinUntil(Ended(operation)));
    EXPECT_EQ(operation->Progress().Status, TransferStatus::Error);
    EXPECT_FALSE(operation->ErrorText().isEmpty());
}

TEST_F(TransferServiceTest, GroupsKeepTheirOwnTransfers)
{
    Server.AddData(QStringLiteral("/f"), Pattern(10));
    TransferService service(Journal());
    // Neither transfer is started: a transfer is listed in its group from its creation on.
    auto a = service.CreateDownload(QStringLiteral("OneDriveDownloadGroup_Vellix"), At(QStringLiteral("/f")), Target(QStringLiteral("a")), {}, {});
    auto b = service.CreateDownload(QStringLiteral("DropboxDownloadGroup_Vellix"), At(QStringLiteral("/f")), Target(QStringLiteral("b")), {}, {});
    EXPECT_EQ(service.GetCurrentDownloads(QStringLiteral("OneDriveDownloadGroup_Vellix")), QList<DownloadOperationPtr>{a});
    EXPECT_EQ(service.GetCurrentDownloads(QStringLiteral("DropboxDownloadGroup_Vellix")), QList<DownloadOperationPtr>{b});
    EXPECT_TRUE(service.GetCurrentDownloads(QStringLiteral("GoogleDriveDownloadGroup_Vellix")).isEmpty());
}

TEST_F(TransferServiceTest, CancelEndsWithStatusSixAndStopsTheData)
{
    Server.AddData(QStringLiteral("/f"), Pattern(4 * 1024 * 1024));
    // The host stops after 1 MiB of 4, so the transfer is certain to be unfinished when it is
    // cancelled.
    Server.StallAt = 1024 * 1024;
    TransferService service(Journal());
    auto operation = service.CreateDownload(QStringLiteral("G"), At(QStringLiteral("/f")), Target(), {}, {});
    int finals = 0;
    operation->ProgressChanged.Add([&finals](DownloadOperation* op) { finals += IsTerminal(op->Progress().Status); });
    service.Start(operation);
    ASSERT_TRUE(SpinUntil([&] { return operation->Progress().BytesReceived > 0; }));
    service.Cancel(operation);
    // The second call must change nothing; a second final report would make finals 2.
    service.Cancel(operation);
    EXPECT_EQ(operation->Progress().Status, TransferStatus::Canceled);
    // The number is checked as well as the name, so renumbering the enum fails here.
    EXPECT_EQ(int(operation->Progress().Status), 6);
    // The host may send the rest now. The wait below gives such data time to arrive, and none of
    // it may be counted after the cancel.
    Server.Release();
    const int64_t received = operation->Progress().BytesReceived;
    SpinUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(operation->Progress().BytesReceived, received);
    EXPECT_EQ(finals, 1);
    EXPECT_TRUE(service.GetCurrentDownloads(QStringLiteral("G")).isEmpty());
}

TEST_F(TransferServiceTest, FailuresEndWithStatusSeven)
{
    struct Case
    {
        const char* name;
        std::function<void(FileServer&)> setUp;
    };
    // Each case gets a host of its own. The first adds no data, so the path is unknown there; the
    // last redirects the path to itself, so the transfer ends only if the service gives up
    // following.
    const std::vector<Case> cases = {
        {"not found", [](FileServer&) {}},
        {"server error", [](FileServer& s) { s.AddStatus(QStringLiteral("/f"), 500); }},
        {"refused token", [](FileServer& s) { s.AddStatus(QStringLiteral("/f"), 401); }},
        {"redirect loop", [](FileServer& s) { s.AddRedirect(QStringLiteral("/f"), QStringLiteral("/f")); }},
    };
    for (const auto& c : cases) {
        FileServer server;
        c.setUp(server);
        TransferService service(Journal());
        auto operation = service.CreateDownload(QStringLiteral("G"), QUrl(server.Origin() + QStringLiteral("/f")), Target(), {}, {});
        service.Start(operation);
        ASSERT_TRUE(SpinUntil(Ended(operation))) << c.name;
        EXPECT_EQ(int(operation->Progress().Status), 7) << c.name;
        EXPECT_FALSE(operation->ErrorText().isEmpty()) << c.name;
    }
}

TEST_F(TransferServiceTest, ADroppedConnectionIsAnErrorNotACompletion)
{
    Server.AddData(QStringLiteral("/f"), Pattern(2 * 1024 * 1024));
    // The host holds back after a quarter of the file, so the connection breaks in the middle of
    // the body.
    Server.StallAt = 512 * 1024;
    TransferService service(Journal());
    auto operation = service.CreateDownload(QStringLiteral("G"), At(QStringLiteral("/f")), Target(), {}, {});
    service.Start(operation);
    // Waiting for the bytes makes sure that the answer has begun; dropping earlier would test a
    // failed request and not a cut-off one.
    ASSERT_TRUE(SpinUntil([&] { return operation->Progress().BytesReceived >= 512 * 1024; }));
    Server.DropConnections();
    ASSERT_TRUE(SpinUntil(Ended(operation)));
    EXPECT_EQ(operation->Progress().Status, TransferStatus::Error);
}

TEST_F(TransferServiceTest, TheTokenDoesNotFollowARedirectToAnotherHost)
{
    // A second server on the same machine counts as another host, as it has its own origin.
    FileServer storage;
    const QByteArray data = Pattern(1000);
    storage.AddData(QStringLiteral("/blob"), data);
    Server.AddRedirect(QStringLiteral("/content"), storage.Origin() + QStringLiteral("/blob?sig=1"));
    // The path taken is /same, then /content on the same server, then /blob on the other. The
    // token goes along on the first hop and is dropped on the second, while the ordinary header
    // X-Kept travels all the way.
    Server.AddRedirect(QStringLiteral("/same"), QStringLiteral("/content"));
    TransferService service(Journal());
    auto operation = service.CreateDownload(QStringLiteral("G"), At(QStringLiteral("/same")), Target(),
                                            {{"X-Kept", "1"}}, QStringLiteral("secret"));
    service.Start(operation);
    ASSERT_TRUE(SpinUntil(Ended(operation)));
    ASSERT_EQ(operation->Progress().Status, TransferStatus::Completed);
    EXPECT_EQ(Read(Target()), data);
    ASSERT_EQ(Server.Requests.size(), 2);
    EXPECT_EQ(Server.Requests[1].Headers.value("authorization"), "Bearer secret") << "same host keeps it";
    ASSERT_EQ(storage.Requests.size(), 1);
    EXPECT_FALSE(storage.Requests[0].Headers.contains("authorization"));
    EXPECT_EQ(storage.Requests[0].Headers.value("x-kept"), "1");
}

TEST_F(TransferServiceTest, TheJournalKeepsNoTokenAndRefusesAnAuthorizationHeader)
{
    Server.AddData(QStringLiteral("/f"), Pattern(10));
    TransferService service(Journal());
    // The name is in lower case here, as header names do not depend on case. Headers are written
    // to the journal, so a token passed as one would end up on disk.
    EXPECT_THROW(service.CreateDownload(QStringLiteral("G"), At(QStringLiteral("/f")), Target(), {{"authorization", "Bearer x"}}, {}),
                 std::invalid_argument);
    service.CreateDownload(QStringLiteral("G"), At(QStringLiteral("/f")), Target(), {{"Dropbox-API-Arg", "{}"}},
                           QStringLiteral("the-secret-token"));
    // The journal is written some time after the change, so the file need not exist when
    // CreateDownload returns.
    ASSERT_TRUE(SpinUntil([&] { return QFile::exists(Journal()); }));
    const QByteArray journal = Read(Journal());
    // The other headers are kept because a resumed request has to send them again.
    EXPECT_TRUE(journal.contains("Dropbox-API-Arg"));
    EXPECT_FALSE(journal.contains("the-secret-token"));
    EXPECT_FALSE(journal.toLower().contains("authorization"));
}

// The process ends in the middle of a download; the next one goes on from the bytes on disk.
TEST_F(TransferServiceTest, AnInterruptedDownloadGoesOnWithARangeRequestAtTheNextStart)
{
    const QByteArray data = Pattern(3 * 1024 * 1024);
    Server.AddData(QStringLiteral("/f"), data);
    Server.StallAt = 1024 * 1024;
    QUuid guid;
    {
        // Leaving this block destroys the service without a cancel, which stands for the end of
        // the process. The operation is not in a final state, so its journal entry stays.
        TransferService first(Journal());
        auto operation = first.CreateDownload(QStringLiteral("G"), At(QStringLiteral("/f")), Target(), {{"X-Kept", "1"}},
                                              QStringLiteral("old"));
        guid = operation->Guid();
        first.Start(operation);
        ASSERT_TRUE(SpinUntil([&] { return operation->Progress().BytesReceived >= 1024 * 1024; }));
    }
    // Ends the held connection and lifts the stall, so the next service's request can run to its
    // end.
    Server.DropConnections();
    Server.Release();
    const qint64 onDisk = QFileInfo(Target()).size();
    // All the bytes counted as received must be on disk once the service is gone, including those
    // that were still queued for writing.
    ASSERT_EQ(onDisk, 1024 * 1024);

    TransferService second(Journal());
    const auto found = second.GetCurrentDownloads(QStringLiteral("G"));
    ASSERT_EQ(found.size(), 1);
    auto operation = found.front();
    EXPECT_EQ(operation->Guid(), guid);
    // A transfer found in the journal does not run by itself; it waits as Paused until Attach is
    // called.
    EXPECT_EQ(operation->Progress().Status, TransferStatus::Paused);
    EXPECT_EQ(operation->Progress().BytesReceived, onDisk);
    EXPECT_EQ(operation->ResultFile(), Target());
    // The journal holds no token, so the caller has to supply one again, and it may be a newer
    // one.
    second.Attach(operation, QStringLiteral("fresh"));
    ASSERT_TRUE(SpinUntil(Ended(operation)));
    ASSERT_EQ(operation->Progress().Status, TransferStatus::Completed);
    EXPECT_EQ(Read(Target()), data);
    const auto& resumed = Server.Requests.back();
    // Bytes 0 to 1048575 are on disk, so the request starts at 1048576, which is 1024 * 1024.
    EXPECT_EQ(resumed.Headers.value("range"), "bytes=1048576-");
    EXPECT_EQ(resumed.Headers.value("authorization"), "Bearer fresh");
    EXPECT_EQ(resumed.Headers.value("x-kept"), "1");
    // If-Range carries the validator from the first answer: a host whose file has changed since
    // then sends it whole, and old and new bytes are not joined.
    EXPECT_FALSE(resumed.Headers.value("if-range").isEmpty());
    // A resume brings the total to about 3 MiB. Starting over would make it 1 + 3 = 4 MiB, above
    // the limit of 3.5 MiB set here.
    EXPECT_LT(Server.BytesSent, data.size() + 512 * 1024) << "the first megabyte is not sent twice";
    // The journal is written a little after the end.
    EXPECT_TRUE(SpinUntil([&] { return TransferService(Journal()).GetCurrentDownloads(QStringLiteral("G")).isEmpty(); }));
}

TEST_F(TransferServiceTest, AHostWithoutRangesSendsTheWholeFileAgain)
{
    const QByteArray data = Pattern(2 * 1024 * 1024);
    Server.AddData(QStringLiteral("/f"), data);
    Server.StallAt = 512 * 1024;
    {
        TransferService first(Journal());
        auto operation = first.CreateDownload(QStringLiteral("G"), At(QStringLiteral("/f")), Target(), {}, {});
        first.Start(operation);
        ASSERT_TRUE(SpinUntil([&] { return operation->Progress().BytesReceived >= 512 * 1024; }));
    }
    Server.DropConnections();
    Server.Release();
    // The host now answers a range request with the whole file. The service must write it from the
    // start of the target; appended to the 512 KiB on disk, it would give 2.5 MiB instead of 2.
    Server.ServeRanges = false;
    TransferService second(Journal());
    // value(0) gives a null pointer for an empty list, which the next line turns into a clear
    // failure.
    auto operation = second.GetCurrentDownloads(QStringLiteral("G")).value(0);
    ASSERT_TRUE(operation);
    second.Attach(operation, {});
    ASSERT_TRUE(SpinUntil(Ended(operation)));
    EXPECT_EQ(operation->Progress().Status, TransferStatus::Completed);
    EXPECT_EQ(Read(Target()), data);
}

TEST_F(TransferServiceTest, AJournalThatDoesNotReadIsKeptAsideAndNothingIsFound)
{
    QFile file(Journal());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text breaks off inside an entry, as after a write that did not finish.
    file.write("[{\"guid\": broken");
    file.close();
    TransferService service(Journal());
    EXPECT_TRUE(service.GetCurrentDownloads(QStringLiteral("G")).isEmpty());
    // The damaged journal is moved to another name, so the constructor goes on with an empty list
    // and the old content can still be looked at.
    EXPECT_TRUE(QFile::exists(Journal() + QStringLiteral(".bad")));
}

// A transfer cut off in the middle, its service gone; `configure` runs before the next one.
TEST_F(TransferServiceTest, WithoutAValidatorAResumedTransferStartsAgainFromZero)
{
    const QByteArray first = Pattern(2 * 1024 * 1024);
    // Without a validator the service cannot ask whether the file is still the same, so the bytes
    // on disk are of no use to it.
    Server.SendValidators = false;
    Server.AddData(QStringLiteral("/f"), first);
    Server.StallAt = 512 * 1024;
    {
        TransferService service(Journal());
        auto operation = service.CreateDownload(QStringLiteral("G"), At(QStringLiteral("/f")), Target(), {}, {});
        service.Start(operation);
        ASSERT_TRUE(SpinUntil([&] { return operation->Progress().BytesReceived >= 512 * 1024; }));
    }
    Server.DropConnections();
    Server.Release();
    // The file changed at the host meanwhile: the bytes on disk are stale.
    QByteArray changed = first;
    // Only the first 16 bytes differ and the size stays the same. A resume from 512 KiB would end
    // with the right length but the old beginning, which only the comparison of the content
    // reveals.
    changed.replace(0, 16, QByteArray(16, 'x'));
    Server.AddData(QStringLiteral("/f"), changed);
    // Lets the check below prove that the last request came from the second service.
    const int before = int(Server.Requests.size());

    TransferService second(Journal());
    auto operation = second.GetCurrentDownloads(QStringLiteral("G")).value(0);
    ASSERT_TRUE(operation);
    second.Attach(operation, {});
    ASSERT_TRUE(SpinUntil(Ended(operation)));
    EXPECT_EQ(operation->Progress().Status, TransferStatus::Completed);
    EXPECT_EQ(Read(Target()), changed);
    ASSERT_GT(Server.Requests.size(), before);
    EXPECT_FALSE(Server.Requests.back().Headers.contains("range"));
}

TEST_F(TransferServiceTest, ARefusedTokenIsRenewedOnceForTheSourceHost)
{
    struct Case
    {
        const char* name;
        QString renewed;
        int status;
        int renewals;
    };
    // The fake host refuses every token: what matters is what the service asks and sends.
    const std::vector<Case> cases = {
        {"renewed", QStringLiteral("fresh"), 7, 1},
        {"not renewed", QString(), 7, 1},
    };
    for (const auto& c : cases) {
        FileServer server;
        server.AddStatus(QStringLiteral("/f"), 401);
        TransferService service(Journal());
        QStringList refused;
        const QString answer = c.renewed;
        // The captures live in the lambda object and not in the coroutine's frame, so the service
        // must keep the callback while the task runs. The token is taken by value and is therefore
        // part of the frame.
        service.SetTokenRenewal(QStringLiteral("G"), [&refused, answer](QString token) -> QCoro::Task<QString> {
            refused << token;
            co_return answer;
        });
        auto operation = service.CreateDownload(QStringLiteral("G"), QUrl(server.Origin() + QStringLiteral("/f")), Target(),
                                                {}, QStringLiteral("stale"));
        service.Start(operation);
        ASSERT_TRUE(SpinUntil(Ended(operation))) << c.name;
        EXPECT_EQ(int(operation->Progress().Status), c.status) << c.name;
        // The callback runs once, with the token that was first refused. The refusal of the fresh
        // one does not lead to another renewal, which would go on without end at this host.
        EXPECT_EQ(refused, QStringList{QStringLiteral("stale")}) << c.name;
        // A renewed token is worth a second request; an empty answer means there is none, and the
        // first refusal stands.
        const int expectedRequests = c.renewed.isEmpty() ? 1 : 2;
        ASSERT_EQ(server.Requests.size(), expectedRequests) << c.name;
        if (!c.renewed.isEmpty()) {
            EXPECT_EQ(server.Requests.back().Headers.value("authorization"), "Bearer fresh") << c.name;
        }
    }
}

TEST_F(TransferServiceTest, AGroupRunsAFewTransfersAtATimeAndOpensEachFileWhenItsDataComes)
{
    // Three times the limit, so two thirds of the transfers have to wait. The sizes differ by i,
    // so files written to each other's targets would not match.
    const int count = TransferService::MaxRunningPerGroup * 3;
    for (int i = 0; i < count; ++i)
        Server.AddData(QStringLiteral("/p%1").arg(i), Pattern(200 * 1024 + i));
    FileServer other;
    other.AddData(QStringLiteral("/o"), Pattern(1000));
    // Each answer stops after 64 KiB, which keeps the running transfers in their places while the
    // waiting ones are examined.
    Server.StallAt = 64 * 1024;
    TransferService service(Journal());
    QList<DownloadOperationPtr> operations;
    for (int i = 0; i < count; ++i) {
        auto operation = service.CreateDownload(QStringLiteral("G"), At(QStringLiteral("/p%1").arg(i)),
                                                Target(QStringLiteral("p%1.jpg").arg(i)), {}, {});
        service.Start(operation);
        operations << operation;
    }
    // This many bytes means that every place in the group is taken and has received data.
    ASSERT_TRUE(SpinUntil([&] { return Server.BytesSent >= TransferService::MaxRunningPerGroup * 64 * 1024; }));
    // Another group does not wait behind a full one.
    auto elsewhere = service.CreateDownload(QStringLiteral("H"), QUrl(other.Origin() + QStringLiteral("/o")),
                                            Target(QStringLiteral("o")), {}, {});
    service.Start(elsewhere);
    ASSERT_TRUE(SpinUntil(Ended(elsewhere)));
    EXPECT_EQ(elsewhere->Progress().Status, TransferStatus::Completed);
    // The other group's transfer has run to its end by now, which gave the waiting ones time to
    // send a request if they were going to.
    EXPECT_EQ(Server.Requests.size(), TransferService::MaxRunningPerGroup);
    for (int i = TransferService::MaxRunningPerGroup; i < count; ++i) {
        EXPECT_FALSE(QFile::exists(Target(QStringLiteral("p%1.jpg").arg(i)))) << "waiting transfer " << i << " holds no file";
        EXPECT_FALSE(IsTerminal(operations[i]->Progress().Status));
    }
    // Waiting transfers are listed together with the running ones.
    EXPECT_EQ(service.GetCurrentDownloads(QStringLiteral("G")).size(), count);

    // A cancelled one makes room at once.
    service.Cancel(operations[0]);
    // The first waiting transfer takes the free place, which shows as exactly one more request.
    ASSERT_TRUE(SpinUntil([&] { return Server.Requests.size() == TransferService::MaxRunningPerGroup + 1; }));
    // The stall is switched off before the release, so transfers that start later are not held at
    // 64 KiB in their turn.
    Server.StallAt = -1;
    Server.Release();
    // Starts at 1, because operation 0 was cancelled.
    for (int i = 1; i < count; ++i) {
        ASSERT_TRUE(SpinUntil(Ended(operations[i]))) << i;
        EXPECT_EQ(operations[i]->Progress().Status, TransferStatus::Completed) << i;
        EXPECT_EQ(Read(Target(QStringLiteral("p%1.jpg").arg(i))), Pattern(200 * 1024 + i)) << i;
    }
}

TEST_F(TransferServiceTest, TheJournalGathersManyChangesIntoFewWrites)
{
    const int count = 40;
    for (int i = 0; i < count; ++i)
        Server.AddData(QStringLiteral("/p%1").arg(i), Pattern(1000 + i));
    TransferService service(Journal());
    QList<DownloadOperationPtr> operations;
    for (int i = 0; i < count; ++i) {
        auto operation = service.CreateDownload(QStringLiteral("G"), At(QStringLiteral("/p%1").arg(i)),
                                                Target(QStringLiteral("p%1").arg(i)), {}, {});
        service.Start(operation);
        operations << operation;
    }
    for (const auto& operation : operations)
        ASSERT_TRUE(SpinUntil(Ended(operation)));
    // Three changes a transfer (created, accepted, ended) were each a write of the whole file.
    EXPECT_LT(service.JournalWrites(), count);
    // The last write comes after the last transfer has ended, so this waits for it. The journal
    // ends as an empty array and the file stays; text that does not parse counts as not yet done.
    EXPECT_TRUE(SpinUntil([&] {
        const QJsonDocument journal = QJsonDocument::fromJson(Read(Journal()));
        return journal.isArray() && journal.array().isEmpty();
    }));
}

TEST(MemoryBackgroundTransfersTest, ReportsWhatTheTestSaysAndEndsOnce)
{
    MemoryBackgroundTransfers transfers;
    auto operation = transfers.CreateDownload(QStringLiteral("G"), QUrl(QStringLiteral("http://x/")), QStringLiteral("/tmp/none"), {}, QStringLiteral("t"));
    int reports = 0;
    operation->ProgressChanged.Add([&reports](DownloadOperation*) { ++reports; });
    transfers.Start(operation);
    transfers.Report(operation, 5, 10, TransferStatus::Running);
    transfers.Cancel(operation);
    transfers.Report(operation, 10, 10, TransferStatus::Completed);
    EXPECT_EQ(operation->Progress().Status, TransferStatus::Canceled);
    // The three are the start, the Running report and the cancel. The Completed report after the
    // cancel is ignored, in its status as well as in its event.
    EXPECT_EQ(reports, 3);
    EXPECT_EQ(transfers.Tokens.value(operation->Guid()), QStringLiteral("t"));
}

} // namespace

namespace {

TEST_F(TransferServiceTest, AStalledTransferShowsTheLastBytesThatCame)
{
    Server.AddData(QStringLiteral("/f"), Pattern(8 * 1024 * 1024));
    // Past the last report step: unseen unless the service tells it later.
    Server.StallAt = 1024 * 1024 + 1000;
    TransferService service(Journal());
    auto operation = service.CreateDownload(QStringLiteral("G"), At(QStringLiteral("/f")), Target(), {}, {});
    service.Start(operation);
    // Equality is enough, since the host sends nothing beyond this point until it is released.
    EXPECT_TRUE(SpinUntil([&] { return operation->Progress().BytesReceived == 1024 * 1024 + 1000; }));
    service.Cancel(operation);
}

} // namespace
