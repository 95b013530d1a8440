// A full scan of a remote library folder of 2,000 books in 100 folders, served by the
// loopback fake of OneDrive: the time of the scan and the number of requests it sends.
// The baseline is the same folders listed one after the other without the scanner.
#include "common/FakeDrives.h"

#include "Model/Shelf.h"
#include "Model/Storage/ConnectorFactory.h"
#include "Model/Storage/OneDrive/OneDriveConnector.h"
#include "Model/Storage/OneDrive/OneDriveFolder.h"
#include "Platform/MemoryCredentialVault.h"
#include "Platform/SecurityManager.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

using namespace Quillbeck::Vellix;
using Model::Storage::OneDriveConnector;

namespace {

// Times a full scan through OneDriveFolder against plain listings of the same folders, both
// answered by a fake drive in this process. CloudTree fills the drive, puts a refresh token in the
// vault and registers a connector that has loaded its credentials. Each benchmark then makes one
// untimed listing before its loop. The vault and the connector are registered globally, so only
// one CloudTree should be alive at a time.
struct CloudTree
{
    explicit CloudTree(int books)
    {
        drives.UseForConnectors();
        const int folders = 100;
        for (int f = 0; f < folders; ++f) {
            const int folder = drives.AddFolder(drives.Root(), QStringLiteral("Series %1").arg(f));
            // Kept for the baseline, which is handed the folder ids instead of discovering them.
            ids << drives.Node(folder).Id;
            // Integer division: 2,000 books give 20 a folder. With a count that is not a multiple
            // of 100, such as 2,050, only 2,000 files exist and the check in BM_CloudRefresh
            // reports an error.
            for (int b = 0; b < books / folders; ++b)
                drives.AddFile(folder, QStringLiteral("Volume %1.cbz").arg(b));
        }
        // The token and the vault go in before LoadCredentials is called below.
        vault->Values.insert(QStringLiteral("OneDriveRefreshToken"), drives.IssueRefreshToken());
        Platform::SecurityManager::SetVault(vault);
        connector = std::make_shared<OneDriveConnector>();
        Model::Storage::ConnectorFactory::SetConnector(Model::FolderType::OneDrive, connector);
        QCoro::waitFor(connector->LoadCredentials());
    }
    // Runs before the members are destroyed, so the registration is withdrawn while the drive and
    // the vault still exist.
    ~CloudTree() { Model::Storage::ConnectorFactory::SetConnector(Model::FolderType::OneDrive, nullptr); }

    VellixTest::FakeDrives drives;
    QStringList ids;
    std::shared_ptr<Platform::MemoryCredentialVault> vault = std::make_shared<Platform::MemoryCredentialVault>();
    std::shared_ptr<OneDriveConnector> connector;
};

void BM_CloudRefresh(benchmark::State& state)
{
    const int books = static_cast<int>(state.range(0));
    CloudTree tree(books);
    // The first listing renews the access token; measure scans that hold one.
    QCoro::waitFor(tree.connector->GetFolderContent(QString(), QString()));
    qsizetype requests = 0;
    int found = 0;
    for (auto _ : state) {
        // Emptying the log on each pass makes the counter the requests of one scan, the last, and
        // not a sum over all passes.
        tree.drives.Server.Requests.clear();
        // A new folder object for each pass, so nothing held in it carries over from the previous
        // scan.
        Model::Storage::OneDriveFolder folder(QString(), QStringLiteral("OneDrive"));
        const auto shelf = QCoro::waitFor(folder.GetFolderContent(false));
        requests = tree.drives.Server.Requests.size();
        // A null shelf counts as no books, so a failed scan ends in the error below instead of
        // passing as a fast one.
        found = shelf ? shelf->AllBooksCount() : 0;
    }
    state.counters["requests"] = static_cast<double>(requests);
    // The 100 series folders plus the root, 101 in all.
    state.counters["folders"] = static_cast<double>(tree.ids.size() + 1);
    state.counters["books"] = found;
    if (found != books)
        state.SkipWithError("the scan missed books");
}

void BM_CloudListingBaseline(benchmark::State& state)
{
    CloudTree tree(static_cast<int>(state.range(0)));
    // Same untimed first listing as in BM_CloudRefresh, so neither loop pays for renewing the
    // token.
    QCoro::waitFor(tree.connector->GetFolderContent(QString(), QString()));
    for (auto _ : state) {
        tree.drives.Server.Requests.clear();
        QCoro::waitFor(tree.connector->GetFolderContent(QString(), QString()));
        for (const QString& id : tree.ids)
            QCoro::waitFor(tree.connector->GetFolderContent(id, QString()));
    }
    // The log was last emptied at the start of the final pass, so this covers one round: the root
    // and then each of the 100 folders.
    state.counters["requests"] = static_cast<double>(tree.drives.Server.Requests.size());
}

BENCHMARK(BM_CloudListingBaseline)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloudRefresh)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Points the standard paths at Qt's test locations, away from the user's own data, before
    // anything asks for one.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
