// One file book of 16 or 256 MiB downloaded from a loopback storage host through the whole
// path (the book, the OneDrive connector and its redirect, the transfer service writing to
// disk), against a bare QNetworkAccessManager read of the same file to disk from the same
// host. Reports the ratio of the two times and the peak resident memory during the download.
#include "common/FakeDrives.h"
#include "common/FileServer.h"

#include "Model/Book.h"
#include "Model/Folder.h"
#include "Model/Library.h"
#include "Model/Shelf.h"
#include "Model/Storage/BooksDatabase.h"
#include "Model/Storage/ConnectorFactory.h"
#include "Model/Storage/OneDrive/OneDriveConnector.h"
#include "Model/Storage/StorageManager.h"
#include "Platform/BackgroundTransfers.h"
#include "Platform/MemoryCredentialVault.h"
#include "Platform/SecurityManager.h"
#include "Platform/TransferService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <map>

using namespace Quillbeck::Vellix;

namespace {

// Downloads one file two ways from the same loopback host and compares the mean times. Shared()
// builds a single Fixture on first use: it registers a fake drive, connector and transfer service
// process-wide, and Source() creates each test file once per size. Both benchmarks warm up with a
// 1 MiB file, then time each iteration by hand and pump the event loop in Spin() until the
// transfer ends. The bare run of a size has to come first, because it leaves its mean in
// g_bareSeconds, which the full download divides by.
constexpr qint64 MiB = 1024 * 1024;

// Resident memory of the process now, in MB.
double ResidentMb()
{
    // This path exists on Linux; where it cannot be opened the result is 0. The value is in kB
    // after the tag, so "VmRSS:  204800 kB" gives 204800 / 1024 = 200.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Pumps events on this thread until done() holds, with no time limit, so the condition must come
// true on failure as well as on success. With a non-null peak, memory is sampled at most once
// every 20 ms, which keeps the cost of reading it small within the timed span. A wait shorter than
// 20 ms leaves *peak unchanged.
void Spin(const std::function<bool()>& done, double* peak)
{
    QElapsedTimer sample;
    sample.start();
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (peak && sample.elapsed() >= 20) {
            *peak = std::max(*peak, ResidentMb());
            sample.restart();
        }
    }
}

// A barrier: the lock is granted only once its current holder has let go, and it is given back at
// once. waitFor runs an event loop meanwhile, so work queued on this thread can still finish.
void SettleStorage()
{
    auto lock = QCoro::waitFor(Model::Storage::StorageManager::TakeOwnership());
    lock.Release();
}

// Everything both benchmarks share. The constructor's order matters: the refresh token is in the
// vault, and the vault installed, before LoadCredentials() runs, and the local folder exists
// before the transfer service is given a file path in it.
struct Fixture
{
    Fixture()
    {
        drives.UseForConnectors();
        vault->Values.insert(QStringLiteral("OneDriveRefreshToken"), drives.IssueRefreshToken());
        Platform::SecurityManager::SetVault(vault);
        connector = std::make_shared<Model::Storage::OneDriveConnector>();
        Model::Storage::ConnectorFactory::SetConnector(Model::FolderType::OneDrive, connector);
        QCoro::waitFor(connector->LoadCredentials());
        QDir().mkpath(Model::Storage::StorageManager::LocalFolderPath());
        Model::Storage::BooksDatabase(Model::Storage::StorageManager::DatabasePath()).CreateTable();
        transfers = std::make_shared<Platform::TransferService>(Model::Storage::StorageManager::LocalFolderPath()
                                                                + QStringLiteral("/_transfers.json"));
        Platform::BackgroundTransfers::SetService(transfers);
        Model::Library::Instance().Shelf = std::make_shared<Model::Shelf>();
        Model::Library::Instance().Folders.push_back(
            std::make_shared<Model::Folder>(QStringLiteral("cloud:OneDrive"), Model::FolderType::OneDrive));
        // Answers content requests only; any other path yields nullopt. A request for
        // /v1.0/me/drive/items/ABC/content gets a 302 to /blob/ABC on the file host, so the path
        // here must match the one Source() registers.
        drives.Intercept = [this](const VellixTest::HttpRequest& request) -> std::optional<VellixTest::HttpResponse> {
            static const QRegularExpression content(QStringLiteral("^/v1\\.0/me/drive/items/([^/]+)/content$"));
            const auto match = content.match(request.Path());
            if (!match.hasMatch())
                return std::nullopt;
            VellixTest::HttpResponse redirect;
            redirect.Status = 302;
            redirect.Headers.append({"Location", (host.Origin() + QStringLiteral("/blob/") + match.captured(1)).toUtf8()});
            return redirect;
        };
    }
    // Runs before the members are destroyed, so the connector and the transfer service are
    // withdrawn from their registries first.
    ~Fixture()
    {
        Model::Storage::ConnectorFactory::SetConnector(Model::FolderType::OneDrive, nullptr);
        Platform::BackgroundTransfers::SetService(nullptr);
    }

    // The file of that size on disk, served by the host; the drive's item id.
    QString Source(qint64 size)
    {
        // Keyed by size: later calls return the same item id without writing the file again.
        auto found = items.find(size);
        if (found != items.end())
            return found->second;
        const QString file = dir.filePath(QStringLiteral("source-%1").arg(size));
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        QByteArray chunk(MiB, Qt::Uninitialized);
        // The i / 4093 term shifts the pattern, which would otherwise repeat every 256 bytes: byte
        // 0 is 0, byte 256 is 0 again, but byte 4096 is 1.
        for (qint64 i = 0; i < MiB; ++i)
            chunk[i] = char(i * 31 + i / 4093);
        // The last write is cut to what remains: 1.5 MiB would be written as 1 MiB and then 0.5
        // MiB.
        for (qint64 written = 0; written < size; written += MiB)
            out.write(chunk.constData(), std::min(MiB, size - written));
        out.close();
        // The drive is given just a name and a size; the bytes come from the host, under the id
        // the drive assigned.
        const int node = drives.AddFile(drives.Root(), QStringLiteral("Book %1.cbz").arg(size), size);
        const QString id = drives.Node(node).Id;
        host.AddFile(QStringLiteral("/blob/") + id, file);
        items.emplace(size, id);
        return id;
    }

    VellixTest::FakeDrives drives;
    VellixTest::FileServer host;
    // Holds the source files and the bare download's target, and deletes them when destroyed.
    QTemporaryDir dir;
    std::map<qint64, QString> items;
    std::shared_ptr<Platform::MemoryCredentialVault> vault = std::make_shared<Platform::MemoryCredentialVault>();
    std::shared_ptr<Model::Storage::OneDriveConnector> connector;
    std::shared_ptr<Platform::TransferService> transfers;
};

// Built at the first call from a benchmark, when main has already created the application and
// switched to test paths; the constructor needs both.
Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

// Mean seconds of the bare download by file size. The library may call a benchmark several times
// while it settles the iteration count; the last call's value stays.
std::map<qint64, double> g_bareSeconds;

void BM_BareDownload(benchmark::State& state, qint64 size)
{
    auto& fixture = Shared();
    const QString id = fixture.Source(size);
    QNetworkAccessManager network;
    const QString target = fixture.dir.filePath(QStringLiteral("bare"));
    double seconds = 0;
    double peak = 0;
    // Untimed, as for the download: the manager's first connection.
    {
        QNetworkReply* warm = network.get(QNetworkRequest(QUrl(fixture.host.Origin() + QStringLiteral("/blob/") + fixture.Source(MiB))));
        bool done = false;
        QObject::connect(warm, &QNetworkReply::finished, [&] { done = true; });
        Spin([&] { return done; }, nullptr);
        warm->deleteLater();
    }
    for (auto _ : state) {
        QFile file(target);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QElapsedTimer timer;
        timer.start();
        QNetworkReply* reply = network.get(QNetworkRequest(QUrl(fixture.host.Origin() + QStringLiteral("/blob/") + id)));
        // Draining the reply as data arrives keeps the file from piling up in memory, which would
        // inflate the peak.
        QObject::connect(reply, &QIODevice::readyRead, [&] { file.write(reply->readAll()); });
        bool done = false;
        // Takes whatever is still buffered after the last readyRead. The captured locals outlive
        // the signal because Spin() does not return before done is set.
        QObject::connect(reply, &QNetworkReply::finished, [&] {
            file.write(reply->readAll());
            done = true;
        });
        Spin([&] { return done; }, &peak);
        seconds += timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        file.close();
        // Checked after close(), when buffered writes have been flushed.
        if (file.size() != size)
            state.SkipWithError("short bare download");
        reply->deleteLater();
    }
    g_bareSeconds[size] = seconds / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
    state.counters["peak_rss_mb"] = peak;
    QFile::remove(target);
}

void BM_Download(benchmark::State& state, qint64 size)
{
    auto& fixture = Shared();
    const QString id = fixture.Source(size);
    double seconds = 0;
    double peak = 0;
    // Taken before the warm-up, as a reference for reading the peak.
    const double before = ResidentMb();
    // The first download of a run also signs in (a token request) and opens the database:
    // once, untimed, so that the figure is that of a download in a running session.
    {
        const QString warm = fixture.Source(MiB);
        auto book = std::make_shared<Model::Book>(warm, QStringLiteral("Warm"));
        book->IsRemote = true;
        book->FolderType = Model::FolderType::OneDrive;
        book->Type = Model::BookType::Cbz;
        Model::Library::Instance().Shelf->Books.push_back(book);
        QCoro::waitFor(book->Download());
        // The end of the Download() task is not taken as the end of the transfer; the flag is
        // awaited too.
        Spin([&] { return !book->IsDownloading; }, nullptr);
        QFile::remove(Model::Storage::StorageManager::LocalFolderPath() + QStringLiteral("/downloads/")
                      + book->Id.toString(QUuid::WithoutBraces));
        Model::Library::Instance().Shelf->Books.clear();
        SettleStorage();
    }
    for (auto _ : state) {
        // A new book each time, with the previous file deleted and the shelf emptied, so no
        // iteration starts from an earlier result.
        auto book = std::make_shared<Model::Book>(id, QStringLiteral("Bench"));
        book->IsRemote = true;
        book->FolderType = Model::FolderType::OneDrive;
        book->Type = Model::BookType::Cbz;
        Model::Library::Instance().Shelf->Books.push_back(book);
        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(book->Download());
        // Memory is sampled only here; what happens inside waitFor above counts in the time but
        // not in the peak.
        Spin([&] { return !book->IsDownloading; }, &peak);
        seconds += timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        // IsDownloading falling says only that the attempt is over, so success and file size are
        // checked separately.
        if (!book->IsDownloaded)
            state.SkipWithError("the download did not complete");
        const QString file = Model::Storage::StorageManager::LocalFolderPath() + QStringLiteral("/downloads/")
            + book->Id.toString(QUuid::WithoutBraces);
        if (QFileInfo(file).size() != size)
            state.SkipWithError("short download");
        QFile::remove(file);
        Model::Library::Instance().Shelf->Books.clear();
        // The saves of this download (the database synced after the data) end before the
        // next one is timed; otherwise it waits for them behind the storage lock.
        state.PauseTiming();
        SettleStorage();
        state.ResumeTiming();
    }
    const double mine = seconds / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
    state.counters["peak_rss_mb"] = peak;
    state.counters["rss_before_mb"] = before;
    // Absent when a filter left out the bare run; indexing the map then would insert 0 and divide
    // by it. With means of 0.25 s and 0.20 s the ratio is 1.25.
    if (g_bareSeconds.count(size))
        state.counters["ratio_to_bare"] = mine / g_bareSeconds[size];
}

} // namespace

int main(int argc, char** argv)
{
    // Must precede any path lookup: the folder removed below, and again at the end, is then the
    // test location and not the user's data. The application name is part of that path, so it is
    // set before the removal too.
    QStandardPaths::setTestModeEnabled(true);
    // Read when QGuiApplication is constructed, so it is set earlier; no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VellixBenchDownloads"));
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
    // 256 MiB is the measure; 16 MiB shows the fixed cost of a download (token, metadata,
    // redirect, saves).
    for (const qint64 size : {16 * MiB, 256 * MiB}) {
        const std::string name = std::to_string(size / MiB) + "MiB";
        benchmark::RegisterBenchmark(("BM_BareDownload/" + name).c_str(), BM_BareDownload, size)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
        benchmark::RegisterBenchmark(("BM_Download/" + name).c_str(), BM_Download, size)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
    return 0;
}
