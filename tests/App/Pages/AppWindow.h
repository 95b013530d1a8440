/*
 * Runs the whole application in a real window for the page tests, over a data folder they control.
 * A test calls PrepareLibrary() first, which leaves a library on disk and none in memory, then
 * builds an AppWindow, calls Launch() and reaches items by object name to click them. The library,
 * its view model, the settings and the folder access list are shared by the whole process, so
 * windows must follow one another and not overlap. The destructor waits for background work before
 * it takes these objects down.
 */
#pragma once
#include "App.h"
#include "AppCode.h"
#include "Common/DialogService.h"
#include "Common/ModelAppServices.h"
#include "Common/QmlEngineSetup.h"
#include "Common/Strings.h"
#include "Common/WindowManager.h"
#include "Model/Folder.h"
#include "Model/Library.h"
#include "Model/Parsers/ArchiveFixtures.h"
#include "Model/Settings.h"
#include "Model/Storage/StorageManager.h"
#include "Mvvm/LibraryViewModel.h"
#include "Platform/FutureAccessListManager.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace PagesTest {

using namespace Quillbeck::Vellix;
using namespace Quillbeck::Vellix::App;

inline QString ComicsFolder()
{
    return VellixTest::DataRoot() + QStringLiteral("/Comics");
}

// No database, library or settings file of an earlier test, a new library object.
inline void EmptyDataFolder()
{
    // The library view model listens to the library: it goes first.
    Mvvm::LibraryViewModel::ResetInstance();
    Model::Library::ResetInstance();
    QDir(Model::Storage::StorageManager::LocalFolderPath()).removeRecursively();
    // removeRecursively() deletes the folder itself too, so it is made again. The comics folder is
    // not: WriteBook() creates it when the first book is written.
    QDir().mkpath(Model::Storage::StorageManager::LocalFolderPath());
    QDir(ComicsFolder()).removeRecursively();
    Platform::FutureAccessListManager::Clear();
    Model::Settings::Instance().SetFields(Model::Settings{});
}

inline void WriteBook(const QString& relative, int pages)
{
    // The relative path may contain subfolders: "Series/One.cbz" creates Comics/Series before the
    // archive is written.
    const QString path = ComicsFolder() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    VellixFixtures::WriteArchive(path, VellixFixtures::Kind::ZipDeflate, VellixFixtures::ComicPages(pages, 300, 450));
}

// A library of one local folder (none without books), refreshed and saved as an earlier run would leave it.
inline void PrepareLibrary(const QStringList& books)
{
    EmptyDataFolder();
    for (const QString& book : books)
        WriteBook(book, 2);
    VellixTest::Await(Model::Storage::StorageManager::InitializeStorage());
    VellixTest::Await(Model::Storage::StorageManager::InitializeBooksAndShelvesColors());
    Model::Library& library = Model::Library::Instance();
    // Without books no folder is added and nothing is scanned, so the next launch starts with an
    // empty library.
    if (!books.isEmpty()) {
        Platform::FutureAccessListManager::AddFolder(ComicsFolder());
        library.Folders.push_back(std::make_shared<Model::Folder>(ComicsFolder(), Model::FolderType::Local));
        VellixTest::Await(library.Refresh());
        // The saves must be on disk before the library object is dropped below, or the launch
        // would load an incomplete library.
        VellixTest::Await(library.WaitForPendingSaves());
    }
    // Saved before the fields in memory go back to their defaults. After this block the files hold
    // the state and the memory does not, as for a new process.
    VellixTest::Await(Model::Settings::Instance().Save());
    Mvvm::LibraryViewModel::ResetInstance();
    Model::Library::ResetInstance();
    Model::Settings::Instance().SetFields(Model::Settings{});
}

// The application as main() builds it, on the real model, in a window of the given size.
class AppWindow
{
public:
    explicit AppWindow(QSize size = {1280, 800})
    {
        Common::Strings::LoadTranslations();
        services = std::make_shared<Common::ModelAppServices>();
        app = std::make_unique<App::App>(services);
        engine = std::make_unique<QQmlApplicationEngine>();
        Common::QmlEngineSetup::Prepare(*engine);
        engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Vellix/Main.qml")));
        // When the QML fails to load there is no root object and the window stays null. Tests
        // assert on the window first; Find() answers null in that case.
        if (!engine->rootObjects().isEmpty())
            window = qobject_cast<QQuickWindow*>(engine->rootObjects().constFirst());
        if (window) {
            window->resize(size);
            window->setProperty("width", size.width());
            window->setProperty("height", size.height());
        }
        app->AttachWindow(window);
    }
    ~AppWindow()
    {
        // The launch's background refresh and its save end before the library goes.
        VellixTest::SpinUntil([this] { return !backgroundRefreshRunning; }, std::chrono::seconds(20));
        // The handler captures this object, so it is detached before the members go, but after the
        // wait above, which depends on it.
        watch.Reset();
        VellixTest::SpinUntil([] { return !Model::Library::Instance().IsGeneratingThumbnails(); },
                              std::chrono::seconds(10));
        VellixTest::Await(Model::Library::Instance().WaitForPendingSaves());
        auto* dialogs = Common::DialogService::Instance();
        // Several dialogs can be open one after another, so they are dismissed until none is left.
        while (dialogs->IsOpen())
            dialogs->Dismiss();
        // Taken down in the reverse order of construction: the QML objects go while the app and
        // the services they use still exist. The window goes with the engine, so its pointer is
        // invalid from here on.
        engine.reset();
        app.reset();
        services.reset();
        Common::WindowManager::SetWindow(nullptr);
        Mvvm::LibraryViewModel::ResetInstance();
        Model::Library::ResetInstance();
    }

    // `asProcessStart`: as main() starts it, so that later activations find it running.
    void Launch(bool asProcessStart = false)
    {
        // Subscribed before the activation, so a refresh that ends during it is not missed. The
        // flag is raised first as well; set afterwards, it would overwrite the end and make the
        // destructor wait its full 20 seconds.
        watch = Quillbeck::Framework::Utils::EventSubscription(
            Model::Library::Instance().EndBackgroundRefresh,
            [this](Model::Library*, const Model::LibraryRefreshEndEventArgs&) { backgroundRefreshRunning = false; });
        // An unset option counts as on. With the option off no refresh is expected and the
        // destructor does not wait for one.
        backgroundRefreshRunning = Model::Settings::Instance().AutoRefreshLibrary.value_or(true);
        if (asProcessStart)
            VellixTest::Await(app->Activate(Common::Activation::FromCommandLine(
                {}, QDir::currentPath(), Common::ApplicationExecutionState::NotRunning)));
        else
            VellixTest::Await(app->OnLaunched({QString(), Common::ApplicationExecutionState::NotRunning}));
        if (window) {
            window->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        }
    }

    // Null as long as the app has no main page.
    Controls::Frame* Frame() const
    {
        return app->Code()->GetMainPage() ? app->Code()->GetMainPage()->ContentFrame() : nullptr;
    }

    QQuickItem* Find(const QString& name) const { return window ? FindIn(window->contentItem(), name) : nullptr; }
    static QQuickItem* FindIn(QQuickItem* item, const QString& name)
    {
        if (!item)
            return nullptr;
        // In Qt Quick isVisible() is false under a hidden parent as well, so items of a hidden
        // page are passed over. The search goes depth first, and of several visible items with the
        // same name the first one reached wins.
        if (item->objectName() == name && item->isVisible())
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = FindIn(child, name))
                return found;
        return nullptr;
    }
    // Waits until a visible item of that name is there.
    QQuickItem* WaitFor(const QString& name, std::chrono::milliseconds limit = std::chrono::seconds(10)) const
    {
        // Stays null when the limit runs out, so the caller has to check the result.
        QQuickItem* found = nullptr;
        VellixTest::SpinUntil([&] { return (found = Find(name)) != nullptr; }, limit);
        return found;
    }

    void Click(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {})
    {
        // This assertion leaves just this helper: the test is marked as failed but its body goes
        // on.
        ASSERT_TRUE(item);
        // The centre in the item's own coordinates is mapped to the scene, which a window's mouse
        // events use: an item of 100 by 40 at (10, 20) is clicked at (60, 40).
        const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, button, modifiers, center.toPoint());
    }
    void LongPress(QQuickItem* item)
    {
        ASSERT_TRUE(item);
        const QPoint center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mousePress(window, Qt::LeftButton, {}, center);
        // qWait() keeps the event loop running, so the press-and-hold timer can fire. The time is
        // well above Qt's default interval of 800 ms.
        QTest::qWait(1300);
        QTest::mouseRelease(window, Qt::LeftButton, {}, center);
    }
    // A grab of the window next to the test's data, for a failing test.
    void SaveGrab(const QString& name) const
    {
        if (window)
            window->grabWindow().save(VellixTest::DataRoot() + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    bool backgroundRefreshRunning = false;
    Quillbeck::Framework::Utils::EventSubscription watch;
    std::shared_ptr<Common::ModelAppServices> services;
    std::unique_ptr<App::App> app;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow* window = nullptr;
};

} // namespace PagesTest
