// The library pages, offscreen, at 1280x800.
//   BM_ShelfPageArrival/2000  from the navigation to a shelf of 2,000 books until the first
//                             frame that shows its tiles (goal: under 300 ms).
//   BM_GridFirstFrame/200     opening a shelf of 200 books until the frame that shows its
//                             grid (goal: under 100 ms), next to BM_GridFirstFrameBaseline/200,
//                             a bare grid of as many plain delegates in the same window.
//   BM_GridScroll/10000       a fast flick through a shelf of 10,000 books, one frame per
//                             step: `median_ms`, `p99_ms` and `worst_ms` of the frames (goal:
//                             median under 16 ms, no frame over 50 ms); `main_thread_decodes`
//                             counts thumbnails decoded on the main thread (goal: 0).
// The books are in memory, each with a thumbnail file, so the grid decodes real pictures.
#include "Common/QmlEngineSetup.h"
#include "Common/Strings.h"
#include "Common/ThumbnailSource.h"
#include "Controls/Frame.h"
#include "Controls/ShelfPage.h"
#include "Model/Book.h"
#include "Model/Library.h"
#include "Model/Settings.h"
#include "Model/Shelf.h"
#include "Model/Storage/StorageManager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(VellixPlugin)

using namespace Quillbeck::Vellix;
using namespace Quillbeck::Vellix::App;

namespace {

QString g_thumbnailFile;

bool SpinUntil(const std::function<bool()>& done, int limitMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// A library of one shelf of `count` books under the root, each with a thumbnail file.
Model::ShelfPtr MakeLibrary(int count)
{
    Model::Library::ResetInstance();
    Model::Library& library = Model::Library::Instance();
    library.Shelf = std::make_shared<Model::Shelf>();
    library.Folders.push_back(std::make_shared<Model::Folder>(QStringLiteral("/bench/Comics"), Model::FolderType::Local));
    auto shelf = std::make_shared<Model::Shelf>();
    shelf->Name = QStringLiteral("Big shelf");
    const QString folder = QFileInfo(Common::ThumbnailSource::FilePath(QUuid::createUuid(),
                                                                       Common::ThumbnailSource::ThumbnailSize::Small))
                               .absolutePath();
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        auto book = std::make_shared<Model::Book>(QStringLiteral("/bench/Comics/Big shelf/Volume %1.cbz").arg(i + 1),
                                                  QStringLiteral("Volume %1").arg(i + 1));
        book->Id = QUuid::createUuid();
        book->HasThumbnail = true;
        const QString file = Common::ThumbnailSource::FilePath(book->Id, Common::ThumbnailSource::ThumbnailSize::Small);
        QFile::remove(file);
        QFile::link(g_thumbnailFile, file);
        shelf->Books.push_back(book);
    }
    library.Shelf->Shelves.push_back(shelf);
    return shelf;
}

// A window that shows one page of the frame, as the main page's loader does.
struct PageHost
{
    PageHost()
    {
        Common::QmlEngineSetup::Prepare(engine);
        window.resize(1280, 800);
        window.show();
        content = window.contentItem();
    }
    ~PageHost() { Close(); }

    Controls::ShelfPage* Open(const Model::ShelfPtr& shelf)
    {
        Close();
        frame.Navigate(QStringLiteral("Shelf"), QVariant::fromValue(shelf));
        QQmlComponent component(&engine, Controls::Frame::PageUrl(QStringLiteral("Shelf")));
        page = qobject_cast<Controls::ShelfPage*>(component.create());
        if (!page) {
            qWarning() << component.errors();
            return nullptr;
        }
        page->setParentItem(content);
        page->setSize(QSizeF(1280, 800));
        frame.SetContent(page);
        return page;
    }
    void Close()
    {
        if (!page)
            return;
        frame.Navigate(QStringLiteral("Search"));
        delete page;
        page = nullptr;
    }
    QQuickItem* Grid() const { return page ? page->findChild<QQuickItem*>(QStringLiteral("ItemsGridView")) : nullptr; }

    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem* content = nullptr;
    Controls::Frame frame;
    Controls::ShelfPage* page = nullptr;
};

// Waits for the next frame the window shows.
bool NextFrame(QQuickWindow& window)
{
    bool swapped = false;
    auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&swapped] { swapped = true; });
    window.update();
    const bool ok = SpinUntil([&] { return swapped; }, 5000);
    QObject::disconnect(connection);
    return ok;
}

void BM_ShelfPageArrival(benchmark::State& state)
{
    const int count = int(state.range(0));
    const auto shelf = MakeLibrary(count);
    PageHost host;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto* page = host.Open(shelf);
        if (!page) {
            state.SkipWithError("the shelf page did not load");
            return;
        }
        const bool filled = SpinUntil([&] {
            QQuickItem* grid = host.Grid();
            return grid && grid->property("count").toInt() == count;
        });
        if (!filled || !NextFrame(host.window)) {
            state.SkipWithError("the shelf's tiles did not show");
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["arrival_ms"] = double(timer.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        host.Close();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShelfPageArrival)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The first frame of a shelf of `count` tiles: from opening the page to the frame that
// shows the grid filled.
void BM_GridFirstFrame(benchmark::State& state)
{
    const int count = int(state.range(0));
    const auto shelf = MakeLibrary(count);
    PageHost host;
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto* page = host.Open(shelf);
        QQuickItem* grid = page ? host.Grid() : nullptr;
        if (!grid || !SpinUntil([&] { return grid->property("count").toInt() == count; }) || !NextFrame(host.window)) {
            state.SkipWithError("the shelf's tiles did not show");
            return;
        }
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        state.SetIterationTime(times.back() / 1e3);
        state.PauseTiming();
        host.Close();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["worst_ms"] = times.back();
}
BENCHMARK(BM_GridFirstFrame)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

// The baseline of the same run: a bare grid of the same size with plain rectangle and text
// delegates in the same window, from its creation to its first frame.
void BM_GridFirstFrameBaseline(benchmark::State& state)
{
    const int count = int(state.range(0));
    PageHost host;
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QQmlComponent component(&host.engine);
        component.setData(QByteArrayLiteral("import QtQuick\n"
                                            "GridView { width: 1280; height: 800; cellWidth: 166; cellHeight: 305;"
                                            " delegate: Rectangle { required property int index; width: 150; height: 290;"
                                            " color: \"#3a3a3a\"; Text { y: 230; text: \"Volume \" + parent.index } } }"),
                          QUrl());
        auto* grid = qobject_cast<QQuickItem*>(component.create());
        if (!grid) {
            state.SkipWithError("the baseline grid did not load");
            return;
        }
        grid->setProperty("model", count);
        grid->setParentItem(host.content);
        if (!NextFrame(host.window)) {
            state.SkipWithError("no frame");
            return;
        }
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        state.SetIterationTime(times.back() / 1e3);
        state.PauseTiming();
        delete grid;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
}
BENCHMARK(BM_GridFirstFrameBaseline)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_GridScroll(benchmark::State& state)
{
    const int count = int(state.range(0));
    const auto shelf = MakeLibrary(count);
    PageHost host;
    auto* page = host.Open(shelf);
    QQuickItem* grid = host.Grid();
    if (!page || !grid || !SpinUntil([&] { return grid->property("count").toInt() == count; })) {
        state.SkipWithError("the shelf's tiles did not show");
        return;
    }
    NextFrame(host.window);
    const auto decodesBefore = Common::ThumbnailImageProvider::DecodedOnMainThreadCount();
    std::vector<double> frames;
    for (auto _ : state) {
        // A fast flick: 150 px per frame, about 9,000 px a second at 60 frames a second.
        const double contentHeight = grid->property("contentHeight").toDouble();
        const double height = grid->height();
        for (double y = 0; y + height < contentHeight; y += 150) {
            QElapsedTimer timer;
            timer.start();
            grid->setProperty("contentY", y);
            if (!NextFrame(host.window)) {
                state.SkipWithError("no frame");
                return;
            }
            frames.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    std::sort(frames.begin(), frames.end());
    auto at = [&frames](double q) { return frames[std::min(frames.size() - 1, size_t(q * double(frames.size())))]; };
    state.counters["frames"] = double(frames.size());
    state.counters["median_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    state.counters["worst_ms"] = frames.back();
    state.counters["frames_over_50ms"] = double(std::count_if(frames.begin(), frames.end(), [](double f) { return f > 50; }));
    state.counters["main_thread_decodes"] =
        double(Common::ThumbnailImageProvider::DecodedOnMainThreadCount() - decodesBefore);
}
BENCHMARK(BM_GridScroll)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir root;
    qputenv("HOME", root.path().toUtf8());
    qputenv("XDG_DATA_HOME", (root.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (root.path() + QStringLiteral("/config")).toUtf8());
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vellix"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillbeck"));
    Common::Strings::LoadTranslations();
    QImage cover(150, 225, QImage::Format_RGB32);
    cover.fill(QColor(90, 60, 140));
    g_thumbnailFile = root.path() + QStringLiteral("/cover.jpg");
    cover.save(g_thumbnailFile, "JPEG", 85);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Model::Library::ResetInstance();
    return 0;
}
