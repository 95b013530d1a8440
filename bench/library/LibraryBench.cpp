// The library model at scale, on a library written once into a cache folder: 2,000 CBZ
// books (20 JPEG pages of 1600x2400 that look like scans, about 420 KiB each, stored) in 100
// folders on two levels.
//   BM_FullRefresh/2000    scan, merge and save of the whole library (goal: under 3 s)
//   BM_LoadFromStorage/10000  start-up load of 10,000 books (goal: under 300 ms)
//   BM_Thumbnails/500      small thumbnails of a 500-book shelf with every core (goal: 1,000
//                          books/s, at most 7 ms of CPU per book, under 80 MiB)
//   BM_ThumbnailsOneThread/500  the same with a pool of one thread (goal: at most 6 ms of CPU
//                          per book)
//   BM_BaselineReducedDecode    the floor of one book: libjpeg's reduced-scale decode of its
//                          first page alone, through QImageReader, on one thread
// The thumbnail runs report books_per_s, cpu_ms_per_book, cores_used (CPU over wall time),
// each stage's milliseconds per book (work on the pool or the main thread, and the waits
// between: see ThumbnailStageClock) and, on one thread, cpu_over_floor against the baseline
// of the same run. Only the 500 books the thumbnail runs need are written when the whole
// library is not cached (--benchmark_filter=Thumbnails|Baseline).
// Every benchmark also reports the process's peak memory so far (goal: under 300 MB).
#include "Model/Helpers/ImageHelper.h"
#include "Model/Library.h"
#include "Model/Parsers/ArchiveFixtures.h"
#include "Model/Storage/BooksDatabase.h"
#include "Model/Storage/LocalFolder.h"
#include "Model/Storage/StorageManager.h"
#include "Model/ThumbnailStageClock.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Platform/FutureAccessListManager.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QThreadPool>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include "tests/common/TestSupport.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <vector>
#include <exception>

using namespace Quillbeck::Vellix::Model;
using namespace Quillbeck::Vellix::Model::Storage;
using Quillbeck::Vellix::Platform::FutureAccessListManager;

namespace {

using VellixTest::Await;

constexpr int kTopFolders = 10;
constexpr int kSubFolders = 10; // per top folder: 100 folders of books
constexpr int kBooksPerFolder = 20;
constexpr int kPages = 20;

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A scanned comic page: paper with its grain, panels of shaded artwork with photographic
// detail, inked borders and lettering, and the sensor noise of a scan. It is encoded to about
// 420 KiB, as a real 1600x2400 scan is, so that decoding costs what it costs on real books.
QImage ScannedPage(int seed, int grain)
{
    constexpr int width = 1600;
    constexpr int height = 2400;
    QImage image(width, height, QImage::Format_RGB32);
    quint32 state = 2463534242u ^ quint32(seed * 7919);
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    // Smooth shading: a coarse random field, bilinearly interpolated per panel.
    constexpr int cell = 40;
    const int cols = width / cell + 2;
    const int rows = height / cell + 2;
    std::vector<int> field(size_t(cols * rows));
    for (auto& v : field)
        v = int(next() % 160);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const int cy = y / cell;
        const int fy = y % cell;
        for (int x = 0; x < width; ++x) {
            const int cx = x / cell;
            const int fx = x % cell;
            const int a = field[size_t(cy * cols + cx)], b = field[size_t(cy * cols + cx + 1)];
            const int c = field[size_t((cy + 1) * cols + cx)], d = field[size_t((cy + 1) * cols + cx + 1)];
            const int top = a * (cell - fx) + b * fx;
            const int bottom = c * (cell - fx) + d * fx;
            const int shade = (top * (cell - fy) + bottom * fy) / (cell * cell);
            const int noise = int(next() % quint32(2 * grain + 1)) - grain;
            const int r = std::clamp(235 - shade / 2 + noise, 0, 255);
            const int g = std::clamp(228 - shade / 3 + noise, 0, 255);
            const int bl = std::clamp(210 - shade + (seed * 37 + x / 9) % 40 + noise, 0, 255);
            line[x] = qRgb(r, g, bl);
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 6; ++i) {
        const QRect panel(60 + (i % 2) * 760, 60 + (i / 2) * 780, 720, 740);
        painter.setPen(QPen(QColor(20, 20, 20), 7));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(panel);
        for (int k = 0; k < 40; ++k) {
            const QPointF from(panel.left() + int(next() % 720), panel.top() + int(next() % 740));
            const QPointF to = from + QPointF(int(next() % 200) - 100, int(next() % 200) - 100);
            painter.setPen(QPen(QColor(30, 30, 30, 200), 1 + int(next() % 4)));
            painter.drawLine(from, to);
        }
        painter.setPen(QPen(QColor(25, 25, 25), 2));
        painter.setBrush(QColor(250, 250, 245));
        const QRect balloon(panel.left() + 40, panel.top() + 30, 300, 110);
        painter.drawEllipse(balloon);
        for (int l = 0; l < 3; ++l)
            for (int w = 0; w < 9; ++w)
                painter.fillRect(balloon.left() + 50 + w * 24, balloon.top() + 30 + l * 20, 16 + int(next() % 6), 5,
                                 QColor(30, 30, 30));
    }
    painter.end();
    return image;
}

QByteArray Encode(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// The grain is chosen so that the page encodes to about 420 KiB.
QByteArray Page(int seed)
{
    constexpr qsizetype target = 420 * 1024;
    int low = 0;
    int high = 64;
    QByteArray best;
    for (int step = 0; step < 7; ++step) {
        const int grain = (low + high) / 2;
        QByteArray bytes = Encode(ScannedPage(seed, grain));
        if (best.isEmpty() || std::abs(bytes.size() - target) < std::abs(best.size() - target))
            best = bytes;
        if (bytes.size() < target)
            low = grain + 1;
        else
            high = grain - 1;
        if (std::abs(bytes.size() - target) < target / 50 || low > high)
            break;
    }
    return best;
}

// The user's cache folder, taken before the data folders move to a temporary home.
QString g_cacheRoot;

constexpr int kAllBooks = kTopFolders * kSubFolders * kBooksPerFolder;

QString LibraryRoot(int books)
{
    if (books == kAllBooks)
        return g_cacheRoot + QStringLiteral("/vellix-bench/library-2000-v2");
    return g_cacheRoot + QStringLiteral("/vellix-bench/library-%1-v2").arg(books);
}

QString CompleteMarker(const QString& root)
{
    return root + QStringLiteral("/.complete");
}

// Written once; a marker written last tells a complete library from a broken run. A run that
// needs fewer books takes them from the whole library when it is there, else writes its own
// (the same books, in the same folders).
QString EnsureLibrary(int books = kAllBooks)
{
    if (QFile::exists(CompleteMarker(LibraryRoot(kAllBooks))))
        return LibraryRoot(kAllBooks);
    const QString root = LibraryRoot(books);
    const QString marker = CompleteMarker(root);
    if (QFile::exists(marker))
        return root;
    QDir(root).removeRecursively();
    const QByteArray pages[2] = {Page(1), Page(2)};
    std::vector<VellixFixtures::Entry> entries;
    for (int p = 1; p <= kPages; ++p)
        entries.push_back({QStringLiteral("page%1.jpg").arg(p, 2, 10, QLatin1Char('0')), pages[p % 2]});
    const QByteArray cbz = VellixFixtures::MakeArchive(VellixFixtures::Kind::ZipStore, entries);
    const int folders = (books + kBooksPerFolder - 1) / kBooksPerFolder;
    for (int t = 0; t < kTopFolders; ++t)
        for (int s = 0; s < kSubFolders; ++s) {
            if (t * kSubFolders + s >= folders)
                continue;
            const QString folder = QStringLiteral("%1/Series %2/Volume set %3").arg(root).arg(t).arg(s);
            QDir().mkpath(folder);
            for (int b = 0; b < kBooksPerFolder; ++b) {
                QFile file(QStringLiteral("%1/Book %2.cbz").arg(folder).arg(b + 1));
                if (!file.open(QIODevice::WriteOnly) || file.write(cbz) != cbz.size())
                    throw std::runtime_error("cannot write the benchmark library");
            }
        }
    QFile done(marker);
    done.open(QIODevice::WriteOnly);
    return root;
}

void EmptyStorage()
{
    Library::ResetInstance();
    QFile::remove(StorageManager::DatabasePath());
    QFile::remove(StorageManager::LocalFolderPath() + QStringLiteral("/_library.xml"));
    QDir(StorageManager::LocalFolderPath() + QStringLiteral("/thumbnails")).removeRecursively();
    BooksDatabase(StorageManager::DatabasePath()).CreateTable();
    FutureAccessListManager::Clear();
}

void BM_FullRefresh(benchmark::State& state)
{
    const QString root = EnsureLibrary();
    for (auto _ : state) {
        state.PauseTiming();
        EmptyStorage();
        Library& library = Library::Instance();
        FutureAccessListManager::AddFolder(root);
        library.Folders.push_back(std::make_shared<Folder>(root, FolderType::Local));
        state.ResumeTiming();
        Await(library.Refresh());
        Await(library.WaitForPendingSaves());
        state.PauseTiming();
        if (library.GetAllBooks().size() != static_cast<size_t>(state.range(0)))
            state.SkipWithError("the refresh did not find every book");
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = PeakMegabytes();
}

void BM_LoadFromStorage(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    EmptyStorage();
    {
        Library& library = Library::Instance();
        library.Folders.push_back(std::make_shared<Folder>(QStringLiteral("/home/reader/Comics"), FolderType::Local));
        for (int s = 0; s < 100; ++s) {
            auto shelf = std::make_shared<Shelf>();
            shelf->Name = QStringLiteral("Series %1").arg(s);
            shelf->Color = QStringLiteral("#0078D7");
            for (int b = 0; b < count / 100; ++b) {
                auto book = Book::CreateFromFile(
                    QStringLiteral("/home/reader/Comics/Series %1/Volume %2.cbz").arg(s).arg(b));
                book->PageCount = 24;
                book->CurrentPage = b % 24;
                book->HasThumbnail = true;
                shelf->Books.push_back(book);
            }
            library.Shelf->Shelves.push_back(shelf);
        }
        Await(library.Save());
    }
    for (auto _ : state) {
        Library::ResetInstance();
        Await(Library::Instance().Load(true));
        if (Library::Instance().GetAllBooks().size() != static_cast<size_t>(count))
            state.SkipWithError("the load did not find every book");
    }
    state.counters["peak_MB"] = PeakMegabytes();
}

std::vector<BookPtr> ThumbnailShelfBooks(const QString& root, int count)
{
    std::vector<BookPtr> books;
    for (int i = 0; i < count; ++i) {
        const int folder = i / kBooksPerFolder;
        books.push_back(Book::CreateFromFile(QStringLiteral("%1/Series %2/Volume set %3/Book %4.cbz")
                                                 .arg(root)
                                                 .arg(folder / kSubFolders)
                                                 .arg(folder % kSubFolders)
                                                 .arg(i % kBooksPerFolder + 1)));
    }
    return books;
}

// The floor of the one-thread run, measured in the same run.
double g_floorMs = 0;

void RunThumbnails(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const QString root = EnsureLibrary(count);
    Helpers::ImageHelper::SetPixelsRatio(1.0);
    EmptyStorage();
    Library& library = Library::Instance();
    auto shelf = std::make_shared<Shelf>();
    shelf->Name = QStringLiteral("Shelf");
    shelf->Books = ThumbnailShelfBooks(root, count);
    library.Shelf->Shelves.push_back(shelf);
    Await(StorageManager::SaveBooks(shelf->Books));
    double cpu = 0;
    double wall = 0;
    ThumbnailStageClock::Reset();
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto& book : shelf->Books)
            book->HasThumbnail = false;
        QDir(StorageManager::LocalFolderPath() + QStringLiteral("/thumbnails")).removeRecursively();
        const double cpuBefore = CpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        state.ResumeTiming();
        Await(library.GenerateThumbnails(shelf));
        state.PauseTiming();
        cpu += CpuSeconds() - cpuBefore;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        for (const auto& book : shelf->Books)
            if (!book->HasThumbnail)
                state.SkipWithError("a book got no thumbnail");
        state.ResumeTiming();
    }
    const double books = double(state.iterations() * count);
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["books_per_s"] = benchmark::Counter(books, benchmark::Counter::kIsRate);
    state.counters["cpu_ms_per_book"] = cpu * 1000.0 / books;
    state.counters["cores_used"] = wall > 0 ? cpu / wall : 0;
    const ThumbnailStageClock::Totals stages = ThumbnailStageClock::Read();
    for (int i = 0; i < ThumbnailStageClock::StageCount; ++i)
        state.counters[std::string(ThumbnailStageClock::Name(ThumbnailStageClock::Stage(i))) + "_ms"] =
            stages.milliseconds[size_t(i)] / books;
    if (g_floorMs > 0) {
        state.counters["floor_ms"] = g_floorMs;
        state.counters["cpu_over_floor"] = cpu * 1000.0 / books / g_floorMs;
    }
    QFile cover(QStringLiteral("%1/Series 0/Volume set 0/Book 1.cbz").arg(root));
    state.counters["book_MB"] = double(cover.size()) / (1024.0 * 1024.0);
    state.counters["peak_MB"] = PeakMegabytes();
    library.Shelf->Shelves.clear();
}

void BM_Thumbnails(benchmark::State& state)
{
    RunThumbnails(state);
}

// The pool of background loops shrunk to one thread for the run.
void BM_ThumbnailsOneThread(benchmark::State& state)
{
    QThreadPool* pool = Quillbeck::Framework::Utils::ThreadHelper::LowPriorityPool();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    RunThumbnails(state);
    pool->setMaxThreadCount(threads);
}

// libjpeg's reduced decode of a book's first page, as the thumbnail needs it, and nothing else.
void BM_BaselineReducedDecode(benchmark::State& state)
{
    const QString root = EnsureLibrary(500);
    Helpers::ImageHelper::SetPixelsRatio(1.0);
    const QSize target = Helpers::ImageHelper::GetThumbnailDimensions(Helpers::ImageHelper::ThumbnailSize::Small);
    // The first page as the archive stores it: page01.jpg is the second drawing.
    const QByteArray page = Page(2);
    double cpu = 0;
    for (auto _ : state) {
        const double before = CpuSeconds();
        QBuffer buffer;
        buffer.setData(page);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "jpeg");
        const QSize stored = reader.size();
        reader.setScaledSize(QSize((stored.width() + 7) / 8, (stored.height() + 7) / 8));
        QImage image = reader.read();
        benchmark::DoNotOptimize(image.constBits());
        cpu += CpuSeconds() - before;
    }
    g_floorMs = cpu * 1000.0 / double(state.iterations());
    state.counters["cpu_ms"] = g_floorMs;
    state.SetLabel(QStringLiteral("%1 KiB page to %2x%3 by way of 1/8")
                       .arg(page.size() / 1024)
                       .arg(target.width())
                       .arg(target.height())
                       .toStdString());
}

} // namespace

BENCHMARK(BM_FullRefresh)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LoadFromStorage)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_BaselineReducedDecode)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_ThumbnailsOneThread)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Thumbnails)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

int main(int argc, char** argv)
{
    g_cacheRoot = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VellixBench"));
    benchmark::Initialize(&argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Library::ResetInstance();
    QDir(StorageManager::LocalFolderPath()).removeRecursively();
    return 0;
}
