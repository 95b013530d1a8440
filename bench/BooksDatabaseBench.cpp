// Saving and loading the whole library against a bare SQLite read of the same rows.
#include "Model/Book.h"
#include "Model/Storage/BooksDatabase.h"
#include "Model/Storage/StorageManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <vector>

using namespace Quillbeck::Vellix::Model;
using namespace Quillbeck::Vellix::Model::Storage;

namespace {

// Seconds per iteration of the bare loop, for the ratio reported by BM_LoadBooks.
double g_rawSecondsPerIteration = 0;

// The books exist only in memory until a caller passes them to SaveBooks. Twenty volumes share a
// series and all share one folder id: i = 45 gives Series 2, Volume 45.
std::vector<BookPtr> MakeLibrary(int count)
{
    std::vector<BookPtr> books;
    books.reserve(count);
    const QUuid folder = QUuid::createUuid();
    for (int i = 0; i < count; ++i) {
        auto book = std::make_shared<Book>(
            QStringLiteral("/home/reader/Comics/Series %1/Volume %2 - the long title of the book.cbz").arg(i / 20).arg(i),
            QString());
        book->FolderId = folder;
        // CurrentPage stays below PageCount, since the first is at most 23 and the second at least
        // 24: i = 223 gives 47 pages and page 7.
        book->PageCount = 24 + i % 200;
        book->CurrentPage = i % 24;
        book->Color = QStringLiteral("#0078D7");
        book->HasThumbnail = true;
        book->DateLastRead = QDateTime::currentDateTime();
        book->SyncSize = i * 1000;
        books.push_back(book);
    }
    return books;
}

// Removing the file first keeps rows of an earlier benchmark out of the count. waitFor blocks
// until the save has finished, so callers can read at once.
void PrepareDatabase(int count)
{
    QFile::remove(StorageManager::DatabasePath());
    BooksDatabase(StorageManager::DatabasePath()).CreateTable();
    QCoro::waitFor(StorageManager::SaveBooks(MakeLibrary(count)));
}

// The table is made anew once per call, not per iteration: the first round saves into an empty
// table, later rounds hand over the same Book objects again.
void BM_SaveBooks(benchmark::State& state)
{
    const auto books = MakeLibrary(static_cast<int>(state.range(0)));
    QFile::remove(StorageManager::DatabasePath());
    BooksDatabase(StorageManager::DatabasePath()).CreateTable();
    for (auto _ : state)
        QCoro::waitFor(StorageManager::SaveBooks(books));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LoadBooks(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    PrepareDatabase(count);
    // The ids come from the stored rows, so each stub made below names a book that is in the
    // table.
    const auto rows = BooksDatabase(StorageManager::DatabasePath()).ReadAll().Rows;
    std::vector<BookPtr> stubs;
    double measured = 0;
    for (auto _ : state) {
        // Each round needs new stubs that were given nothing but an Id; reusing the old ones would
        // pass LoadBooks objects it has already worked on.
        state.PauseTiming();
        // The stubs of the previous round are dropped outside the measured time.
        stubs.clear();
        stubs.reserve(rows.size());
        for (const auto& row : rows) {
            auto stub = std::make_shared<Book>();
            stub->Id = row.Id;
            stubs.push_back(stub);
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        auto missing = QCoro::waitFor(StorageManager::LoadBooks(stubs));
        // A clock of its own is kept because the ratio below needs the elapsed time inside the
        // function. It covers the load alone, without the paused part.
        measured += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(missing);
    }
    state.SetItemsProcessed(state.iterations() * count);
    // Left out when BM_RawSelect has not run in this process. With 0.6 s measured over 20
    // iterations and 0.01 s raw, the counter shows 3.
    if (g_rawSecondsPerIteration > 0)
        state.counters["x_raw_select"] = measured / static_cast<double>(state.iterations()) / g_rawSecondsPerIteration;
}

// The floor: open, prepare, step and touch every column of every row, converting nothing.
void BM_RawSelect(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    PrepareDatabase(count);
    const QByteArray path = StorageManager::DatabasePath().toUtf8();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM \"Book\"", -1, &stmt, nullptr);
        int64_t sum = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(stmt);
            for (int c = 0; c < columns; ++c) {
                // Asking for the stored type first picks the accessor that needs no conversion.
                // NULL takes the default branch and adds 0.
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_TEXT:
                    sum += sqlite3_column_bytes(stmt, c) + (sqlite3_column_text(stmt, c) != nullptr);
                    break;
                case SQLITE_FLOAT:
                    sum += static_cast<int64_t>(sqlite3_column_double(stmt, c));
                    break;
                default:
                    sum += sqlite3_column_int64(stmt, c);
                    break;
                }
            }
        }
        // The statement goes before the connection; otherwise sqlite3_close_v2 would keep the
        // connection alive until its last statement is finalized.
        sqlite3_finalize(stmt);
        sqlite3_close_v2(db);
        benchmark::DoNotOptimize(sum);
    }
    // The library may call this function several times while it looks for a suitable iteration
    // count; each call overwrites the value, so the last one stays for BM_LoadBooks.
    g_rawSecondsPerIteration = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
                             / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * count);
}

// The pool half of a load alone: rows read into plain copies.
void BM_ReadRows(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    PrepareDatabase(count);
    const BooksDatabase db(StorageManager::DatabasePath());
    for (auto _ : state) {
        auto rows = db.ReadAll();
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

// Benchmarks run in the order of registration, so BM_RawSelect must stay ahead of BM_LoadBooks,
// and with the same Arg, or the ratio is lost or compares different row counts. Real time also
// counts waiting for work on other threads.
BENCHMARK(BM_ReadRows)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveBooks)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawSelect)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadBooks)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The environment is changed before the application object exists and before any storage path is
// asked for, so that paths derived from HOME fall into the temporary folder. The last step deletes
// the whole folder that LocalFolderPath names, so this setup must stay ahead of everything else.
int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VellixBench"));
    QStandardPaths::setTestModeEnabled(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QDir(StorageManager::LocalFolderPath()).removeRecursively();
    return 0;
}
