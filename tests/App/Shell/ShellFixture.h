/*
 * Sets up the app's shell for tests on top of a fake model. Shell creates a FakeServices, hands it
 * to App::App and, if asked, loads Main.qml and attaches its window. Tests set the public fields
 * of FakeServices before a launch and read its call list and counters afterwards. A Gate placed in
 * one of its pointers suspends that service call until the test opens it. Settings, DialogService
 * and WindowManager belong to the process, so Shell resets the settings when built and clears open
 * dialogs and the window when destroyed.
 */
#pragma once
#include "App.h"
#include "AppCode.h"
#include "Common/AppServices.h"
#include "Common/DialogService.h"
#include "Common/NavigationParameters.h"
#include "Common/Strings.h"
#include "Common/WindowManager.h"
#include "Controls/IReadPage.h"
#include "Model/Settings.h"
#include "common/TestSupport.h"
#include "Common/QmlEngineSetup.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

#include <memory>

namespace ShellTest {

using namespace Quillbeck::Vellix;
using namespace Quillbeck::Vellix::App;

// A latch for coroutines: Wait() suspends until Open() is called and returns at once from then on.
// The gate must outlive the coroutines that wait on it.
class Gate : public QObject
{
    Q_OBJECT
public:
    bool open = false;
    void Open()
    {
        // Set before the signal, so code that the signal resumes already finds the gate open if it
        // calls Wait() again.
        open = true;
        Q_EMIT Opened();
    }
    QCoro::Task<void> Wait()
    {
        // Opened is not sent again for late callers, so waiting for it on a gate that is already
        // open would not end.
        if (!open)
            co_await qCoro(this, &Gate::Opened);
    }
Q_SIGNALS:
    void Opened();
};

// Records every call the shell makes of the model, in order.
class FakeServices : public Common::AppServices
{
public:
    // Holds the names in call order. Pushes, pulls, tile updates and opened addresses have their
    // own fields below, and lookups and storage queries leave no entry.
    QStringList calls;
    bool needsMigration = false;
    // The subscribed handler, empty before the subscription and again after it is cancelled.
    std::function<void(int)> progress;
    bool unsubscribed = false;
    // Not owned, as for the other gates. Null means that the call does not wait.
    Gate* libraryGate = nullptr;
    bool failLibrary = false;
    bool cannotSave = false;
    Common::StorageNotices notices;
    bool failPush = false;
    Gate* pushGate = nullptr;
    Gate* tileGate = nullptr;
    // Counts finished updates, while tiles counts started ones. The difference is the number still
    // held at tileGate.
    int tilesLanded = 0;
    int refreshes = 0;
    int pushes = 0;
    int pulls = 0;
    // The share of pulls that were made with forceResyncAll.
    int pullsOfEveryRecord = 0;
    int tiles = 0;
    QList<QUrl> launched;
    QHash<QUuid, Model::BookPtr> books;
    QHash<QUuid, Model::ShelfPtr> shelves;

    int Count(const QString& call) const { return int(calls.count(call)); }

    QCoro::Task<void> LoadSettings() override
    {
        // A QCoro task starts running when it is called, so the entry marks the call and not the
        // later co_await.
        calls << QStringLiteral("LoadSettings");
        co_return;
    }
    QCoro::Task<bool> NeedsDataMigration() override
    {
        calls << QStringLiteral("NeedsDataMigration");
        co_return needsMigration;
    }
    std::function<void()> SubscribeDataMigrationProgress(std::function<void(int)> handler) override
    {
        calls << QStringLiteral("SubscribeDataMigrationProgress");
        progress = std::move(handler);
        // The caller cancels with this function. It captures this, so it must not be called once
        // the services are gone.
        return [this] {
            unsubscribed = true;
            progress = nullptr;
        };
    }
    QCoro::Task<void> InitializeStorage() override
    {
        calls << QStringLiteral("InitializeStorage");
        if (needsMigration) {
            // The handler is copied before the call because it may unsubscribe while it runs,
            // which empties progress and would destroy the function being executed. After that the
            // copy is empty and the remaining values are dropped: with 40, 100 and 70, a handler
            // that stops at 100 does not see 70.
            for (int percent : {40, 100, 70}) // the last one arrives after the end
                if (auto handler = progress)
                    handler(percent);
        }
        co_return;
    }
    bool StorageCannotSave() override { return cannotSave; }
    // The exchange leaves empty notices behind, so a second call has nothing to report.
    Common::StorageNotices TakeStorageNotices() override { return std::exchange(notices, {}); }
    QCoro::Task<void> InitializeBooksAndShelvesColors() override
    {
        calls << QStringLiteral("InitializeBooksAndShelvesColors");
        co_return;
    }
    QCoro::Task<void> RecordLaunch() override
    {
        calls << QStringLiteral("RecordLaunch");
        co_return;
    }
    QCoro::Task<void> LoadLibrary() override
    {
        calls << QStringLiteral("LoadLibrary");
        // The gate comes before the failure, so a load with both set throws only after Open(). The
        // exception is kept in the task and reaches whoever awaits it.
        if (libraryGate)
            co_await libraryGate->Wait();
        if (failLibrary)
            throw std::runtime_error("the books database is locked");
    }
    QCoro::Task<void> InitializeSync() override
    {
        calls << QStringLiteral("InitializeSync");
        co_return;
    }
    QCoro::Task<void> MigrateVersionIfRequired() override
    {
        calls << QStringLiteral("MigrateVersionIfRequired");
        co_return;
    }
    QCoro::Task<void> ClearSearchSmartView() override
    {
        calls << QStringLiteral("ClearSearchSmartView");
        co_return;
    }
    void CaptureDisplayScale(double, int) override { calls << QStringLiteral("CaptureDisplayScale"); }
    QCoro::Task<void> ResumeAllDownloads() override
    {
        calls << QStringLiteral("ResumeAllDownloads");
        co_return;
    }
    QCoro::Task<void> BackgroundRefresh() override
    {
        calls << QStringLiteral("BackgroundRefresh");
        ++refreshes;
        co_return;
    }
    QCoro::Task<void> PushAllSyncStatuses() override
    {
        // Counted before the gate and the failure, so a push that is held or fails still counts as
        // an attempt.
        ++pushes;
        if (pushGate)
            co_await pushGate->Wait();
        if (failPush)
            throw std::runtime_error("roaming folder is read-only");
        co_return;
    }
    QCoro::Task<void> SynchronizeLocal(bool forceResyncAll) override
    {
        ++pulls;
        pullsOfEveryRecord += forceResyncAll ? 1 : 0;
        co_return;
    }
    QCoro::Task<void> UpdateAppTile(QVariantList) override
    {
        ++tiles;
        if (tileGate)
            co_await tileGate->Wait();
        ++tilesLanded;
    }
    QCoro::Task<void> UpdateAppTile(QVariant) override
    {
        // Both overloads use the same two counters, so a test cannot tell from them which one was
        // called.
        ++tiles;
        if (tileGate)
            co_await tileGate->Wait();
        ++tilesLanded;
    }
    QVariant FindBook(const QUuid& id) override
    {
        // An unknown id gives an invalid QVariant. Without the check, value() would return a null
        // pointer wrapped in a valid one, which would look like a find.
        return books.contains(id) ? QVariant::fromValue(books.value(id)) : QVariant();
    }
    QVariant FindShelf(const QUuid& id) override
    {
        return shelves.contains(id) ? QVariant::fromValue(shelves.value(id)) : QVariant();
    }
    // The address is only noted, so no test opens a browser.
    void LaunchUri(const QUrl& url) override { launched << url; }

    Model::BookPtr AddBook(const QString& name)
    {
        // "Volume 1" becomes "/books/Volume 1.cbz". The path is only a name, as no file is
        // created.
        auto book = std::make_shared<Model::Book>(QStringLiteral("/books/") + name + QStringLiteral(".cbz"), name);
        book->Id = QUuid::createUuid();
        books.insert(book->Id, book);
        return book;
    }
    Model::ShelfPtr AddShelf(const QString& name)
    {
        auto shelf = std::make_shared<Model::Shelf>();
        shelf->Name = name;
        // Stored under the id the new shelf already has; unlike in AddBook, none is assigned here.
        shelves.insert(shelf->Id, shelf);
        return shelf;
    }
};

// A reading page as the life cycle sees it.
class FakeReadPage : public QObject, public Controls::IReadPage
{
    Q_OBJECT
    Q_INTERFACES(Quillbeck::Vellix::App::Controls::IReadPage)
public:
    QStringList calls;
    void SetPreloadingStatus(bool enabled) override
    {
        // The state is part of the entry, so a test can check where a switch fell relative to
        // Resume.
        calls << (enabled ? QStringLiteral("Preload on") : QStringLiteral("Preload off"));
    }
    QCoro::Task<void> OnAppResume() override
    {
        calls << QStringLiteral("Resume");
        co_return;
    }
    QCoro::Task<void> MemorizeScrollOffsets() override
    {
        calls << QStringLiteral("Memorize");
        co_return;
    }
};

// The application objects on a fresh settings record, with or without the QML window.
class Shell
{
public:
    explicit Shell(bool withWindow)
    {
        Common::Strings::LoadTranslations();
        Model::Settings fresh;
        // The fields are copied into the one shared instance. This comes before the app is
        // created, so the app does not start on values left by an earlier test.
        Model::Settings::Instance().SetFields(fresh);
        services = std::make_shared<FakeServices>();
        app = std::make_unique<App::App>(services);
        if (withWindow) {
            engine = std::make_unique<QQmlApplicationEngine>();
            Common::QmlEngineSetup::Prepare(*engine);
            engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Vellix/Main.qml")));
            // If the QML fails to load there is no root object and window stays null, which tests
            // can assert.
            if (!engine->rootObjects().isEmpty())
                window = qobject_cast<QQuickWindow*>(engine->rootObjects().constFirst());
            app->AttachWindow(window);
        }
    }
    ~Shell()
    {
        // Open dialogs go first, while the app still exists. The engine, which owns the window and
        // its items, goes before the app objects they show, and WindowManager then drops its
        // pointer to the destroyed window.
        auto* dialogs = Common::DialogService::Instance();
        // Dismissing one dialog may let a waiting one open, hence the loop.
        while (dialogs->IsOpen())
            dialogs->Dismiss();
        engine.reset();
        app.reset();
        Common::WindowManager::SetWindow(nullptr);
    }

    AppCode* Code() const { return app->Code(); }
    Controls::MainPage* Page() const { return Code()->GetMainPage(); }
    // Null as long as there is no main page, for example before the launch.
    Controls::Frame* Frame() const { return Page() ? Page()->ContentFrame() : nullptr; }

    void Launch(const QString& arguments = {},
                Common::ApplicationExecutionState state = Common::ApplicationExecutionState::NotRunning)
    {
        // Returns only when the launch has ended, so it is no use with a closed gate or a question
        // that the test still has to answer.
        VellixTest::Await(app->OnLaunched({arguments, state}));
    }

    QQuickItem* Find(const QString& name) const
    {
        if (!window)
            return nullptr;
        // Starts one level above the content item if it has a parent, so that its siblings are
        // searched too.
        QQuickItem* root = window->contentItem()->parentItem() ? window->contentItem()->parentItem()
                                                               : window->contentItem();
        return FindIn(root, name);
    }

    static QQuickItem* FindIn(QQuickItem* item, const QString& name)
    {
        if (!item)
            return nullptr;
        // isVisible() also takes the parents into account, so an item inside a hidden page is not
        // found. A search for it then returns null, which the tests use to show that something is
        // off the screen.
        if (item->objectName() == name && item->isVisible())
            return item;
        // Goes depth first, so with equal names the first visible item in child order wins.
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = FindIn(child, name))
                return found;
        return nullptr;
    }

    std::shared_ptr<FakeServices> services;
    std::unique_ptr<App::App> app;
    std::unique_ptr<QQmlApplicationEngine> engine;
    // Owned by the engine, and null in a Shell without a window.
    QQuickWindow* window = nullptr;
};

inline QString BookArgument(const QUuid& id)
{
    // The form is "book-" and the bare id. QUuid would put braces around it by default, so
    // WithoutBraces is needed to match.
    return QStringLiteral("book-") + id.toString(QUuid::WithoutBraces);
}

inline QString ShelfArgument(const QUuid& id)
{
    return QStringLiteral("shelf-") + id.toString(QUuid::WithoutBraces);
}

} // namespace ShellTest
