#pragma once
#include "Common/ActivationArguments.h"
#include "Controls/ExtendedSplash.h"
#include "Controls/IReadPage.h"
#include "Controls/MainPage.h"
#include "Framework/Utils/Event.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <memory>

class QQmlEngine;
class QJSEngine;

namespace Quillbeck::Vellix::App {

namespace Common {
class AppServices;
}
class App;

// The application's life cycle: launch with the extended splash, the model's start-up (once
// per process), the first page, file and sign-in activations, suspension and resume. The
// window shows WindowContent: the splash or the main page.
class AppCode : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(WindowContentKind WindowContent READ WindowContent NOTIFY WindowContentChanged)
    Q_PROPERTY(Quillbeck::Vellix::App::Controls::ExtendedSplash* Splash READ Splash NOTIFY WindowContentChanged)
    Q_PROPERTY(Quillbeck::Vellix::App::Controls::MainPage* MainPage READ GetMainPage NOTIFY WindowContentChanged)
    Q_PROPERTY(bool WindowActivated READ WindowActivated NOTIFY WindowActivatedChanged)
    Q_PROPERTY(bool IsLibraryEmpty READ IsLibraryEmpty NOTIFY WindowContentChanged)
public:
    enum class WindowContentKind { NoContent, SplashContent, MainContent };
    Q_ENUM(WindowContentKind)

    AppCode(App* app, std::shared_ptr<Common::AppServices> services, QObject* parent = nullptr);
    ~AppCode() override;

    static AppCode* Current();
    static AppCode* create(QQmlEngine*, QJSEngine*);

    QCoro::Task<void> OnLaunched(Common::LaunchActivatedEventArgs args);
    QCoro::Task<void> OnFileActivated(Common::FileActivatedEventArgs args);
    QCoro::Task<void> OnActivated(Common::ProtocolActivatedEventArgs args);

    // The model's start-up. Runs its steps once per process; a call while they run awaits
    // them, a call after they succeeded returns at once. A failed start-up may be retried.
    QCoro::Task<void> InitializeApp();
    bool IsInitialized() const { return _initState == InitState::Done; }
    int InitializationRuns() const { return _initializationRuns; }

    QCoro::Task<void> App_Suspending();
    QCoro::Task<void> App_Resuming();
    void Current_VisibilityChanged(bool visible);
    // What hiding the window does: the live tile, and the reading page keeps its position.
    QCoro::Task<void> OnWindowHidden();
    // Starts the live tile of the saved context: the books being read, or the book being
    // read. Never fails.
    void UpdateAppTile();
    // Ends when no live-tile update started by UpdateAppTile is still running.
    QCoro::Task<void> WaitForTileUpdates();
    int PendingTileUpdates() const { return _pendingTileUpdates; }
    Controls::IReadPage* GetCurrentReadPage() const;
    void RefreshLibrary();

    // The first page of a launch (or the page a later tile launch names) in `frame`, and the
    // main page around it.
    QCoro::Task<void> ContinueNavigation(Common::LaunchArgument argument, Controls::Frame* frame);
    QCoro::Task<void> StartupNoticesJob();
    void ActivateWindow();

    WindowContentKind WindowContent() const { return _windowContent; }
    Controls::ExtendedSplash* Splash() const { return _splash; }
    Controls::MainPage* GetMainPage() const { return _mainPage; }
    bool WindowActivated() const { return _windowActivated; }
    bool IsLibraryEmpty() const;
    Common::AppServices* Services() const { return _services.get(); }

    // Delay of the text notification after the first page (shortened by tests).
    int TextNotificationDelayMs = 10000;

Q_SIGNALS:
    void WindowContentChanged();
    void WindowActivatedChanged();
    void InitializeFinished();
    void LaunchFinished();
    void TileUpdatesFinished();

private:
    // Runs a live-tile update, counted so that quitting can wait for it.
    static QCoro::Task<void> TrackTileUpdate(QPointer<AppCode> self, QCoro::Task<void> update);

    enum class InitState { NotStarted, Running, Done };

    QCoro::Task<void> RunInitializeSteps();
    // Awaits a start-up step; with tolerateFailure its failure is logged and the start goes on.
    static QCoro::Task<void> RunStep(QCoro::Task<void> step, const char* what, bool tolerateFailure);
    // Tells the user, once, what the storage start-up found (a damaged database, no room).
    void ShowStorageNotices();
    void ShowDataMigrationProgress();
    void ShowSignInFailure();
    // After the storage start-up rewrote the OneDrive folders: asks the user to sign in to
    // OneDrive again, and starts the sign-in on yes. Never throws.
    QCoro::Task<void> AskOneDriveSignIn();
    QCoro::Task<void> WaitForLaunch();
    Controls::MainPage* InstallMainPage(Controls::Frame* frame, bool menuVisible);
    Controls::MainPage* EnsureMainPage();
    void SetWindowContent(WindowContentKind kind);
    void NavigateGuarded(Controls::Frame* frame, const QString& page, const QVariant& parameter);

    App* _app;
    std::shared_ptr<Common::AppServices> _services;
    InitState _initState = InitState::NotStarted;
    int _initializationRuns = 0;
    int _pendingTileUpdates = 0;
    bool _launchInProgress = false;
    WindowContentKind _windowContent = WindowContentKind::NoContent;
    QPointer<Controls::ExtendedSplash> _splash;
    QPointer<Controls::MainPage> _mainPage;
    bool _windowActivated = false;
    Framework::Utils::EventSubscription _oneDriveSignInRequest;
};

} // namespace Quillbeck::Vellix::App
