// The reading view against the model's own figures, in one run (offscreen):
//   BM_OpenToFirstPage/cbz    from the page's arrival to the first page drawn (goal < 100 ms,
//                             within 50 ms of BM_FirstPage/cbz-store)
//   BM_FirstPage/cbz-store    the parser alone: Open, GetPage(0), the decode at screen size
//   BM_PageTurn/cbz           a key press to the first frame of the next page, preloaded
//                             (goal: no frame over 16 ms; WorstMs, P99Ms and Over16ms)
//   BM_PageToScreen/plain     stored bytes to the shown image; /cropped with cropping on
//                             (goal cropped <= 1.15x plain)
//   BM_PageToScreen/pdf       a PDF page rendered for the screen; BM_BareRender/pdf a bare
//                             QPdfDocument::render at the same size (goal <= 1.15x)
//   BM_PeakMemory/200pages    paging through 200 pages of 2400x3600; the counter PeakMB is the
//                             process's peak resident size (goal < 500 MB)
// Pages are 1600x2400 JPEGs; the window is 1280x800.
#include "Common/ImageSourceHelper.h"
#include "Common/PagePipeline.h"
#include "Common/QmlEngineSetup.h"
#include "Controls/Read.h"
#include "Model/Parsers/ArchiveReader.h"
#include "Model/Parsers/BookParserFactory.h"
#include "Model/Parsers/PdfParser.h"
#include "Model/Parsers/ReadCacheManager.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Settings.h"
#include "Mvvm/PageViewModel.h"
#include "Mvvm/ReadServices.h"
#include "Mvvm/ReadViewModel.h"
#include "tests/Model/Parsers/ArchiveFixtures.h"
#include "tests/common/TestSupport.h"

#include <QElapsedTimer>
#include <QImageReader>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <malloc.h>
#include <string>

// Measures reading at several depths: the parser alone, the decode pipeline and a view model
// without a window, and the whole Read page in one shared QQuickView. Comics and the PDF are
// written into a temporary folder on first use and found again by name. The page benchmarks open a
// book, spin until the view model reports it decoded, then wait for a swapped frame. main must
// redirect the environment before it creates the application object, and must destroy the shared
// window before that object goes.
Q_IMPORT_QML_PLUGIN(VellixPlugin)

using namespace Quillbeck::Vellix;
using namespace Quillbeck::Vellix::Model::Parsers;

namespace {

// The first call comes from main, before the application object exists, because HOME is set from
// this path. The directory is removed when the static is destroyed at exit.
QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    return folder;
}

// A page with white margins around a drawing, as scanned comics have.
QByteArray ComicPage(QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The margins come from the page size: 1600x2400 gives 133 pixels left and right and 171 above
    // and below, so the drawing covers 1334x2058. The white border gives the cropped run something
    // to cut.
    const QRect art = image.rect().adjusted(size.width() / 12, size.height() / 14, -size.width() / 12, -size.height() / 14);
    QLinearGradient gradient(art.topLeft(), art.bottomRight());
    // The modulo keeps the hue in the 0 to 359 that fromHsv accepts. Seed 3 gives 111 for the
    // first colour and 261 for the second.
    gradient.setColorAt(0, QColor::fromHsv(seed * 37 % 360, 140, 230));
    gradient.setColorAt(1, QColor::fromHsv((seed * 37 + 150) % 360, 200, 80));
    painter.fillRect(art, gradient);
    painter.setPen(QPen(Qt::black, 6));
    for (int y = art.top(); y < art.bottom(); y += 90)
        painter.drawLine(art.left(), y, art.right(), (y * 3 + seed * 17) % art.bottom());
    // Painting has to be finished before the image is encoded below.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// The file is looked up by name alone, and an existing one is returned without checking its pages
// or size. Each name must therefore stand for one set of arguments: "Twenty" is 20 pages of
// 1600x2400 wherever it is asked for.
QString Comic(const QString& name, int pages, QSize size, bool samePage = false)
{
    const QString path = Folder().filePath(name + QStringLiteral(".cbz"));
    if (QFileInfo::exists(path))
        return path;
    std::vector<VellixFixtures::Entry> entries;
    QByteArray shared;
    for (int i = 0; i < pages; ++i) {
        // With samePage only the first pass draws and encodes, and the later entries reuse those
        // bytes. For the 200-page comic that is one JPEG encode instead of 200.
        if (!samePage || shared.isEmpty())
            shared = ComicPage(size, i);
        // Padding to three digits makes the order by name the order of the pages: page002.jpg
        // sorts before page010.jpg, where page2.jpg would sort after page10.jpg.
        entries.push_back({QStringLiteral("page%1.jpg").arg(i + 1, 3, 10, QLatin1Char('0')), shared});
    }
    return VellixFixtures::WriteArchive(path, VellixFixtures::Kind::ZipStore, entries);
}

// Writes three pages of 600x900 points once and returns the same file afterwards. The painter is
// declared after the writer, so it is destroyed first and the document is complete when the path
// is returned.
QString Pdf()
{
    const QString path = Folder().filePath(QStringLiteral("Document.pdf"));
    if (QFileInfo::exists(path))
        return path;
    QPdfWriter writer(path);
    // At 72 dots an inch one painter unit is one point, so the rectangle and text positions below
    // use the same unit as the page size.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(600, 900), QPageSize::Point));
    QPainter painter(&writer);
    for (int i = 0; i < 3; ++i) {
        // The writer starts with its first page open, so only the second and third need a new one.
        if (i)
            writer.newPage();
        painter.fillRect(QRect(40, 40, 520, 820), QColor::fromHsv(i * 60, 120, 220));
        painter.setFont(QFont(QStringLiteral("Sans"), 18));
        for (int line = 0; line < 30; ++line)
            painter.drawText(60, 80 + line * 26, QStringLiteral("Line %1 of a page of text and drawings").arg(line));
    }
    return path;
}

// The model as a benchmark needs it: nothing is saved.
class BenchServices : public App::Mvvm::ReadServices
{
public:
    QCoro::Task<void> SaveSettings() override { co_return; }
    // The book's own path serves as its storage item. There is no co_await in these overrides, so
    // each runs to its end without suspending and adds no wait to the figures.
    QCoro::Task<QString> GetStorageItem(Model::BookPtr book) override
    {
        QString path = book->FullPath;
        co_return path;
    }
    Model::BookPtr GetPrevBook(const Model::BookPtr&) override { return {}; }
    Model::BookPtr GetNextBook(const Model::BookPtr&) override { return {}; }
    Model::ShelfPtr FindShelf(const Model::BookPtr&) override { return {}; }
    // Progress and page count go into the book object only. A benchmark that wants a fresh start
    // makes a new book.
    QCoro::Task<void> SetCurrentPage(Model::BookPtr book, int page) override
    {
        book->CurrentPage = page;
        co_return;
    }
    QCoro::Task<void> SetPageCount(Model::BookPtr book, int count) override
    {
        book->PageCount = count;
        co_return;
    }
    QCoro::Task<void> SaveBook(Model::BookPtr) override { co_return; }
    QCoro::Task<void> GenerateLargeThumbnail(Model::BookPtr) override { co_return; }
};

// Each call makes a new id, so two books on the same file are still different books. The type is
// taken from the caller and not from the file name.
Model::BookPtr MakeBook(const QString& path, Model::BookType type = Model::BookType::Cbz)
{
    auto book = std::make_shared<Model::Book>(path, QFileInfo(path).completeBaseName());
    book->Id = QUuid::createUuid();
    book->Type = type;
    return book;
}

// One window with the reading page, as the frame shows it.
struct Window
{
    // The view owns the QML engine, so it is declared before the component and outlives it on
    // destruction.
    QQuickView view;
    std::unique_ptr<QQmlComponent> component;
    // Turns null when the page is deleted, which is what lets Close run again without harm.
    QPointer<App::Controls::Read> page;

    // The engine has to be prepared before setSource loads any QML. A window that is not exposed
    // draws no frames, and NextFrame would then only time out, so this case throws at once.
    Window()
    {
        App::Common::QmlEngineSetup::Prepare(*view.engine());
        view.resize(1280, 800);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Vellix/Controls/PageSlot.qml")));
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            throw std::runtime_error("the window never showed");
        // Made once here and reused by Open, so constructing the component is not part of the
        // timed opening.
        component = std::make_unique<QQmlComponent>(view.engine(), QUrl(QStringLiteral("qrc:/qt/qml/Vellix/Controls/Read.qml")));
    }

    // Replaces the page that is open. The new page gets its parent and its size before
    // OnNavigatedTo, so it already measures 1280x800 when the book reaches it. The page has no
    // QObject owner, and Close deletes it.
    void Open(const Model::BookPtr& book)
    {
        Close();
        QObject* object = component->create();
        page = qobject_cast<App::Controls::Read*>(object);
        if (!page)
            throw std::runtime_error(component->errorString().toStdString());
        page->setParentItem(view.contentItem());
        page->setSize(QSizeF(view.width(), view.height()));
        page->OnNavigatedTo({QStringLiteral("Read"), QVariant::fromValue(book), App::Controls::NavigationMode::New});
    }

    // The page is told that it is being left while it is still alive, then deleted. Without a page
    // nothing happens, so Open, the benchmarks and main can all call this.
    void Close()
    {
        if (page) {
            page->OnNavigatedFrom({QStringLiteral("Shelf"), {}, App::Controls::NavigationMode::New});
            delete page;
        }
    }

    // Spins until the next frame has been presented.
    void NextFrame()
    {
        bool swapped = false;
        // Connected before the update is requested, so the swap cannot be missed. The lambda
        // refers to a local variable, so the connection has to be cut before returning, also after
        // a timeout.
        auto connection = QObject::connect(&view, &QQuickWindow::frameSwapped, [&] { swapped = true; });
        view.update();
        VellixTest::SpinUntil([&] { return swapped; }, std::chrono::seconds(2));
        QObject::disconnect(connection);
    }
};

// Built on first use and destroyed before the application object, never at exit.
std::unique_ptr<Window>& ViewHolder()
{
    // Starts empty, so main can ask whether a window was built without building one.
    static std::unique_ptr<Window> window;
    return window;
}

Window& View()
{
    auto& window = ViewHolder();
    if (!window)
        window = std::make_unique<Window>();
    return *window;
}

// Scales while reading, which lets the JPEG decoder skip part of the work at reduced sizes. The
// data is set before the buffer is opened because QBuffer ignores setData while open. A failed
// read gives a null image.
QImage Decode(const QByteArray& bytes, QSize target)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setScaledSize(target);
    return reader.read();
}

// Makes a new parser for each iteration, so opening the archive is part of the figure, and so is
// Dispose. The 1280x1920 target is the 1600x2400 page at 0.8 of its size, with its proportions
// kept.
void BM_FirstPage(benchmark::State& state)
{
    const QString path = Comic(QStringLiteral("Twenty"), 20, QSize(1600, 2400));
    for (auto _ : state) {
        auto parser = BookParserFactory::GetParser(Model::BookType::Cbz);
        VellixTest::Await(parser->Open(path));
        PageInfoPtr page = VellixTest::Await(parser->GetPage(PageRequest(0)));
        benchmark::DoNotOptimize(Decode(page->Bytes(), QSize(1280, 1920)));
        parser->Dispose();
    }
}

void BM_OpenToFirstPage(benchmark::State& state)
{
    const QString path = Comic(QStringLiteral("Twenty"), 20, QSize(1600, 2400));
    Window& window = View();
    for (auto _ : state) {
        state.PauseTiming();
        // The old page goes before the read cache is cleared, both with the clock stopped, so each
        // timed open starts without cached pages.
        window.Close();
        VellixTest::Await(ReadCacheManager::Clear());
        const Model::BookPtr book = MakeBook(path);
        state.ResumeTiming();
        window.Open(book);
        VellixTest::SpinUntil([&] { return window.page->ViewModel()->IsPageDecoded(0); }, std::chrono::seconds(5));
        window.NextFrame();
        state.PauseTiming();
        // Lets the preloading started by this open finish off the clock. Otherwise it would
        // compete with the next iteration.
        VellixTest::SpinUntil([&] { return !window.page->ViewModel()->IsPreloadingAnything(); });
        state.ResumeTiming();
    }
    window.Close();
}

void BM_PageTurn(benchmark::State& state)
{
    const QString path = Comic(QStringLiteral("Twenty"), 20, QSize(1600, 2400));
    Window& window = View();
    window.Open(MakeBook(path));
    App::Mvvm::ReadViewModel* vm = window.page->ViewModel();
    VellixTest::SpinUntil([&] { return vm->IsPageDecoded(0) && !vm->IsPreloadingAnything(); });
    int direction = 1;
    std::vector<double> frames;
    std::vector<double> keys;
    for (auto _ : state) {
        state.PauseTiming();
        // Turns round at either end of the book. With 20 pages a pass is 19 turns, so 100
        // iterations make five full passes and end five turns into the sixth, on page index 14.
        if (vm->CurrentPage() + direction < 0 || vm->CurrentPage() + direction >= vm->PageCount())
            direction = -direction;
        const int next = vm->CurrentPage() + direction;
        // The page to be turned to must be decoded and preloading must be idle before the clock
        // starts. The extra frame draws whatever is still pending, so that it is not charged to
        // the turn.
        VellixTest::SpinUntil([&] { return vm->IsPageDecoded(next) && !vm->IsPreloadingAnything(); });
        window.NextFrame();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(&window.view, direction > 0 ? Qt::Key_PageDown : Qt::Key_PageUp);
        // Taken from the running timer, so the frame time below includes the key handling.
        const double keyMs = timer.nsecsElapsed() / 1e6;
        window.NextFrame();
        frames.push_back(timer.nsecsElapsed() / 1e6);
        keys.push_back(keyMs);
        if (vm->CurrentPage() != next)
            state.SkipWithError("the page did not turn");
    }
    // The goal is every frame: the worst and the 99th percentile, not the mean, tell.
    std::sort(frames.begin(), frames.end());
    if (!frames.empty()) {
        state.counters["WorstMs"] = frames.back();
        // Nearest rank, counted from zero: for 100 frames ceil(99) - 1 is index 98, the second
        // slowest frame.
        state.counters["P99Ms"] = frames[std::min(frames.size() - 1, size_t(std::ceil(frames.size() * 0.99)) - 1)];
        std::sort(keys.begin(), keys.end());
        state.counters["KeyWorstMs"] = keys.back();
        state.counters["Over16ms"] = double(std::count_if(frames.begin(), frames.end(), [](double f) { return f > 16.0; }));
    }
    window.Close();
}

// The page is encoded once outside the loop with a fixed seed. Both variants therefore decode the
// same bytes and differ only in the Crop flag.
void BM_PageToScreen(benchmark::State& state, bool crop)
{
    const QByteArray bytes = ComicPage(QSize(1600, 2400), 3);
    App::Common::PageTarget target = App::Common::PagePipeline::TargetFor(QSizeF(1280, 800), 1.0, Model::PageMode::OnePage,
                                                                          Model::FitMode::FitWidth);
    target.Crop = crop;
    for (auto _ : state)
        benchmark::DoNotOptimize(App::Common::PagePipeline::DecodeForScreen(bytes, target));
}

void BM_PdfToScreen(benchmark::State& state)
{
    // Opened once before the loop, so only rendering and any processing are timed. Page index 1 is
    // also the page that BM_BareRender draws.
    PdfParser parser;
    VellixTest::Await(parser.Open(Pdf()));
    const App::Common::PageTarget target = App::Common::PagePipeline::TargetFor(
        QSizeF(1280, 800), 1.0, Model::PageMode::OnePage, Model::FitMode::FitWidth, 1.5);
    for (auto _ : state) {
        QImage page = VellixTest::Await(parser.GetPageImage(PageRequest(1, target.Width, target.Height)));
        // As the reading view does: processed only when cropping or night mode ask for it.
        if (App::Common::PagePipeline::NeedsProcessing(page, target))
            page = App::Common::PagePipeline::Process(std::move(page), target);
        benchmark::DoNotOptimize(page);
    }
}

void BM_BareRender(benchmark::State& state)
{
    QPdfDocument document;
    document.load(Pdf());
    const QSizeF points = document.pagePointSize(1);
    const int width = int(1280 * 1.5);
    // The height follows from the page's proportions: 600x900 points at a width of 1920 gives
    // 1920x2880.
    const QSize size(width, int(width * points.height() / points.width()));
    // Through the pool as the reading view renders, so both sides pay the same hop.
    const auto render = [&document, size] { return document.render(1, size); };
    for (auto _ : state)
        benchmark::DoNotOptimize(VellixTest::Await(Quillbeck::Framework::Utils::ThreadHelper::RunOnPool(render)));
}

// Reads the kernel's high-water mark of resident memory. Six characters skip the label "VmHWM:",
// and stol then passes over the blanks and stops at the unit. Returns 0 when the line is not
// found.
long PeakResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// Forgets the peak so far (the fixtures were made in memory), so the figure is the reading's.
void ResetPeakResident()
{
    // The freed heap is handed back first, since writing 5 to clear_refs sets the peak to what is
    // resident at that moment. In the other order the fixture's memory would still count.
    malloc_trim(0);
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// Pages through the comic with a view model alone, without a window. The fixture has to be written
// before the peak is reset, or encoding it would count.
void BM_PeakMemory(benchmark::State& state)
{
    const QString path = Comic(QStringLiteral("Long"), 200, QSize(2400, 3600), true);
    ResetPeakResident();
    for (auto _ : state) {
        auto vm = std::make_unique<App::Mvvm::ReadViewModel>(std::make_shared<BenchServices>());
        vm->SetScreenBounds(1280, 800, 1.0);
        VellixTest::Await(vm->OpenBook(MakeBook(path)));
        for (int page = 0; page < vm->PageCount(); ++page) {
            vm->SetCurrentPage(page);
            // Waits on every page until it and its preloads are done, so fast paging cannot skip
            // decodes and make the peak look smaller.
            VellixTest::SpinUntil([&] { return vm->IsPageDecoded(page) && !vm->IsPreloadingAnything(); });
        }
        vm.reset();
    }
    state.counters["PeakMB"] = double(PeakResidentKb()) / 1024.0;
}

} // namespace

// The platform and the data folders are set before QGuiApplication, which reads the platform in
// its constructor. The benchmark services are in place before any window is built. The fit mode
// set here does not reach the benchmarks that pass their own to TargetFor.
int main(int argc, char** argv)
{
    InitializeUtf8Locale();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", Folder().filePath(QStringLiteral("home")).toUtf8());
    qputenv("XDG_DATA_HOME", Folder().filePath(QStringLiteral("data")).toUtf8());
    QGuiApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    App::Mvvm::ReadServices::SetCurrent(std::make_shared<BenchServices>());
    App::Mvvm::PageViewModel::SetFadeEnabled(false);
    Model::Settings::Instance().FitMode = Model::FitMode::FitBoth;

    // Wall time is needed because decoding and rendering also run on other threads, whose work the
    // main thread's CPU time would leave out.
    const auto ms = [](benchmark::internal::Benchmark* b) {
        b->UseRealTime()->Unit(benchmark::kMillisecond);
    };
    ms(benchmark::RegisterBenchmark("BM_FirstPage/cbz-store", BM_FirstPage));
    ms(benchmark::RegisterBenchmark("BM_OpenToFirstPage/cbz", BM_OpenToFirstPage)->Iterations(15));
    ms(benchmark::RegisterBenchmark("BM_PageTurn/cbz", BM_PageTurn)->Iterations(100));
    ms(benchmark::RegisterBenchmark("BM_PageToScreen/plain", BM_PageToScreen, false));
    ms(benchmark::RegisterBenchmark("BM_PageToScreen/cropped", BM_PageToScreen, true));
    ms(benchmark::RegisterBenchmark("BM_PageToScreen/pdf", BM_PdfToScreen));
    ms(benchmark::RegisterBenchmark("BM_BareRender/pdf", BM_BareRender));
    ms(benchmark::RegisterBenchmark("BM_PeakMemory/200pages", BM_PeakMemory)->Iterations(1));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The window has to go while the application object still lives. With a filter that ran no
    // window benchmark the holder is empty, and reset does nothing.
    if (ViewHolder())
        ViewHolder()->Close();
    ViewHolder().reset();
    return 0;
}
