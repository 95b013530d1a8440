// The library grids.
//   BM_ShelfTiles/2000      the tiles of a 2,000-book shelf: filter, smart renaming, natural
//                           order, until the list model holds them (goal: under 50 ms)
//   BM_TileThumbnails/200   a grid of 200 tiles shown at once, offscreen, until every thumbnail
//                           is drawn: per-tile milliseconds, the worst frame, and how many
//                           thumbnails were decoded on the main thread (goal: none)
//   BM_SelectAll/2000       selecting every tile of a 2,000-book shelf in one batch, until the
//                           list has said so once (goal: under 50 ms); BM_SelectOneByOne/2000,
//                           tile after tile with the list told each time, is its baseline
//   BM_GridDuringThumbnails/200  a shelf grid open while the library makes the thumbnails of
//                           200 books of the library benchmark (scanned pages): books/s, and
//                           the longest the main thread was held meanwhile (goal: < 50 ms)
#include "Common/QmlEngineSetup.h"
#include "Common/Strings.h"
#include "Common/ThumbnailSource.h"
#include "Model/Folder.h"
#include "Model/Library.h"
#include "Model/Storage/BooksDatabase.h"
#include "Model/Storage/StorageManager.h"
#include "Platform/FutureAccessListManager.h"
#include "Model/Settings.h"
#include "Mvvm/LibraryContext.h"
#include "Mvvm/ShelfViewModel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QBuffer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

using namespace Quillbeck::Vellix;
using namespace Quillbeck::Vellix::App;

namespace {

// Turns the event loop by hand, because the benchmark bodies run outside app.exec() and signals,
// timers and frames would otherwise not be delivered. The condition usually watches a local that
// some handler sets while events are processed here. False means the limit passed first.
bool SpinUntil(const std::function<bool()>& done, int limitMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is asked before the clock, so a result that came in the last round of events
    // counts even if that round overran the limit.
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Series of books named as collections are: "<series> - No. <n> - <title>".
Model::ShelfPtr MakeShelf(Model::Library& library, int count)
{
    auto shelf = std::make_shared<Model::Shelf>();
    shelf->Name = QStringLiteral("Collection");
    for (int i = 0; i < count; ++i) {
        // The numbers run against the insertion order, so the natural sort has real work: with a
        // count of 2000, book 0 is "No. 2000 - Part 0" and book 1999 is "No. 1 - Part 4".
        auto book = std::make_shared<Model::Book>(QStringLiteral("/comics/Collection/Book %1.cbz").arg(i),
                                                  QStringLiteral("Great Adventures - No. %1 - Part %2").arg(count - i).arg(i % 7));
        book->PageCount = 24;
        book->CurrentPage = i % 24;
        shelf->Books.push_back(book);
    }
    // Child shelves become tiles as well, which is why BM_ShelfTiles expects 20 items more than
    // its argument.
    for (int s = 0; s < 20; ++s) {
        auto child = std::make_shared<Model::Shelf>();
        child->Name = QStringLiteral("Specials %1").arg(s);
        shelf->Shelves.push_back(child);
    }
    library.Shelf->Shelves.push_back(shelf);
    return shelf;
}

// The user's cache folder, taken before the data folders move to a temporary home.
QString g_cacheRoot;

// The longest gap between two ticks of a 16 ms timer: how long the main thread was held.
class StallProbe
{
public:
    // Ticks are delivered only while the event loop turns, so a handler that runs for 80 ms delays
    // the next tick and the gap shows it. The interval itself is included: an idle thread reports
    // about 16, not 0. The lambda holds this, so the probe must stay where it was built.
    StallProbe()
    {
        _timer.setInterval(16);
        // A coarse timer, Qt's default, may shift its ticks by some percent and blur the gaps.
        _timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            worstMs = std::max(worstMs, _since.nsecsElapsed() / 1e6);
            _since.restart();
        });
        _timer.start();
        _since.start();
    }
    double worstMs = 0;

private:
    QTimer _timer;
    QElapsedTimer _since;
};

// One view model serves all rounds. A round times LoadShelf and the event loop up to ItemsLoaded;
// checking and emptying the list happen with the timer paused.
void BM_ShelfTiles(benchmark::State& state)
{
    Model::Library library;
    Model::Settings settings;
    auto context = std::make_shared<Mvvm::LibraryContext>(library, settings);
    const auto shelf = MakeShelf(library, int(state.range(0)));
    Mvvm::ShelfViewModel vm(context);
    for (auto _ : state) {
        bool loaded = false;
        auto connection = QObject::connect(&vm, &Mvvm::BookListViewModel::ItemsLoaded, [&] { loaded = true; });
        vm.LoadShelf(shelf, true);
        if (!SpinUntil([&] { return loaded; }))
            state.SkipWithError("the tiles never came");
        // The lambda refers to this round's loaded, so the connection has to go before the
        // variable does; a later load would otherwise write through a dangling reference.
        QObject::disconnect(connection);
        state.PauseTiming();
        // For an argument of 2000 the list must hold 2020 items: the books and the 20 child
        // shelves.
        if (vm.Items()->Count() != int(state.range(0)) + 20)
            state.SkipWithError("not every tile");
        // The list is emptied so that the next round builds it from nothing, and the events this
        // leaves behind are handled before the timer runs again.
        vm.ClearItemsList();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// Loads the shelf once, before the timed loop, so that both variants measure selection alone on
// the same tiles.
void SelectionBench(benchmark::State& state, bool batch)
{
    Model::Library library;
    Model::Settings settings;
    auto context = std::make_shared<Mvvm::LibraryContext>(library, settings);
    const auto shelf = MakeShelf(library, int(state.range(0)));
    Mvvm::ShelfViewModel vm(context);
    bool loaded = false;
    QObject::connect(&vm, &Mvvm::BookListViewModel::ItemsLoaded, [&] { loaded = true; });
    vm.LoadShelf(shelf, false);
    if (!SpinUntil([&] { return loaded; })) {
        state.SkipWithError("the tiles never came");
        return;
    }
    // What a page hears: one handler on the list, one on each tile.
    int heard = 0;
    // These handlers also hear the untimed deselection, so a round has two passes and the counter
    // divides by twice the iterations. If a pass gave 2 list signals and 2020 tile signals, 10
    // rounds would count 40440, and 40440 / 20 reports 2022 per pass.
    QObject::connect(&vm, &Mvvm::BookListViewModel::SelectionChanged, [&] { ++heard; });
    QObject::connect(&vm, &Mvvm::BookListViewModel::SelectedCountChanged, [&] { ++heard; });
    for (auto* tile : vm.Tiles())
        QObject::connect(tile, &Mvvm::LibraryItemViewModel::IsSelectedChanged, [&] { ++heard; });
    for (auto _ : state) {
        if (batch) {
            vm.SelectAll(true);
        } else {
            for (auto* tile : vm.Tiles())
                tile->SetIsSelected(true);
        }
        state.PauseTiming();
        if (vm.SelectedCount() != vm.Items()->Count())
            state.SkipWithError("not every tile is selected");
        // Without this the next round would select tiles that are already selected and no longer
        // measure the change.
        vm.SelectAll(false);
        state.ResumeTiming();
    }
    state.counters["tiles"] = vm.Items()->Count();
    state.counters["notifications"] = double(heard) / double(state.iterations() * 2);
}

void BM_SelectAll(benchmark::State& state)
{
    SelectionBench(state, true);
}

void BM_SelectOneByOne(benchmark::State& state)
{
    SelectionBench(state, false);
}

// A thumbnail as the library writes them: 160x230, with photographic detail.
QByteArray Thumbnail(int seed)
{
    QImage image(160, 230, QImage::Format_RGB32);
    // State of a xorshift generator, which would stay at zero once it got there. The small seeds
    // used here change only low bits of the constant, so it starts non-zero. The same seed gives
    // the same picture in every run.
    quint32 s = 2463534242u ^ quint32(seed * 7919);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            const int n = int(s % 48);
            // The noise n is 0 to 47, so the largest values are 199 + 47 = 246 for red, 199 + 23 =
            // 222 for green and 179 + 47 = 226 for blue; no channel passes 255. The seed shifts
            // red and green so that the books differ.
            line[x] = qRgb((seed * 53 + x) % 200 + n, (y + seed * 31) % 200 + n / 2, (x + y) % 180 + n);
        }
    }
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 3));
    painter.drawRect(10, 10, 140, 210);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed save leaves the bytes empty; BM_TileThumbnails then sees a write of 0 bytes and
    // stops with an error.
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// The thumbnail files are written up front, so the rounds measure loading and drawing, not making
// them. Each round builds a new view model, engine and hidden window with the timer paused, then
// times from show() to the first frame that has all the pictures.
void BM_TileThumbnails(benchmark::State& state)
{
    const int count = int(state.range(0));
    Model::Library library;
    Model::Settings settings;
    settings.SmartRenameBooks = false;
    auto context = std::make_shared<Mvvm::LibraryContext>(library, settings);
    auto shelf = std::make_shared<Model::Shelf>();
    for (int i = 0; i < count; ++i) {
        auto book = std::make_shared<Model::Book>(QStringLiteral("/comics/b%1.cbz").arg(i), QStringLiteral("Book %1").arg(i));
        // The path comes from ThumbnailSource, so the file lies where that class places the
        // thumbnail of this book's Id.
        const QString path = Common::ThumbnailSource::FilePath(book->Id, Model::Helpers::ImageHelper::ThumbnailSize::Small);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(Thumbnail(i)) <= 0) {
            state.SkipWithError("cannot write the thumbnails");
            return;
        }
        // Set by hand, because the file was written here and not by the library.
        book->HasThumbnail = true;
        shelf->Books.push_back(book);
    }
    library.Shelf->Shelves.push_back(shelf);

    // The worst values are maxima over all rounds. The others are sums, divided by the rounds at
    // the end, except the main-thread decodes, which are reported as a total.
    double worstFrameMs = 0;
    double totalMs = 0;
    int mainThreadDecodes = 0;
    int frames = 0;
    double firstFrameMs = 0;
    double worstStallMs = 0;
    int decodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // New addresses: Qt's pixmap cache would serve the last round's pictures.
        for (const auto& book : shelf->Books)
            Common::ThumbnailSource::Bump(book->Id);
        // Declared before the engine and the window so that it is destroyed after them; the QML
        // holds only a plain pointer to it.
        Mvvm::ShelfViewModel vm(context);
        vm.LoadShelf(shelf, false);
        SpinUntil([&] { return vm.Items()->Count() == count; });
        QQmlEngine engine;
        Common::QmlEngineSetup::Prepare(engine);
        QQmlComponent component(&engine);
        // 20 columns of 10 rows: every tile on screen at once.
        component.setData(R"(
            import QtQuick
            import Vellix
            Window {
                id: w
                property var vm
                property int ready: 0
                width: 20 * (Theme.tileWidth + Theme.spacing * 2)
                height: 10 * (Theme.tileHeight + 64)
                color: Theme.background
                GridView {
                    objectName: "Grid"
                    anchors.fill: parent
                    model: w.vm.Items
                    cellWidth: Theme.tileWidth + Theme.spacing * 2
                    cellHeight: Theme.tileHeight + 64
                    reuseItems: true
                    delegate: LibraryTile {}
                }
            })", QUrl());
        // The view model is passed as an initial property because the grid's model binding reads
        // w.vm.Items as soon as the object is completed. The window starts hidden, so nothing is
        // drawn before show().
        std::unique_ptr<QObject> root(component.createWithInitialProperties({{QStringLiteral("vm"), QVariant::fromValue<QObject*>(&vm)}}));
        auto* window = qobject_cast<QQuickWindow*>(root.get());
        if (!window) {
            state.SkipWithError(component.errorString().toUtf8().constData());
            return;
        }
        // Reset for each round, since the counts are added to the sums at its end.
        Common::ThumbnailImageProvider::ResetCounters();
        // Walks the visual tree below an item and counts the images whose status is 1,
        // Image.Ready. It is a std::function because the lambda has to call itself.
        std::function<int(QQuickItem*)> countReady = [&](QQuickItem* item) {
            int ready = 0;
            for (auto* child : item->childItems()) {
                if (child->objectName() == QLatin1String("TileThumbnail") && child->property("status").toInt() == 1)
                    ++ready;
                ready += countReady(child);
            }
            return ready;
        };
        // A thumbnail is drawn by the first frame swapped after it is ready.
        double firstFrame = -1;
        double drawnAt = -1;
        QElapsedTimer clock;
        QElapsedTimer sinceFrame;
        // The first frame only sets firstFrame, as sinceFrame has not started yet; later frames
        // measure the gap since the one before. The time is read before the tree walk, so the walk
        // does not delay drawnAt, though it does fall into the next gap. Once drawnAt is set the
        // walk is skipped.
        auto onFrame = QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
            const double now = clock.nsecsElapsed() / 1e6;
            if (firstFrame < 0)
                firstFrame = now;
            else
                worstFrameMs = std::max(worstFrameMs, sinceFrame.nsecsElapsed() / 1e6);
            ++frames;
            sinceFrame.restart();
            if (drawnAt < 0 && countReady(window->contentItem()) == count)
                drawnAt = now;
        });
        StallProbe probe;
        state.ResumeTiming();
        // The clock starts before show(), so the first frame's time includes creating the
        // delegates.
        clock.start();
        window->show();
        const bool drawn = SpinUntil([&] { return drawnAt >= 0; });
        worstStallMs = std::max(worstStallMs, probe.worstMs);
        // The time of the completing frame is used, not the moment the wait noticed it.
        const double elapsed = drawnAt;
        state.PauseTiming();
        QObject::disconnect(onFrame);
        firstFrameMs += firstFrame;
        if (!drawn)
            state.SkipWithError("not every thumbnail was drawn");
        totalMs += elapsed;
        mainThreadDecodes += Common::ThumbnailImageProvider::DecodedOnMainThreadCount();
        decodes += Common::ThumbnailImageProvider::DecodedCount();
        // The window is torn down while the timer is paused. It must run again before the round
        // ends, because the next round begins by pausing it.
        root.reset();
        state.ResumeTiming();
    }
    // Three rounds of 600 ms with 200 tiles give 1800 / 600 = 3 ms per tile.
    state.counters["ms_per_tile"] = totalMs / double(state.iterations() * count);
    state.counters["worst_frame_ms"] = worstFrameMs;
    // The first frame builds the 200 delegates; the longest hold of the main thread with it.
    state.counters["worst_stall_ms"] = worstStallMs;
    state.counters["first_frame_ms"] = firstFrameMs / double(state.iterations());
    state.counters["frames"] = double(frames) / double(state.iterations());
    state.counters["decoded"] = double(decodes) / double(state.iterations());
    state.counters["decoded_on_main_thread"] = mainThreadDecodes;
}

// Unlike the grid above, this window has a fixed size and need not show every tile. The
// cacheBuffer keeps delegates alive for one row's height beyond the visible edges.
const char* kGridQml = R"(
    import QtQuick
    import Vellix
    Window {
        id: w
        property var vm
        width: 1280
        height: 800
        color: Theme.background
        GridView {
            anchors.fill: parent
            model: w.vm.Items
            cellWidth: Theme.tileWidth + Theme.spacing * 2
            cellHeight: Theme.tileHeight + 64
            reuseItems: true
            cacheBuffer: cellHeight
            delegate: LibraryTile {}
        }
    })";

// Works on the shared Library instance and real book files. A round deletes the thumbnails, opens
// the grid, and then times GenerateThumbnails while the event loop keeps the window alive.
void BM_GridDuringThumbnails(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QString root = g_cacheRoot + QStringLiteral("/vellix-bench/library-2000-v2");
    // The marker file is checked first, so a missing library ends the benchmark before any shared
    // state is touched.
    if (!QFile::exists(root + QStringLiteral("/.complete"))) {
        state.SkipWithError("run bench_library once first: it writes the library of scanned pages");
        return;
    }
    Model::Helpers::ImageHelper::SetPixelsRatio(1.0);
    QDir().mkpath(Model::Storage::StorageManager::LocalFolderPath());
    Model::Storage::BooksDatabase(Model::Storage::StorageManager::DatabasePath()).CreateTable();
    Model::Library& library = Model::Library::Instance();
    Platform::FutureAccessListManager::AddFolder(root);
    library.Folders.push_back(std::make_shared<Model::Folder>(root, Model::FolderType::Local));
    auto shelf = std::make_shared<Model::Shelf>();
    shelf->Name = QStringLiteral("Shelf");
    for (int i = 0; i < count; ++i) {
        const int folder = i / 20;
        // Twenty books to a folder and ten folders to a series: book 45 is in folder 2, so it is
        // "Series 0/Volume set 2/Book 6.cbz", and book 199 is "Series 0/Volume set 9/Book 20.cbz".
        shelf->Books.push_back(Model::Book::CreateFromFile(
            QStringLiteral("%1/Series %2/Volume set %3/Book %4.cbz").arg(root).arg(folder / 10).arg(folder % 10).arg(i % 20 + 1)));
    }
    library.Shelf->Shelves.push_back(shelf);
    auto context = std::make_shared<Mvvm::LibraryContext>(library, Model::Settings::Instance());
    double worstFrame = 0;
    double worstStall = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Both the flags and the files are cleared, so that the second round has to make the
        // thumbnails again.
        for (const auto& book : shelf->Books)
            book->HasThumbnail = false;
        QDir(Model::Storage::StorageManager::LocalFolderPath() + QStringLiteral("/thumbnails")).removeRecursively();
        Mvvm::ShelfViewModel vm(context);
        vm.LoadShelf(shelf, false);
        SpinUntil([&] { return vm.Items()->Count() == count; });
        QQmlEngine engine;
        Common::QmlEngineSetup::Prepare(engine);
        QQmlComponent component(&engine);
        component.setData(kGridQml, QUrl());
        std::unique_ptr<QObject> rootObject(
            component.createWithInitialProperties({{QStringLiteral("vm"), QVariant::fromValue<QObject*>(&vm)}}));
        auto* window = qobject_cast<QQuickWindow*>(rootObject.get());
        if (!window) {
            state.SkipWithError(component.errorString().toUtf8().constData());
            return;
        }
        window->show();
        // The condition is never true, so this simply turns the event loop for 300 ms and lets the
        // window settle before frames and stalls are measured.
        SpinUntil([] { return false; }, 300);
        QElapsedTimer sinceFrame;
        // The timer is invalid until the first frame restarts it, so that frame only sets the
        // starting point.
        auto onFrame = QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
            if (sinceFrame.isValid())
                worstFrame = std::max(worstFrame, sinceFrame.nsecsElapsed() / 1e6);
            sinceFrame.restart();
        });
        StallProbe probe;
        QElapsedTimer clock;
        state.ResumeTiming();
        clock.start();
        bool finished = false;
        // The lambda captures nothing: a coroutine does not keep its closure alive, while its
        // parameters live in its frame. The library and the flag are passed by reference and must
        // outlive the coroutine; the shelf is held by its own pointer.
        auto loop = [](Model::Library& lib, Model::ShelfPtr s, bool& done) -> QCoro::Task<void> {
            co_await lib.GenerateThumbnails(std::move(s));
            done = true;
        };
        auto task = loop(library, shelf, finished);
        SpinUntil([&] { return finished; }, 120000);
        seconds += clock.nsecsElapsed() / 1e9;
        state.PauseTiming();
        // The handler refers to sinceFrame, which would be destroyed before the window, so it is
        // cut off first.
        QObject::disconnect(onFrame);
        worstStall = std::max(worstStall, probe.worstMs);
        rootObject.reset();
        state.ResumeTiming();
    }
    // Two rounds of 200 books in 20 seconds in total give 400 / 20 = 20 books per second.
    state.counters["books_per_s"] = double(state.iterations() * count) / seconds;
    // Frames come only when something changed: a gap is not always a stall. The stall probe
    // says how long the main thread (which also renders here) was held at most.
    state.counters["worst_frame_gap_ms"] = worstFrame;
    state.counters["worst_stall_ms"] = worstStall;
    // Keeps the folder and shelf added above from staying in the shared instance; the library
    // reference is not used after this.
    Model::Library::ResetInstance();
}

} // namespace

// Real time is used because CPU time of the main thread would miss work done on other threads. The
// iteration counts are fixed, since a count chosen from the timed part alone would also repeat the
// costly untimed set-up.
BENCHMARK(BM_ShelfTiles)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_TileThumbnails)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SelectOneByOne)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_SelectAll)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_GridDuringThumbnails)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

int main(int argc, char** argv)
{
    // The library benchmark's books live in the user's cache folder.
    g_cacheRoot = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    // Declared before the application, so the folder is removed only after the application is
    // gone.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    // Only a default: a platform set by the caller is kept. It has to be in place before
    // QGuiApplication is built, which picks the platform plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Takes Qt's own options out of argc and argv before the benchmark library parses the rest.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VellixBench"));
    QStandardPaths::setTestModeEnabled(true);
    Common::Strings::LoadTranslations();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
