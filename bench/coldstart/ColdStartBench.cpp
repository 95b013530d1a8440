// Cold start of the application with a large library, offscreen.
//   BM_ColdStart/10000  from starting the `vellix` process to the first frame of its main
//                       page, with a library of 10,000 books in 100 shelves (goal: under
//                       800 ms). The library's folder is offline, so the launch's background
//                       refresh keeps every book.
//   BM_ColdStart/0      the same with an empty library: the baseline of the shell alone.
// The data folder is written once into a private XDG_DATA_HOME and restored before every
// run; each run has a private XDG_RUNTIME_DIR and ends before the next starts, so no run
// hands its command line to another. The process reports its first frame and exits
// (VELLIX_EXIT_AFTER_FIRST_FRAME=1); `app_ms` is the same moment measured by the process
// itself from main().
#include "Model/Book.h"
#include "Model/Folder.h"
#include "Model/Library.h"
#include "Model/Settings.h"
#include "Model/Shelf.h"
#include "Model/Storage/StorageManager.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include "tests/common/TestSupport.h"

#include <benchmark/benchmark.h>

#include <exception>

using namespace Quillbeck::Vellix::Model;
using namespace Quillbeck::Vellix::Model::Storage;

namespace {

using VellixTest::Await;

constexpr int kShelves = 100;

QString g_root;

QString PristineFolder()
{
    return g_root + QStringLiteral("/pristine");
}

bool CopyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + source.mid(from.size());
        if (it.fileInfo().isDir()) {
            QDir().mkpath(target);
        } else if (!QFile::copy(source, target)) {
            return false;
        }
    }
    return true;
}

// The storage as the application leaves it: the books table, the settings of a finished
// start-up and a library file naming every book.
void PrepareDataFolder(int count)
{
    const QString local = StorageManager::LocalFolderPath();
    QDir(local).removeRecursively();
    QDir().mkpath(local);
    Library::ResetInstance();
    Settings::Instance().SetFields(Settings{});
    Await(StorageManager::InitializeStorage());
    Await(StorageManager::InitializeBooksAndShelvesColors());
    const QString comics = g_root + QStringLiteral("/offline/Comics");
    Library& library = Library::Instance();
    library.Folders.push_back(std::make_shared<Folder>(comics, FolderType::Local));
    for (int s = 0; s < (count > 0 ? kShelves : 0); ++s) {
        auto shelf = std::make_shared<Shelf>();
        shelf->Name = QStringLiteral("Series %1").arg(s);
        shelf->Color = QStringLiteral("#0078D7");
        for (int b = 0; b < count / kShelves; ++b) {
            auto book = Book::CreateFromFile(QStringLiteral("%1/Series %2/Volume %3.cbz").arg(comics).arg(s).arg(b));
            book->PageCount = 24;
            book->CurrentPage = b % 24;
            book->HasThumbnail = true;
            book->FolderId = library.Folders.front()->Id;
            shelf->Books.push_back(book);
        }
        library.Shelf->Shelves.push_back(shelf);
    }
    Await(library.Save());
    Library::ResetInstance();
    QDir(PristineFolder()).removeRecursively();
    if (!CopyTree(local, PristineFolder()))
        throw std::runtime_error("cannot keep a copy of the data folder");
}

bool RestoreDataFolder()
{
    const QString local = StorageManager::LocalFolderPath();
    QDir(local).removeRecursively();
    return CopyTree(PristineFolder(), local);
}

struct Run
{
    double firstFrameSeconds = 0; // as the parent saw it
    double appMilliseconds = 0;   // as the process measured it
    QString error;
};

Run StartOnce()
{
    Run run;
    const QString runtime = g_root + QStringLiteral("/runtime");
    QDir(runtime).removeRecursively();
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VELLIX_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());

    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral(VELLIX_EXECUTABLE), {});
    QByteArray output;
    while (!output.contains('\n')) {
        if (!process.waitForReadyRead(30000)) {
            run.error = QStringLiteral("no first frame: ") + process.errorString();
            break;
        }
        output += process.readAllStandardOutput();
    }
    run.firstFrameSeconds = timer.nsecsElapsed() / 1e9;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        if (run.error.isEmpty())
            run.error = QStringLiteral("the process did not end after its first frame");
    } else if (run.error.isEmpty() && (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)) {
        run.error = QStringLiteral("the process ended with code %1").arg(process.exitCode());
    }
    const QList<QByteArray> words = output.trimmed().split(' ');
    if (words.size() == 2 && words[0] == "first-frame-ms")
        run.appMilliseconds = words[1].toDouble();
    else if (run.error.isEmpty())
        run.error = QStringLiteral("unexpected output: ") + QString::fromUtf8(output);
    return run;
}

void BM_ColdStart(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    try {
        PrepareDataFolder(count);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    double appTotal = 0;
    for (auto _ : state) {
        if (!RestoreDataFolder()) {
            state.SkipWithError("cannot restore the data folder");
            break;
        }
        const Run run = StartOnce();
        if (!run.error.isEmpty()) {
            state.SkipWithError(run.error.toUtf8().constData());
            break;
        }
        state.SetIterationTime(run.firstFrameSeconds);
        appTotal += run.appMilliseconds;
    }
    if (state.iterations() > 0)
        state.counters["app_ms"] = appTotal / double(state.iterations());
}

} // namespace

BENCHMARK(BM_ColdStart)->Arg(0)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char** argv)
{
    QTemporaryDir root;
    // VELLIX_BENCH_KEEP=1 leaves the data folder behind, to start the application on it by hand.
    root.setAutoRemove(qEnvironmentVariableIntValue("VELLIX_BENCH_KEEP") != 1);
    g_root = root.path();
    // The data folder of the application itself, inside the temporary home.
    qputenv("HOME", (g_root + QStringLiteral("/home")).toUtf8());
    qputenv("XDG_DATA_HOME", (g_root + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (g_root + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (g_root + QStringLiteral("/cache")).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vellix"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillbeck"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Library::ResetInstance();
    return 0;
}
