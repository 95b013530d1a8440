// The reading page in the whole application (main page, frame, real library), offscreen,
// in a 1280x800 window:
//   BM_TapToFirstPage/cbz   from a tap on a book's tile on the shelf page of a 200-book shelf
//                           whose thumbnail pass is running, to the first frame that shows the
//                           book's first page (goal < 100 ms). Counter `thumbnails_running`:
//                           the share of taps made while the pass ran (1 = all of them).
//   BM_ControlsToggle/cbz   a book open in the window, its controls shown and hidden ten times;
//                           counter `decodes` = page decodes this caused (goal 0), `resizes` =
//                           times the page's screen size changed (goal 0).
// Pages are 1600x2400 JPEGs.
#include "App.h"
#include "AppCode.h"
#include "Common/DialogService.h"
#include "Common/ModelAppServices.h"
#include "Common/QmlEngineSetup.h"
#include "Common/Strings.h"
#include "Common/WindowManager.h"
#include "Controls/Frame.h"
#include "Controls/MainPage.h"
#include "Controls/Read.h"
#include "Model/Folder.h"
#include "Model/Library.h"
#include "Model/Settings.h"
#include "Model/Storage/StorageManager.h"
#include "Mvvm/LibraryItemViewModel.h"
#include "Mvvm/LibraryViewModel.h"
#include "Mvvm/ReadViewModel.h"
#include "Platform/FutureAccessListManager.h"
#include "tests/Model/Parsers/ArchiveFixtures.h"
#include "tests/common/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

// Runs the real application on a library saved to disk and drives it by mouse clicks on tiles.
// TheApp prepares the library and starts the application on first use, and both benchmarks share
// that one instance. Each finds its own way to the shelf with OpenShelf and leaves the reading
// page when it succeeds, so the next can start from the library. Tiles and images are found by
// walking the visual tree. main must redirect HOME before any path is asked for, and must drop the
// application before QGuiApplication is destroyed.
Q_IMPORT_QML_PLUGIN(VellixPlugin)

using namespace Quillbeck::Vellix;

namespace {

constexpr int ShelfBooks = 200;

// homePath follows HOME on Unix, which main points at a temporary folder, so the books are written
// there. It must not be called before that.
QString ComicsFolder()
{
    return QDir::homePath() + QStringLiteral("/Comics");
}

QByteArray ComicPage(int seed)
{
    QImage image(1600, 2400, QImage::Format_RGB32);
    // Pages 0, 1 and 2 get the hues 0, 37 and 74, so they differ in colour as well as in their
    // lines.
    image.fill(QColor::fromHsv(seed * 37 % 360, 120, 220));
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 8));
    for (int y = 100; y < 2300; y += 120)
        painter.drawLine(100, y, 1500, (y * 3 + seed * 17) % 2400);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// One shelf of 200 books of 3 pages, scanned and saved as an earlier run leaves it, with no
// thumbnail made yet.
void PrepareLibrary()
{
    // The view model singleton is dropped before the library singleton, here, at the end of this
    // function and in the application's destructor.
    App::Mvvm::LibraryViewModel::ResetInstance();
    Model::Library::ResetInstance();
    QDir().mkpath(Model::Storage::StorageManager::LocalFolderPath());
    const QString shelf = ComicsFolder() + QStringLiteral("/Big shelf");
    QDir().mkpath(shelf);
    std::vector<VellixFixtures::Entry> pages;
    // The three pages are encoded once and written into all the archives: 3 JPEG encodes instead
    // of 600.
    for (int i = 0; i < 3; ++i)
        pages.push_back({QStringLiteral("page%1.jpg").arg(i + 1), ComicPage(i)});
    for (int i = 0; i < ShelfBooks; ++i)
        VellixFixtures::WriteArchive(shelf + QStringLiteral("/Volume %1.cbz").arg(i + 1, 3, 10, QLatin1Char('0')),
                                     VellixFixtures::Kind::ZipStore, pages);
    VellixTest::Await(Model::Storage::StorageManager::InitializeStorage());
    VellixTest::Await(Model::Storage::StorageManager::InitializeBooksAndShelvesColors());
    Model::Library& library = Model::Library::Instance();
    Platform::FutureAccessListManager::AddFolder(ComicsFolder());
    library.Folders.push_back(std::make_shared<Model::Folder>(ComicsFolder(), Model::FolderType::Local));
    VellixTest::Await(library.Refresh());
    // The scan's saves must have finished before the library instance is dropped below, since the
    // application starts from what is on disk.
    VellixTest::Await(library.WaitForPendingSaves());
    // Changed after the one scan made here and saved, so the setting is already off in the stored
    // settings when the application starts.
    Model::Settings::Instance().AutoRefreshLibrary = false;
    VellixTest::Await(Model::Settings::Instance().Save());
    // Drops the scanned objects, so that the application does not start with a library already in
    // memory.
    App::Mvvm::LibraryViewModel::ResetInstance();
    Model::Library::ResetInstance();
}

// Searches depth first, the item itself before its children, and returns the first visible match.
// A hidden match does not end the search. A null item gives null, so callers can pass on the
// result of a lookup that failed.
QQuickItem* FindIn(QQuickItem* item, const QString& name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name && item->isVisible())
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = FindIn(child, name))
            return found;
    return nullptr;
}

// Tiles share one object name, so the title of their view model tells them apart. Only descendants
// are tested, and a visible tile with another title is not searched further. Only tiles that exist
// as items at this moment can be found.
QQuickItem* TileNamed(QQuickItem* item, const QString& title)
{
    if (!item)
        return nullptr;
    for (QQuickItem* child : item->childItems()) {
        if (child->objectName() == QLatin1String("LibraryTile") && child->isVisible()) {
            auto* vm = qvariant_cast<App::Mvvm::LibraryItemViewModel*>(child->property("vm"));
            if (vm && vm->Title() == title)
                return child;
        } else if (QQuickItem* found = TileNamed(child, title)) {
            return found;
        }
    }
    return nullptr;
}

// The application as main() builds it, on the library above.
struct Application
{
    std::shared_ptr<App::Common::ModelAppServices> services;
    std::unique_ptr<App::App> app;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow* window = nullptr;

    // The engine is prepared before it loads the main QML, and the window is attached before
    // OnLaunched. The launch is awaited before the window is shown, so the benchmarks begin with a
    // started application and an exposed window.
    Application()
    {
        services = std::make_shared<App::Common::ModelAppServices>();
        app = std::make_unique<App::App>(services);
        engine = std::make_unique<QQmlApplicationEngine>();
        App::Common::QmlEngineSetup::Prepare(*engine);
        engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Vellix/Main.qml")));
        if (engine->rootObjects().isEmpty())
            throw std::runtime_error("the main window did not load");
        window = qobject_cast<QQuickWindow*>(engine->rootObjects().constFirst());
        window->resize(1280, 800);
        window->setProperty("width", 1280);
        window->setProperty("height", 800);
        app->AttachWindow(window);
        VellixTest::Await(app->OnLaunched({QString(), App::Common::ApplicationExecutionState::NotRunning}));
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            throw std::runtime_error("the window never showed");
    }
    // Lets thumbnail work and saves finish first, since both use the library that is reset at the
    // end. The engine goes before the application object and the services, because its QML objects
    // may still use them. The window goes with the engine, so the window manager's pointer is
    // cleared after that.
    ~Application()
    {
        VellixTest::SpinUntil([] { return !Model::Library::Instance().IsGeneratingThumbnails(); }, std::chrono::seconds(20));
        VellixTest::Await(Model::Library::Instance().WaitForPendingSaves());
        auto* dialogs = App::Common::DialogService::Instance();
        // Asks again after each dismissal, because another dialog may be open behind the one just
        // closed.
        while (dialogs->IsOpen())
            dialogs->Dismiss();
        engine.reset();
        app.reset();
        services.reset();
        App::Common::WindowManager::SetWindow(nullptr);
        App::Mvvm::LibraryViewModel::ResetInstance();
        Model::Library::ResetInstance();
    }

    App::Controls::Frame* Frame() const
    {
        auto* main = app->Code()->GetMainPage();
        return main ? main->ContentFrame() : nullptr;
    }
    // Null while the frame shows any other page, which the waiting loops use to see whether
    // navigation has arrived.
    App::Controls::Read* ReadPage() const
    {
        return Frame() ? qobject_cast<App::Controls::Read*>(Frame()->Content()) : nullptr;
    }
    QQuickItem* Find(const QString& name) const { return FindIn(window->contentItem(), name); }
    // Sends a mouse click to the middle of the item in window coordinates, so the tap takes the
    // same way through hit testing as a user's. The item must be inside the visible window.
    void Tap(QQuickItem* item) const
    {
        const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, center.toPoint());
    }
    // The page image of the reading page's current screen, once drawn from its picture.
    bool FirstPageReady() const
    {
        App::Controls::Read* page = ReadPage();
        if (!page || page->ViewModel()->IsLoading())
            return false;
        // Looks for the image only inside the flip view's current item, since a neighbouring page
        // may be ready earlier. While there is no current item, FindIn returns null and the answer
        // is no. On a Qt Quick Image status 1 means Ready.
        QQuickItem* flip = Find(QStringLiteral("FlipView1"));
        auto* current = flip ? flip->property("currentItem").value<QQuickItem*>() : nullptr;
        QQuickItem* image = FindIn(current, QStringLiteral("PageImage"));
        return image && image->property("status").toInt() == 1;
    }
    bool NextFrame() const
    {
        bool swapped = false;
        // Connected before the update is requested, so the swap cannot be missed, and disconnected
        // before the local flag goes out of scope. False means that no frame came within five
        // seconds.
        auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, [&swapped] { swapped = true; });
        window->update();
        const bool ok = VellixTest::SpinUntil([&] { return swapped; }, std::chrono::seconds(5));
        QObject::disconnect(connection);
        return ok;
    }
    // Down to the big shelf from wherever the library shows its shelves.
    bool OpenShelf() const
    {
        // Each pass taps at most one tile. From a root that shows "Comics" the first pass taps it,
        // the second taps "Big shelf", and the third finds book "001" and returns.
        for (int level = 0; level < 3; ++level) {
            QQuickItem* shelf = nullptr;
            // The tile is looked up anew on every poll, so the pointer used after the wait comes
            // from the latest one. The inner shelf is preferred to its folder when both are
            // visible.
            VellixTest::SpinUntil([&] {
                if (TileNamed(window->contentItem(), QStringLiteral("001")))
                    return true;
                shelf = TileNamed(window->contentItem(), QStringLiteral("Big shelf"));
                if (!shelf)
                    shelf = TileNamed(window->contentItem(), QStringLiteral("Comics"));
                return shelf != nullptr;
            }, std::chrono::seconds(20));
            // The wait ends for a book tile as well as for a shelf tile, so this tells which it
            // was.
            if (TileNamed(window->contentItem(), QStringLiteral("001")))
                return true;
            if (!shelf) {
                // Keeps a picture of the window and logs the current page, since an offscreen run
                // leaves nothing to look at.
                window->grabWindow().save(QDir::tempPath() + QStringLiteral("/vellix-bench-shelf.png"));
                qWarning() << "no shelf tile; the frame shows" << (Frame() ? Frame()->CurrentSourcePageType() : QString());
                return false;
            }
            Tap(shelf);
            // The condition is never true, so this is a plain pause of 300 ms that gives the
            // navigation time. Without it the next pass could find the old tile and tap it again.
            VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(300));
        }
        return TileNamed(window->contentItem(), QStringLiteral("001")) != nullptr;
    }
};

std::unique_ptr<Application>& AppHolder()
{
    // A static would be destroyed only after main returns, when QGuiApplication is gone, so main
    // empties it by hand.
    static std::unique_ptr<Application> application;
    return application;
}

// The library must be on disk before the application is built. Doing both here means that only a
// run which needs them pays for the 200 archives.
Application& TheApp()
{
    auto& holder = AppHolder();
    if (!holder) {
        PrepareLibrary();
        holder = std::make_unique<Application>();
    }
    return *holder;
}

// Every tap opens a different book, 001 to 005 in the five iterations, so no book is opened a
// second time. The time reported is the one set by hand. The unnamed argument is not used and only
// comes with the registration macro.
void BM_TapToFirstPage(benchmark::State& state, const char*)
{
    Application& app = TheApp();
    int taps = 0;
    int whileRunning = 0;
    int book = 0;
    qint64 navigateNs = 0, openNs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!app.OpenShelf()) {
            state.SkipWithError("the shelf did not show its tiles");
            return;
        }
        // The shelf page starts its thumbnail pass a moment after arriving.
        VellixTest::SpinUntil([] { return Model::Library::Instance().IsGeneratingThumbnails(); }, std::chrono::seconds(5));
        const QString title = QStringLiteral("%1").arg(++book, 3, 10, QLatin1Char('0'));
        QQuickItem* tile = TileNamed(app.window->contentItem(), title);
        if (!tile) {
            state.SkipWithError("no tile for the book");
            return;
        }
        // Draws what is still pending before the tap, so that it is not counted in the opening.
        app.NextFrame();
        // Sampled just before the tap, since the pass may end while the book opens.
        const bool running = Model::Library::Instance().IsGeneratingThumbnails();
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        app.Tap(tile);
        // Zero means not seen yet, so only the first poll that sees each stage records it. Both
        // times are as fine as the polling, and they are added up to give means at the end.
        qint64 navigated = 0, opened = 0;
        const bool ready = VellixTest::SpinUntil([&] {
            if (!navigated && app.Frame()->CurrentSourcePageType() == QLatin1String("Read"))
                navigated = timer.nsecsElapsed();
            if (!opened && app.ReadPage() && !app.ReadPage()->ViewModel()->IsLoading())
                opened = timer.nsecsElapsed();
            return app.FirstPageReady();
        }, std::chrono::seconds(20));
        navigateNs += navigated;
        openNs += opened;
        if (!ready || !app.NextFrame()) {
            state.SkipWithError("the first page never showed");
            return;
        }
        // Manual time is given in seconds: 85,000,000 ns becomes 0.085.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);

        state.PauseTiming();
        ++taps;
        whileRunning += running ? 1 : 0;
        // Back to the library's root for the next tap.
        app.ReadPage()->Back_Click();
        // The reading page has to be left before the next navigation is asked for. Otherwise the
        // following pass could still find it in the frame.
        VellixTest::SpinUntil([&] { return app.Frame()->CurrentSourcePageType() != QLatin1String("Read"); });
        app.Frame()->Navigate(QStringLiteral("Shelf"));
        state.ResumeTiming();
    }
    // The check on taps avoids a division by zero when no iteration finished. Four of five taps
    // during the pass give 0.8.
    state.counters["thumbnails_running"] = taps ? double(whileRunning) / taps : 0;
    // Where the time goes: the tap to the reading page's navigation, and to the book opened.
    state.counters["to_navigation_ms"] = taps ? double(navigateNs) / 1e6 / taps : 0;
    state.counters["to_opened_ms"] = taps ? double(openNs) / 1e6 / taps : 0;
}
BENCHMARK_CAPTURE(BM_TapToFirstPage, cbz, "cbz")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The result is in the counters. One iteration holds 20 pauses of 250 ms, so about 5 seconds of
// its time is waiting.
void BM_ControlsToggle(benchmark::State& state, const char*)
{
    Application& app = TheApp();
    if (!app.OpenShelf()) {
        state.SkipWithError("the shelf did not show its tiles");
        return;
    }
    QQuickItem* tile = TileNamed(app.window->contentItem(), QStringLiteral("010"));
    if (!tile) {
        state.SkipWithError("no tile for the book");
        return;
    }
    app.Tap(tile);
    if (!VellixTest::SpinUntil([&] { return app.FirstPageReady(); }, std::chrono::seconds(20))) {
        state.SkipWithError("the book never showed");
        return;
    }
    App::Controls::Read* page = app.ReadPage();
    App::Mvvm::ReadViewModel* vm = page->ViewModel();
    // Preloading from the opening must be over before the signal is connected below, or its pages
    // would be counted as caused by the controls.
    VellixTest::SpinUntil([&] { return !vm->IsPreloadingAnything(); }, std::chrono::seconds(20));
    int decodes = 0;
    int resizes = 0;
    QObject::connect(vm, &App::Mvvm::ReadViewModel::PagePlaced, [&decodes](int) { ++decodes; });
    const QRectF bounds = vm->ScreenBounds();
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            page->ShowControls(true, false);
            VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(250));
            page->HideControls(true);
            VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(250));
            // Compared with the bounds from before the loop, once a round after hiding. A change
            // that stays is therefore counted again in each later round, up to 10.
            if (vm->ScreenBounds() != bounds)
                ++resizes;
        }
        // Waits for decodes that the toggling may have started, so that they still reach the
        // counter.
        VellixTest::SpinUntil([&] { return !vm->IsPreloadingAnything(); }, std::chrono::seconds(10));
    }
    state.counters["decodes"] = decodes;
    state.counters["resizes"] = resizes;
    // Leaves the book, so that a benchmark run after this one can find the library's tiles again.
    page->Back_Click();
}
BENCHMARK_CAPTURE(BM_ControlsToggle, cbz, "cbz")->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // Offscreen is only the default here: a platform already set in the environment is kept, which
    // allows a run in a visible window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the application object, so the folder is removed after it. The variables
    // must be set before anything asks for the home or data folder.
    QTemporaryDir root;
    qputenv("HOME", root.path().toUtf8());
    qputenv("XDG_DATA_HOME", (root.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (root.path() + QStringLiteral("/config")).toUtf8());
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vellix"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillbeck"));
    App::Common::Strings::LoadTranslations();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Destroys the windows and QML objects while QGuiApplication still exists. Nothing happens
    // here if the filter ran no benchmark.
    AppHolder().reset();
    Model::Library::ResetInstance();
    return 0;
}
