/*
 * Carries an activation through to a visible page, and looks after the reading state when the
 * window hides or returns. A launch puts up the splash and runs the start-up steps;
 * ContinueNavigation turns a launch argument or the saved context into a page and sees that the
 * main page stands around it. File and sign-in activations wait for a launch under way and then
 * use the same main page. _launchInProgress and _initState decide whether a caller runs, waits or
 * goes straight on. The coroutines can outlive the object, so they keep a QPointer to it and test
 * that after a wait before touching members.
 */
#include "AppCode.h"

#include "Common/AppLog.h"
#include "Common/AppServices.h"
#include "Common/DialogService.h"
#include "Common/FolderPickerNavigationData.h"
#include "Common/KidsCornerHelper.h"
#include "Common/NotificationManager.h"
#include "Controls/ReleaseNotes.h"
#include "Common/SignInRedirects.h"
#include "Common/StartScreenManager.h"
#include "Common/Strings.h"
#include "Common/WindowManager.h"
#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Storage/ConnectorFactory.h"
#include "Model/Storage/StorageStartup.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <qcoro/qcorosignal.h>

// Defined here for both sources: App.cpp declares the same category and logs under this name too.
Q_LOGGING_CATEGORY(lcApp, "vellix.app")

namespace Quillbeck::Vellix::App {

using namespace Common;
using Controls::Frame;
using Controls::MainPage;
using Framework::Utils::ThreadHelper;
namespace Pages = Common::PageNames;

namespace {
// A QPointer, so the entry turns null by itself when the AppCode is destroyed and needs no reset
// in the destructor.
QPointer<AppCode>& CurrentAppCode()
{
    static QPointer<AppCode> current;
    return current;
}

// Rethrows the exception to learn its type, which is why the pointer must not be null: rethrowing
// a null one is undefined. Both calls in OnLaunched stand behind a test of it.
QString Describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}
} // namespace

// Without services from the caller it makes its own, so _services is set from here on.
AppCode::AppCode(App* app, std::shared_ptr<AppServices> services, QObject* parent)
    : QObject(parent), _app(app), _services(services ? std::move(services) : std::make_shared<AppServices>())
{
    // The newest instance wins: constructing a second AppCode replaces what Current returns.
    CurrentAppCode() = this;
    QPointer<AppCode> self(this);
    // The handler goes through the QPointer, not through this, so a request that arrives once the
    // object is gone does nothing. The question itself runs detached, as the event's source cannot
    // wait for the user's answer.
    _oneDriveSignInRequest = Framework::Utils::EventSubscription(
        Model::Storage::StorageStartup::OneDriveSignInRequested(), [self] {
            if (self)
                ThreadHelper::FireAndForget(self->AskOneDriveSignIn(), "OneDrive sign-in question");
        });
}

AppCode::~AppCode() = default;

AppCode* AppCode::Current()
{
    return CurrentAppCode();
}

// Factory with the signature QML expects for a singleton. The engine would otherwise take over the
// object it is given and delete it with itself, though C++ owns it; hence the explicit
// CppOwnership. Returns null when no AppCode exists.
AppCode* AppCode::create(QQmlEngine*, QJSEngine*)
{
    AppCode* current = Current();
    if (current)
        QJSEngine::setObjectOwnership(current, QJSEngine::CppOwnership);
    return current;
}

// ---- activations ------------------------------------------------------------------------

QCoro::Task<void> AppCode::OnLaunched(LaunchActivatedEventArgs args)
{
    const LaunchArgument argument = LaunchArgument::Parse(args.Arguments);
    const bool running = args.PreviousExecutionState == ApplicationExecutionState::Running
        || args.PreviousExecutionState == ApplicationExecutionState::Suspended;
    // A start forwarded by App arrives as Running or Suspended. Unless it names a book or shelf it
    // ends here, before the launch is counted or the current page is left.
    if (running && !argument.NamesBookOrShelf())
        co_return;

    QPointer<AppCode> self(this);
    if (_launchInProgress || _mainPage) {
        // The application shows its pages already: a tile launch only navigates.
        co_await WaitForLaunch();
        // Checked again after the wait: the launch may have ended without a main page, and the
        // next lines need its frame.
        if (!self || !_mainPage)
            co_return;
        _services->IncrementLaunchCount();
        // Navigates the frame the main page already has, so InstallMainPage finds its page again
        // and builds no second one.
        co_await ContinueNavigation(argument, _mainPage->ContentFrame());
        if (self)
            ActivateWindow();
        co_return;
    }

    // Set before the first wait. An activation that arrives while the start-up runs then sees the
    // launch and waits for it, and does not put up a second splash.
    _launchInProgress = true;
    _splash = new Controls::ExtendedSplash(this, this);
    SetWindowContent(WindowContentKind::SplashContent);
    // Should the splash image never report, the window still shows.
    QTimer::singleShot(3000, this, [this] {
        // ActivateWindow also asks for the focus, so a timer that fires after the window came up
        // must not call it again: it would pull the window to the front three seconds into the
        // launch.
        if (!_windowActivated)
            ActivateWindow();
    });

    // A failure is kept and the launch goes on: the splash must still go and LaunchFinished must
    // still be sent, or whoever sits in WaitForLaunch would stay there. It is stored because a
    // catch handler may not contain a co_await.
    std::exception_ptr failure;
    try {
        co_await InitializeApp();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        qCCritical(lcApp) << "Start-up failed:" << Describe(failure);
    _services->IncrementLaunchCount();
    if (_splash)
        co_await _splash->DismissExtendedSplash(argument);
    if (!self)
        co_return;
    // The flag falls before the signal, so a coroutine that wakes on it already finds the launch
    // over.
    _launchInProgress = false;
    Q_EMIT LaunchFinished();
    // Reported last, once the splash has been dismissed and the waiting activations have been
    // told.
    if (failure)
        DialogService::Instance()->ShowGenericError(Describe(failure));
}

QCoro::Task<void> AppCode::OnFileActivated(FileActivatedEventArgs args)
{
    if (args.Files.isEmpty())
        co_return;
    QPointer<AppCode> self(this);
    co_await WaitForLaunch();
    if (!self)
        co_return;
    // Carries the outcome out of the try block, since the dialog below is awaited and that is not
    // allowed inside a catch handler.
    bool opened = false;
    try {
        // Returns at once after a good launch. If the file is the first activation, or the
        // start-up failed before, the steps run here.
        co_await InitializeApp();
        if (!self)
            co_return;
        // Just the first file of the activation is opened; further ones are ignored.
        const QVariant book = _services->CreateIsolatedBook(args.Files.first());
        MainPage* page = EnsureMainPage();
        // Navigate can refuse by returning false as well as by throwing. Throwing here sends both
        // down the same path to the dialog and the shelf.
        if (!page->ContentFrame()->Navigate(Pages::Read, book))
            throw Framework::Utils::InvalidOperationException("The reading page was refused");
        ActivateWindow();
        opened = true;
    } catch (const std::exception& error) {
        qCWarning(lcApp) << "Cannot open the file:" << error.what();
    }
    if (opened || !self)
        co_return;
    // A file activation has no splash and no timer to bring the window up, so it is shown here
    // before a dialog is put over it.
    ActivateWindow();
    QList<DialogCommand> commands;
    commands.append(DialogCommand{Strings::Get("Library_UnableToOpenBookOk"), QStringLiteral("ok")});
    co_await DialogService::Instance()->ShowAsync(Strings::Get("Launch_CantOpenFileDesc"),
                                                  Strings::Get("Launch_CantOpenFileTitle"), std::move(commands));
    if (!self)
        co_return;
    // The failure may have come before a main page existed, for instance in InitializeApp, so one
    // is created if needed. Going to the shelf keeps it from standing empty behind the closed
    // dialog.
    NavigateGuarded(EnsureMainPage()->ContentFrame(), Pages::Shelf, {});
}

QCoro::Task<void> AppCode::OnActivated(ProtocolActivatedEventArgs args)
{
    const QString scheme = args.Uri.scheme();
    const int folderType = SignInRedirects::FolderTypeOf(scheme);
    // A negative type marks a scheme that belongs to no folder sign-in; it is ignored without a
    // log entry.
    if (folderType < 0)
        co_return;
    // Only the scheme is logged: the rest carries the sign-in's code or token.
    if (!SignInRedirects::IsWaiting(scheme)) {
        qCWarning(lcApp) << "Dropped a" << scheme << "redirect: no sign-in is waiting for it";
        co_return;
    }
    QPointer<AppCode> self(this);
    co_await WaitForLaunch();
    if (!self)
        co_return;
    bool connected = false;
    try {
        connected = co_await SignInRedirects::Deliver(args.Uri);
    } catch (const std::exception& error) {
        // connected stays false here, so after the dialog the method ends at the test below. The
        // error text is passed through Scrub because it could repeat parts of the redirect.
        qCWarning(lcApp) << "The" << scheme << "sign-in failed:" << Common::AppLog::Scrub(QString::fromUtf8(error.what()));
        if (self)
            ShowSignInFailure();
    }
    // A delivery that returns false without throwing also ends here, but with no dialog.
    if (!self || !connected)
        co_return;
    MainPage* page = EnsureMainPage();
    if (page->IsMenuCollapsed())
        co_await page->ShowMenu(false);
    // ShowMenu was a wait, in which the main page may have been replaced or lost. The navigation
    // below therefore reads _mainPage again and does not use page.
    if (!self || !_mainPage)
        co_return;
    FolderPickerNavigationData data;
    data.CancelAction = FolderPickerNavigationData::CancelActionKind::GoToManageContent;
    data.FolderType = folderType;
    NavigateGuarded(_mainPage->ContentFrame(), Pages::ManageContent, QVariant::fromValue(data));
    ActivateWindow();
}

namespace {
// Takes its strings by value: the callers do not wait for it, so the coroutine must own the texts
// for as long as the dialog is open. The answer is dropped.
QCoro::Task<void> ShowDialog(QString content, QString title)
{
    co_await DialogService::Instance()->ShowAsync(std::move(content), std::move(title), QList<DialogCommand>());
}
} // namespace

// An ordinary function that starts the dialog and returns, so that OnActivated can call it from
// its catch handler.
void AppCode::ShowSignInFailure()
{
    ThreadHelper::FireAndForget(ShowDialog(Strings::Get("ManageContent_RemoteFolderFailedConnectionDesc"),
                                           Strings::Get("ManageContent_RemoteFolderFailedConnectionTitle")),
                                "sign-in failure dialog");
}

namespace {
// Fixed English, as the storage start-up's other one-time notice.
const char* const OneDriveMigrationTitle = "OneDrive migrates to Graph API";
const char* const OneDriveMigrationText =
    "Microsoft is retiring the Live SDK through which this app reached your OneDrive, so OneDrive "
    "is now reached through the Microsoft Graph API. Until you allow the app to connect through "
    "this new interface, your OneDrive folders cannot be reached. Please sign in with the same "
    "OneDrive account as before.\n\nDo you want to do it now? You can also do it at any time later "
    "with the button that adds a OneDrive folder on the folder management screen. Once the app is "
    "allowed, you can cancel the rest of the process: your folders do not need to be added again.";
} // namespace

// Runs detached, started by the storage event. It waits for the launch, asks, and on a yes starts
// the connection; a failure at any of these points that is a std::exception ends in the sign-in
// failure dialog.
QCoro::Task<void> AppCode::AskOneDriveSignIn()
{
    QPointer<AppCode> self(this);
    bool failed = false;
    try {
        // Asked over the main page, not over the start-up screen.
        co_await WaitForLaunch();
        if (!self)
            co_return;
        // The second value of each command is what ShowAsync returns when it is chosen. The yes
        // button gives "0"; any other result, also from closing the dialog without a choice,
        // counts as no.
        QList<DialogCommand> commands{{Strings::Get("Library_ConfirmRemoveFolderYes"), QStringLiteral("0")},
                                      {Strings::Get("Library_ConfirmRemoveFolderNo"), QStringLiteral("1")}};
        const QString chosen = co_await DialogService::Instance()->ShowAsync(
            QString::fromUtf8(OneDriveMigrationText), QString::fromUtf8(OneDriveMigrationTitle), std::move(commands));
        if (chosen != QLatin1String("0") || !self)
            co_return;
        // Signed out since the rewrite: this opens the browser sign-in, and its redirect
        // brings the user to the content page to add a folder.
        auto connector = Model::Storage::ConnectorFactory::GetConnector(Model::FolderType::OneDrive);
        // Named before it is awaited, for the same compiler reason as the steps in
        // RunInitializeSteps.
        auto connect = connector->Connect();
        co_await std::move(connect);
    } catch (const std::exception& error) {
        qCWarning(lcApp) << "The OneDrive sign-in could not start:" << Common::AppLog::Scrub(QString::fromUtf8(error.what()));
        failed = true;
    }
    if (failed && self)
        ShowSignInFailure();
}

// ---- start-up ---------------------------------------------------------------------------

QCoro::Task<void> AppCode::InitializeApp()
{
    // One run of the steps serves every caller: Done returns at once, Running waits for the run
    // under way, and NotStarted begins one. A failed run goes back to NotStarted, so a later
    // activation tries again.
    if (_initState == InitState::Done)
        co_return;
    if (_initState == InitState::Running) {
        QPointer<AppCode> self(this);
        co_await qCoro(this, &AppCode::InitializeFinished);
        // InitializeFinished carries no result, so the waiter reads the outcome from the state,
        // which is set before the signal. The caller that ran the steps gets the original
        // exception; the waiters get this general one.
        if (!self || _initState != InitState::Done)
            throw Framework::Utils::InvalidOperationException("The start-up failed");
        co_return;
    }
    // No wait lies between the tests above and this line, so two callers cannot both begin a run.
    _initState = InitState::Running;
    ++_initializationRuns;
    QPointer<AppCode> self(this);
    std::exception_ptr failure;
    try {
        co_await RunInitializeSteps();
    } catch (...) {
        // Catches everything, not just std::exception: an exception that escaped here would leave
        // the state at Running and the waiting callers without their signal.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    _initState = failure ? InitState::NotStarted : InitState::Done;
    Q_EMIT InitializeFinished();
    // Comes before the rethrow, so the user also hears of storage trouble when the start-up
    // failed.
    ShowStorageNotices();
    if (failure)
        std::rethrow_exception(failure);
}

// The task is already under way when it arrives, as a QCoro task starts when it is called; its
// exception comes out at the co_await. With tolerateFailure a std::exception is logged and the
// next step can follow, anything else still passes through. The text in what is kept as a bare
// pointer, so it has to outlive the step: the callers pass literals.
QCoro::Task<void> AppCode::RunStep(QCoro::Task<void> step, const char* what, bool tolerateFailure)
{
    if (!tolerateFailure) {
        co_await std::move(step);
        co_return;
    }
    try {
        co_await std::move(step);
    } catch (const std::exception& error) {
        qCWarning(lcApp) << what << "failed while nothing can be saved:" << error.what();
    }
}

// Both notices can be due after one run, and then both dialogs are requested, the damaged database
// first. Neither is awaited, so the start-up does not hang on the user closing them.
void AppCode::ShowStorageNotices()
{
    const StorageNotices notices = _services->TakeStorageNotices();
    if (notices.DatabaseReset)
        ThreadHelper::FireAndForget(ShowDialog(Strings::Get("Startup_BooksDatabaseResetDesc"),
                                               Strings::Get("Startup_BooksDatabaseResetTitle")),
                                    "damaged database notice");
    if (notices.CannotSave)
        ThreadHelper::FireAndForget(ShowDialog(Strings::Get("Startup_CannotSaveDesc"),
                                               Strings::Get("Startup_CannotSaveTitle")),
                                    "read-only storage notice");
}

QCoro::Task<void> AppCode::RunInitializeSteps()
{
    auto services = _services; // the steps may outlive a replaced AppCode in tests
    QPointer<AppCode> self(this);
    // This and InitializeStorage are awaited without RunStep: whether failures are to be tolerated
    // is known only once the storage is up, so a failure in either ends the start-up.
    co_await services->LoadSettings();
    // Callables handed to an awaited call are named first: g++ 12 destroys a lambda
    // temporary of a co_await expression twice.
    if (co_await services->NeedsDataMigration()) {
        std::function<void()> showProgress = [self] {
            if (self)
                self->ShowDataMigrationProgress();
        };
        // Awaited, so that the subscription to the migration's progress is in place before
        // InitializeStorage begins.
        co_await ThreadHelper::DoOnUiThread(std::move(showProgress));
    }
    co_await services->InitializeStorage();
    // With a full or read-only data folder every save fails: the steps then load what
    // reads and go on, so that the user can still read.
    const bool tolerant = services->StorageCannotSave();
    // Each step is named before it is awaited (no temporary task inside a co_await).
    auto colours = RunStep(services->InitializeBooksAndShelvesColors(), "Colouring the books", tolerant);
    co_await std::move(colours);
    // Built only after the previous step was awaited. Since a task starts when it is created,
    // creating the tasks together and awaiting them afterwards would let the steps overlap.
    auto launch = RunStep(services->RecordLaunch(), "Counting the launch", tolerant);
    co_await std::move(launch);
    auto library = RunStep(services->LoadLibrary(), "Loading the library", tolerant);
    co_await std::move(library);
    auto sync = RunStep(services->InitializeSync(), "Starting the synchronisation", tolerant);
    co_await std::move(sync);
    auto version = RunStep(services->MigrateVersionIfRequired(), "Migrating the version", tolerant);
    co_await std::move(version);
    auto search = RunStep(services->ClearSearchSmartView(), "Clearing the search view", tolerant);
    co_await std::move(search);
    // Run on the UI thread because it asks the GUI for the screen. It holds the services and not
    // this object, so it works even if the AppCode has gone.
    std::function<void()> captureScale = [services] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const double ratio = screen ? screen->devicePixelRatio() : 1.0;
        // Adding 0.5 rounds to the nearest percent, as int() cuts off: 1.15 * 100 comes out just
        // below 115 and would give 114. Without a screen the ratio is 1.0 and the percentage 100.
        services->CaptureDisplayScale(ratio, int(ratio * 100 + 0.5));
    };
    co_await ThreadHelper::DoOnUiThread(std::move(captureScale));
    if (tolerant) {
        // A refresh and the downloads would only write (and fail): they wait for a start
        // with room, and the files stay as they are.
        qCWarning(lcApp) << "Nothing can be saved: no library refresh and no downloads at this start";
        co_return;
    }
    if (self)
        self->RefreshLibrary();
    // Awaited, unlike the refresh: InitializeApp does not reach Done until this returns. It goes
    // through the local services, so it runs with or without the AppCode.
    co_await services->ResumeAllDownloads();
}

void AppCode::ShowDataMigrationProgress()
{
    // A file activation starts without the splash page: then there is nothing to show.
    if (!_splash)
        return;
    // Shown without a number until the first report; a report of 42 then appends " [42%]".
    const QString text = Strings::Get("Library_OptimizingLibrary");
    _splash->ShowLoadingText(text);
    // The handler has to call a function that exists only once the subscription has returned. The
    // shared holder is captured empty and filled by the assignment.
    auto unsubscribe = std::make_shared<std::function<void()>>();
    QPointer<Controls::ExtendedSplash> splash = _splash;
    *unsubscribe = _services->SubscribeDataMigrationProgress([unsubscribe, splash, text](int progress) {
        // The holder is emptied before its content is called, so a second report of 100 does not
        // unsubscribe again, and the loop of handler and holder owning each other is broken. It is
        // still empty if 100 is reported during the subscribing itself, hence the second test.
        if (progress == 100 && *unsubscribe)
            std::exchange(*unsubscribe, {})();
        // The label is changed on the UI thread, whichever thread reports. The splash may be
        // deleted by then, as InstallMainPage drops it, so it is tested there and not here.
        ThreadHelper::FireAndForget(ThreadHelper::DoOnUiThread([splash, text, progress] {
                                        if (splash)
                                            splash->ShowLoadingText(Strings::Format(QStringLiteral("{0} [{1}%]"),
                                                                                    {text, QString::number(progress)}));
                                    }),
                                    "migration progress");
    });
}

void AppCode::RefreshLibrary()
{
    const std::optional<bool> automatic = _services->AutoRefreshLibrary();
    // Only an explicit no stops the refresh; a setting without a value counts as yes.
    if (automatic.has_value() && !*automatic)
        return;
    ThreadHelper::FireAndForget(_services->BackgroundRefresh(), "background library refresh");
}

// Navigates first and puts the main page around the frame afterwards, so the window does not
// switch to an empty frame. Book and shelf arguments install the page themselves and return; a web
// address and a plain start share the code at the end.
QCoro::Task<void> AppCode::ContinueNavigation(LaunchArgument argument, Frame* frameArgument)
{
    QPointer<Frame> frame = frameArgument;
    QPointer<AppCode> self(this);
    bool menuHidden = false;
    KidsCornerHelper::SetKidsCorner();

    switch (argument.ArgumentKind) {
    case LaunchArgument::Kind::Book: {
        try {
            // An argument of the book kind without a usable id is thrown into the handler below,
            // so it ends on the shelf like a failed navigation.
            if (argument.Id.isNull())
                throw Framework::Utils::FormatException("Not a book id: " + argument.Raw.toStdString());
            frame->Navigate(Pages::Read, _services->FindBook(argument.Id));
        } catch (const std::exception& error) {
            qCWarning(lcApp) << "Cannot open the book of the launch:" << error.what();
            NavigateGuarded(frame, Pages::Shelf, {});
        }
        // For a frame that is already shown, InstallMainPage returns the existing page and ignores
        // its second argument, so the menu is set by a separate call.
        MainPage* page = InstallMainPage(frame, true);
        co_await page->HideMenu(false);
        co_return;
    }
    case LaunchArgument::Kind::Shelf: {
        try {
            if (argument.Id.isNull())
                throw Framework::Utils::FormatException("Not a shelf id: " + argument.Raw.toStdString());
            frame->Navigate(Pages::Shelf, _services->FindShelf(argument.Id));
        } catch (const std::exception& error) {
            qCWarning(lcApp) << "Cannot open the shelf of the launch:" << error.what();
            NavigateGuarded(frame, Pages::Shelf, {});
        }
        MainPage* page = InstallMainPage(frame, true);
        if (page->IsMenuCollapsed())
            co_await page->ShowMenu(false);
        co_return;
    }
    case LaunchArgument::Kind::OpenUrl: {
        if (!argument.HasOpenableUrl()) {
            qCWarning(lcApp) << "Ignored a web address that is not an absolute http or https address";
        } else {
            // The user sees the address before it is opened. toDisplayString leaves out a password
            // contained in it.
            const QString content = Strings::Get("Notification_OpenUrlDesc") + QStringLiteral("\n\n")
                + argument.Url.toDisplayString();
            QList<DialogCommand> commands;
            commands.append(DialogCommand{Strings::Get("Yes"), QStringLiteral("yes")});
            commands.append(DialogCommand{Strings::Get("No"), QStringLiteral("no")});
            const QString chosen = co_await DialogService::Instance()->ShowAsync(
                content, Strings::Get("Notification_OpenUrlTitle"), std::move(commands), QStringLiteral("no"));
            if (!self)
                co_return;
            // Any answer but yes leaves the address unopened.
            if (chosen == QLatin1String("yes"))
                _services->LaunchUri(argument.Url);
        }
        // The window would otherwise show an empty frame.
        if (frame && !frame->HasCurrent())
            NavigateGuarded(frame, Pages::Shelf, {});
        break;
    }
    case LaunchArgument::Kind::None: {
        try {
            const SavedContext saved = _services->GetSavedContext();
            switch (saved.Context) {
            case SavedContextKind::Library:
                if (saved.ShelfId.isNull())
                    frame->Navigate(Pages::Shelf, QVariant::fromValue(VellixUITransition::InitialLaunch));
                else
                    frame->Navigate(Pages::Shelf);
                break;
            case SavedContextKind::Shelf: {
                const QVariant shelf = _services->FindShelf(saved.ShelfId);
                // If the shelf no longer exists, the shelf page is opened without a parameter.
                frame->Navigate(Pages::Shelf, shelf.isValid() ? shelf : QVariant());
                break;
            }
            case SavedContextKind::Read: {
                const QVariant book = _services->FindBook(saved.BookId);
                if (book.isValid()) {
                    // Set only when the book was found, so the library shown in place of a missing
                    // book keeps its menu.
                    menuHidden = true;
                    frame->Navigate(Pages::Read, book);
                } else {
                    // The book is gone (or was never in the library): the library, which
                    // says that the book could not be opened.
                    frame->Navigate(Pages::Shelf, QVariant::fromValue(VellixUITransition::ErrorCantOpenBook));
                }
                break;
            }
            default:
                frame->Navigate(Pages::Shelf);
            }
        } catch (const std::exception& error) {
            qCWarning(lcApp) << "Cannot restore the saved page:" << error.what();
            NavigateGuarded(frame, Pages::Shelf, {});
        }
        break;
    }
    }
    // The dialog above may have been open for long, and either object can have gone meanwhile.
    if (!self || !frame)
        co_return;
    // The page is installed unless the window already shows this very frame. In that case only a
    // collapsed menu is left to open, and a restored book leaves the menu as it is.
    if (_windowContent != WindowContentKind::MainContent || !_mainPage || _mainPage->ContentFrame() != frame) {
        InstallMainPage(frame, !menuHidden);
    } else if (_mainPage->IsMenuCollapsed() && !menuHidden) {
        co_await _mainPage->ShowMenu(false);
    }
}

// Shows at most one notice per run, and release notes go first: if there is one, the text
// notifications are not even fetched.
QCoro::Task<void> AppCode::StartupNoticesJob()
{
    try {
        auto services = _services;
        QPointer<AppCode> self(this);
        const QList<PendingNotification> releaseNotes = co_await services->GetReleaseNotes();
        if (!releaseNotes.isEmpty()) {
            // One release note per launch; it counts as shown once its popup is open.
            PendingNotification first = releaseNotes.first();
            ThreadHelper::FireAndForget(Controls::ReleaseNotes::Instance()->ShowAsync(first), "release notes");
            if (first.MarkDisplayed)
                first.MarkDisplayed();
            co_return;
        }
        const QList<PendingNotification> notifications = co_await services->GetTextNotifications();
        // The object is needed for the delay in the next line. After that wait the code uses only
        // locals and static calls, so it is not tested again.
        if (notifications.isEmpty() || !self)
            co_return;
        co_await ThreadHelper::Sleep(self->TextNotificationDelayMs);
        PendingNotification first = notifications.first();
        if (first.Content.isEmpty())
            co_return;
        const NotificationContent item = first.Content.first();
        // Without a notification service nothing was shown: the next launch tries again.
        const bool shown = NotificationManager::DisplayNotification(item.Text, NotificationDuration::Long,
                                                                    QUrl(item.ImageUri), QUrl(item.TargetLink));
        if (shown && first.MarkDisplayed)
            first.MarkDisplayed();
    } catch (const std::exception& error) {
        // Notices are a courtesy; a feed that fails shows nothing.
        qCInfo(lcApp) << "No start-up notice:" << error.what();
    } catch (...) {
    }
}

// ---- life cycle ---------------------------------------------------------------------------

QCoro::Task<void> AppCode::App_Suspending()
{
    // Stops the preloading, pushes the statuses, then waits for the tile. Each of the first two
    // catches its own std::exception, so that one failing does not keep the next from running. App
    // may call this again on quitting while an earlier call is still busy.
    auto services = _services;
    QPointer<AppCode> self(this);
    try {
        if (auto* page = GetCurrentReadPage())
            page->SetPreloadingStatus(false);
    } catch (const std::exception& error) {
        qCWarning(lcApp) << "Stopping the page preloading failed:" << error.what();
    }
    try {
        co_await services->PushAllSyncStatuses();
    } catch (const std::exception& error) {
        qCWarning(lcApp) << "Pushing the reading statuses failed:" << error.what();
    }
    // The live tile that hiding the window asked for lands before the process ends (the
    // caller bounds the wait).
    if (self)
        co_await self->WaitForTileUpdates();
}

QCoro::Task<void> AppCode::App_Resuming()
{
    auto services = _services;
    QPointer<AppCode> self(this);
    // Not awaited: the refresh runs beside the pull of the statuses.
    RefreshLibrary();
    try {
        // Every record: what other devices pushed while we slept is dated when it was read.
        co_await services->SynchronizeLocal(true);
    } catch (const std::exception& error) {
        qCWarning(lcApp) << "Pulling the reading statuses failed:" << error.what();
    }
    if (!self)
        co_return;
    try {
        // The page is looked up after the pull, so it is the one shown now, and it resumes with
        // the pulled statuses in place. A failed pull does not keep it from resuming.
        if (auto* page = GetCurrentReadPage())
            co_await page->OnAppResume();
    } catch (const std::exception& error) {
        qCWarning(lcApp) << "Resuming the reading page failed:" << error.what();
    }
}

void AppCode::Current_VisibilityChanged(bool visible)
{
    // Nothing to do on showing: App calls App_Resuming right after this, and the work is there.
    if (visible)
        return;
    ThreadHelper::FireAndForget(OnWindowHidden(), "hidden window");
}

// Started detached when the window hides, and awaited by App when it quits with the window still
// showing. The tile comes first, so its update is requested even if no reading page is open.
QCoro::Task<void> AppCode::OnWindowHidden()
{
    try {
        UpdateAppTile();
        Controls::IReadPage* page = GetCurrentReadPage();
        if (!page)
            co_return;
        // Stopped before the wait: a show that comes meanwhile resumes it, and nothing late
        // suspends it again.
        page->SetPreloadingStatus(false);
        auto memorize = page->MemorizeScrollOffsets();
        co_await std::move(memorize);
    } catch (const std::exception& error) {
        qCWarning(lcApp) << "Hiding failed:" << error.what();
    } catch (...) {
    }
}

// A library or shelf context puts the last read books on the tile, a reading context the one book;
// if that book is gone the tile stays as it was. The handlers here catch what fails before an
// update is under way, TrackTileUpdate what fails later.
void AppCode::UpdateAppTile()
{
    try {
        const Common::SavedContext saved = _services->GetSavedContext();
        switch (saved.Context) {
        case Common::SavedContextKind::Library:
        case Common::SavedContextKind::Shelf:
            ThreadHelper::FireAndForget(TrackTileUpdate(this, _services->UpdateAppTile(_services->GetLastReadBooks())),
                                        "live tile update");
            break;
        case Common::SavedContextKind::Read: {
            const QVariant book = _services->FindBook(saved.BookId);
            if (book.isValid())
                ThreadHelper::FireAndForget(TrackTileUpdate(this, _services->UpdateAppTile(book)), "live tile update");
            break;
        }
        }
    } catch (const std::exception& error) {
        qCWarning(lcApp) << "The live tile was not updated:" << error.what();
    } catch (...) {
    }
}

// Counts an update from its start to its end. The count rises before the first wait, so
// App_Suspending, which App calls right after hiding, already finds it. It works through self
// because the update may outlast the object.
QCoro::Task<void> AppCode::TrackTileUpdate(QPointer<AppCode> self, QCoro::Task<void> update)
{
    if (self)
        ++self->_pendingTileUpdates;
    try {
        co_await std::move(update);
    } catch (const std::exception& error) {
        qCWarning(lcApp) << "The live tile was not updated:" << error.what();
    } catch (...) {
    }
    // Reached after a failure too, so the count cannot stick. With two updates it goes 2, 1, 0,
    // and the signal is sent at 0 alone.
    if (self && --self->_pendingTileUpdates == 0)
        Q_EMIT self->TileUpdatesFinished();
}

QCoro::Task<void> AppCode::WaitForTileUpdates()
{
    QPointer<AppCode> self(this);
    // A loop, because another update may have begun by the time the waiter wakes. The object is
    // tested anew each time round.
    while (self && self->_pendingTileUpdates > 0)
        co_await qCoro(self.data(), &AppCode::TileUpdatesFinished);
    // The reading page's own update of the tile, started when the book opened, too.
    co_await Common::StartScreenManager::WaitForTileUpdates();
}

// Null unless the main page is the window's content, its frame is on the reading page and that
// page implements the interface; callers test the result before use.
Controls::IReadPage* AppCode::GetCurrentReadPage() const
{
    if (_windowContent != WindowContentKind::MainContent || !_mainPage || !_mainPage->ContentFrame())
        return nullptr;
    Frame* frame = _mainPage->ContentFrame();
    if (frame->CurrentSourcePageType() != Pages::Read)
        return nullptr;
    return qobject_cast<Controls::IReadPage*>(frame->Content());
}

// ---- window -------------------------------------------------------------------------------

void AppCode::ActivateWindow()
{
    if (auto* window = WindowManager::Window()) {
        if (!window->isVisible())
            window->show();
        window->requestActivate();
    }
    // Done once, even when no window is attached. The flag also keeps the splash timer in
    // OnLaunched from activating again.
    if (!_windowActivated) {
        _windowActivated = true;
        Q_EMIT WindowActivatedChanged();
    }
}

bool AppCode::IsLibraryEmpty() const
{
    return _services->IsLibraryEmpty();
}

// Returns at once when no launch is running. A launch whose start-up failed releases its waiters
// as well, so coming back does not mean that the start-up succeeded. Callers test their own
// QPointer afterwards.
QCoro::Task<void> AppCode::WaitForLaunch()
{
    if (_launchInProgress)
        co_await qCoro(this, &AppCode::LaunchFinished);
}

// Makes the frame the window's content. If the main page already has this frame it is kept and
// menuVisible is ignored; otherwise a new page, owned by this object, takes its place.
MainPage* AppCode::InstallMainPage(Frame* frame, bool menuVisible)
{
    if (_mainPage && _mainPage->ContentFrame() == frame) {
        SetWindowContent(WindowContentKind::MainContent);
        return _mainPage;
    }
    auto* page = new MainPage(frame, menuVisible, _services.get(), this);
    // Deleted later and not at once, since a signal handler or coroutine of the old page may still
    // be on the call stack.
    if (_mainPage)
        _mainPage->deleteLater();
    _mainPage = page;
    SetWindowContent(WindowContentKind::MainContent);
    if (_splash) {
        _splash->deleteLater();
        _splash = nullptr;
        // A second signal, as SetWindowContent sent its own while _splash was still set, or sent
        // none if the kind was unchanged. This one tells listeners that the splash is gone.
        Q_EMIT WindowContentChanged();
    }
    return page;
}

MainPage* AppCode::EnsureMainPage()
{
    if (_mainPage) {
        SetWindowContent(WindowContentKind::MainContent);
        return _mainPage;
    }
    // The new frame has no page yet, so the caller has to navigate it next.
    return InstallMainPage(new Frame(this), true);
}

void AppCode::SetWindowContent(WindowContentKind kind)
{
    // Setting the same kind again sends no signal, so callers may repeat the call freely.
    if (_windowContent == kind)
        return;
    _windowContent = kind;
    Q_EMIT WindowContentChanged();
}

// The last resort after a failed navigation, so it tries no further page: a std::exception is
// logged, a refusal returned by Navigate goes unnoticed, and a null frame is skipped.
void AppCode::NavigateGuarded(Frame* frame, const QString& page, const QVariant& parameter)
{
    if (!frame)
        return;
    try {
        frame->Navigate(page, parameter);
    } catch (const std::exception& error) {
        qCWarning(lcApp) << "Navigation to" << page << "failed:" << error.what();
    }
}

} // namespace Quillbeck::Vellix::App
