/*
 * Runs the application shell in-process against service doubles and checks how it reacts to being
 * activated and to being hidden, resumed or quit. An activation, whether a file, a redirect
 * address or the arguments of a second start, goes through shell.app, and the result is read back
 * from the frame's current page, its parameter and its back stack. The life-cycle tests hide, show
 * or close the window, or raise signals, and count the pushes, pulls and tile updates that the
 * doubles record. Much of this finishes asynchronously, so the tests wait with Await or SpinUntil,
 * and a Gate holds a service call open where the order matters. Sign-in receivers and the
 * thumbnail generator are registered outside the Shell object, so a test that sets one has to have
 * it removed again.
 */
#include "ShellFixture.h"

#include "AppQuitSignals.h"
#include "Common/FolderPickerNavigationData.h"
#include "Common/SignInRedirects.h"
#include "Common/StartScreenManager.h"
#include "Common/SingleInstance.h"
#include "Framework/Utils/ThreadHelper.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <csignal>

using namespace ShellTest;
using Common::PageNames::ManageContent;
using Common::PageNames::Read;
using Common::PageNames::Shelf;

namespace {

// Creates the file under "outside" in the test data root and returns its path. The two bytes
// written are no complete book, so a test using it can depend on the name and its ending but not
// on readable content. The check is an EXPECT because the ASSERT macros need a function that
// returns void.
QString MakeFile(const QString& name)
{
    const QString folder = VellixTest::DataRoot() + QStringLiteral("/outside");
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("PK");
    return file.fileName();
}

// There is no Launch call here: the file is the first activation the shell gets, so this one call
// has to bring up the window and open the book.
TEST(FileActivation, OpensAnIsolatedBookWithoutTheSplash)
{
    Shell shell(true);
    shell.services->needsMigration = true; // the migration text needs a splash page: none here
    // Records each content change, because a splash that was shown briefly would no longer be
    // visible in the final state. The connection has to be made before the activation starts.
    QList<AppCode::WindowContentKind> shown;
    QObject::connect(shell.Code(), &AppCode::WindowContentChanged,
                     [&] { shown << shell.Code()->WindowContent(); });
    const QString path = MakeFile(QStringLiteral("Standalone.cbz"));
    VellixTest::Await(shell.app->OnFileActivated({{path}}));

    EXPECT_FALSE(shown.contains(AppCode::WindowContentKind::SplashContent));
    EXPECT_EQ(shell.services->Count(QStringLiteral("SubscribeDataMigrationProgress")), 0);
    ASSERT_EQ(shell.Frame()->CurrentSourcePageType(), Read);
    const auto book = Common::BookParameter(shell.Frame()->CurrentParameter());
    ASSERT_NE(book, nullptr);
    EXPECT_TRUE(book->IsIsolatedFile());
    EXPECT_EQ(book->IsolatedFilePath(), path);
    EXPECT_TRUE(shell.Code()->WindowActivated());
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return shell.window->isVisible(); }));
    // The reading page takes the file.
    EXPECT_TRUE(VellixTest::SpinUntil([&] {
        // Looked up again on each turn of the loop, since the page may not exist yet, and its
        // property may be filled in later than the page appears.
        auto* page = shell.Find(QStringLiteral("ReadPage"));
        return page && page->property("NavigationParameterText").toString() == path;
    }));
}

// The launch leaves the shelf page with an empty back stack. Opening One.cbz makes the depth 1 and
// Two.pdf makes it 2, so both files went through the same frame. The unchanged page pointer and
// the single LoadSettings call show that start-up did not run again.
TEST(FileActivation, WhileRunningOnlyNavigatesTheShownMainPage)
{
    Shell shell(false);
    shell.Launch();
    auto* page = shell.Page();
    VellixTest::Await(shell.app->OnFileActivated({{MakeFile(QStringLiteral("One.cbz"))}}));
    VellixTest::Await(shell.app->OnFileActivated({{MakeFile(QStringLiteral("Two.pdf"))}}));
    EXPECT_EQ(shell.Page(), page);
    EXPECT_EQ(shell.Code()->InitializationRuns(), 1);
    EXPECT_EQ(shell.services->Count(QStringLiteral("LoadSettings")), 1);
    EXPECT_EQ(shell.Frame()->CurrentSourcePageType(), Read);
    EXPECT_EQ(shell.Frame()->BackStackDepth(), 2);
    EXPECT_TRUE(Common::BookParameter(shell.Frame()->CurrentParameter())->IsolatedFilePath().endsWith("Two.pdf"));
    // Nothing at all: nothing happens.
    VellixTest::Await(shell.app->OnFileActivated({}));
    EXPECT_EQ(shell.Frame()->BackStackDepth(), 2);
}

TEST(FileActivation, AFileThatIsNoBookEndsOnTheShelfPageAfterTheDialog)
{
    auto* dialogs = Common::DialogService::Instance();
    const QString folder = VellixTest::DataRoot() + QStringLiteral("/outside/a folder");
    QDir().mkpath(folder);
    // Two inputs that are no book: a file with another ending, and an existing folder, whose path
    // also contains a space. Each gets a fresh Shell, so the second case does not start from the
    // first one's page.
    for (const QString& path : {MakeFile(QStringLiteral("notes.txt")), folder}) {
        SCOPED_TRACE(path.toStdString());
        Shell shell(false);
        // The task is kept rather than awaited, so that the dialog can be inspected and answered
        // while the activation is still under way. It is awaited after the answer.
        auto activation = shell.app->OnFileActivated({{path}});
        ASSERT_TRUE(VellixTest::SpinUntil([&] { return dialogs->IsOpen(); }));
        EXPECT_EQ(dialogs->Title(), Common::Strings::Get("Launch_CantOpenFileTitle"));
        EXPECT_EQ(dialogs->Content(), Common::Strings::Get("Launch_CantOpenFileDesc"));
        EXPECT_TRUE(shell.Code()->WindowActivated());
        dialogs->Choose(QStringLiteral("ok"));
        VellixTest::Await(std::move(activation));
        EXPECT_EQ(shell.Frame()->CurrentSourcePageType(), Shelf);
        // An invalid parameter means that the shelf page was opened plainly and the rejected path
        // was not passed on to it.
        EXPECT_FALSE(shell.Frame()->CurrentParameter().isValid());
    }
}

// The first start-up fails in the library step and its dialog is dismissed. The next file
// activation must run the initialization again, hence two runs, and then still go on to the book
// it was given.
TEST(FileActivation, RetriesAStartUpThatFailed)
{
    Shell shell(false);
    shell.services->failLibrary = true;
    shell.Launch();
    Common::DialogService::Instance()->Dismiss();
    shell.services->failLibrary = false;
    VellixTest::Await(shell.app->OnFileActivated({{MakeFile(QStringLiteral("Later.cbz"))}}));
    EXPECT_EQ(shell.Code()->InitializationRuns(), 2);
    EXPECT_TRUE(shell.Code()->IsInitialized());
    EXPECT_EQ(shell.Frame()->CurrentSourcePageType(), Read);
}

TEST(SecondStart, ForwardsItsArgumentsToTheRunningInstance)
{
    Shell shell(false);
    const auto shelf = shell.services->AddShelf(QStringLiteral("Manga"));
    shell.Launch();
    auto* page = shell.Page();

    // A folder of the user's own to meet in, as the runtime folder is.
    const QString name = VellixTest::DataRoot() + QStringLiteral("/forward");
    QDir().mkpath(name);
    // Set explicitly because the access rights mkpath gives a new folder depend on the umask of
    // the process.
    QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    Common::SingleInstance running(name);
    ASSERT_TRUE(running.Listen());
    QObject::connect(&running, &Common::SingleInstance::ActivationReceived, shell.app.get(), &App::App::OnForwarded);

    Common::SingleInstance second(name);
    // A true result says that the arguments were handed over, not that the shell has acted on
    // them. The navigation is therefore waited for separately.
    EXPECT_TRUE(VellixTest::Await(second.ForwardToRunning({ShelfArgument(shelf->Id)}, QStringLiteral("/"))));
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return Common::ShelfParameter(shell.Frame()->CurrentParameter()) == shelf; }));

    const QString path = MakeFile(QStringLiteral("Forwarded.cbz"));
    // The argument is a bare file name and the second parameter is its folder. The path expected
    // below is absolute, so the name must be resolved against the folder of the second start, not
    // against the working directory of the running instance.
    EXPECT_TRUE(VellixTest::Await(second.ForwardToRunning({QStringLiteral("Forwarded.cbz")}, QFileInfo(path).path())));
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return shell.Frame()->CurrentSourcePageType() == Read; }));
    EXPECT_EQ(Common::BookParameter(shell.Frame()->CurrentParameter())->IsolatedFilePath(), path);

    EXPECT_EQ(shell.Page(), page);
    EXPECT_EQ(shell.Code()->InitializationRuns(), 1);
}

// Receivers are registered per scheme outside the Shell, and those in these tests refer to local
// variables. Clearing them in TearDown also covers a test that an ASSERT ended early, which would
// otherwise leave a receiver with dangling references for the next one.
class Redirects : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (const QString& scheme : Common::Activation::RedirectSchemes())
            Common::SignInRedirects::Unregister(scheme);
    }
};

TEST_F(Redirects, ASignInInProgressFinishesOnTheContentPageOfTheSameMainPage)
{
    // Pairs a redirect address with the folder type that the content page must be opened for.
    struct Case
    {
        const char* redirect;
        int folderType;
    };
    // The addresses differ in shape on purpose: one carries its values in the fragment, the others
    // in the query, and the vellix.gdrive one has a path but no host. The receiver is looked up by
    // scheme, so each form must still parse to the right one.
    for (const Case& c : {Case{"vellix-dropbox://auth#access_token=t&state=s", 2},
                          Case{"vellix.gdrive:/oauth2redirect?code=c&state=s", 3},
                          Case{"vellix.onedrive://auth?code=c&state=s", 1}}) {
        SCOPED_TRACE(c.redirect);
        Shell shell(false);
        shell.Launch();
        // Puts a page on top of the shelf, so that the depth of 2 expected below stands for shelf
        // and settings, both kept beneath the content page.
        shell.Frame()->Navigate(Common::PageNames::Settings);
        auto* page = shell.Page();
        const QUrl redirect(QString::fromLatin1(c.redirect));
        QList<QUrl> delivered;
        // Returning true reports the sign-in as finished, which is what leads the shell to the
        // content page. The next test returns false and stays on the shelf.
        Common::SignInRedirects::Register(redirect.scheme(), [&](QUrl url) -> QCoro::Task<bool> {
            delivered << url;
            co_return true;
        });
        VellixTest::Await(shell.app->OnActivated({redirect}));
        EXPECT_EQ(delivered, QList<QUrl>{redirect});
        EXPECT_EQ(shell.Page(), page); // no second main page with subscriptions of its own
        ASSERT_EQ(shell.Frame()->CurrentSourcePageType(), ManageContent);
        const auto data = shell.Frame()->CurrentParameter().value<Common::FolderPickerNavigationData>();
        EXPECT_EQ(data.CancelAction, Common::FolderPickerNavigationData::CancelActionKind::GoToManageContent);
        EXPECT_EQ(data.FolderType, c.folderType);
        EXPECT_EQ(shell.Frame()->BackStackDepth(), 2); // the earlier pages stay
        // The receiver refers to this round's delivered list, so it must be gone before the round
        // ends.
        Common::SignInRedirects::Unregister(redirect.scheme());
    }
}

// The three addresses stop at different points: the first has a known scheme but no receiver, the
// second is an ordinary web address, and the third reaches the receiver, which turns it down. That
// is why delivered ends at 1 while the page and the back stack stay as they were.
TEST_F(Redirects, NothingHappensForARedirectNobodyWaitsFor)
{
    Shell shell(false);
    shell.Launch();
    int delivered = 0;
    Common::SignInRedirects::Register(QStringLiteral("vellix.gdrive"), [&](QUrl) -> QCoro::Task<bool> {
        ++delivered;
        co_return false; // not the sign-in it started (state differs)
    });
    for (const char* uri : {"vellix-dropbox://auth#access_token=x", "https://example.org/?code=1",
                            "vellix.gdrive:/oauth2redirect?code=c&state=forged"}) {
        VellixTest::Await(shell.app->OnActivated({QUrl(QString::fromLatin1(uri))}));
        EXPECT_EQ(shell.Frame()->CurrentSourcePageType(), Shelf) << uri;
    }
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(shell.Frame()->BackStackDepth(), 0);
}

TEST_F(Redirects, AFailingSignInIsShown)
{
    Shell shell(false);
    shell.Launch();
    Common::SignInRedirects::Register(QStringLiteral("vellix.onedrive"), [](QUrl) -> QCoro::Task<bool> {
        // Makes the receiver suspend before it throws, so the error arises after a resumption and
        // has to travel through the awaited tasks to reach the dialog.
        co_await Quillbeck::Framework::Utils::ThreadHelper::Sleep(1);
        throw std::runtime_error("token endpoint refused");
    });
    VellixTest::Await(shell.app->OnActivated({QUrl(QStringLiteral("vellix.onedrive://auth?code=1&state=2"))}));
    auto* dialogs = Common::DialogService::Instance();
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return dialogs->IsOpen(); }));
    EXPECT_EQ(dialogs->Title(), Common::Strings::Get("ManageContent_RemoteFolderFailedConnectionTitle"));
    EXPECT_EQ(shell.Frame()->CurrentSourcePageType(), Shelf);
}

TEST(LifeCycle, HidingSuspendsShowingResumes)
{
    Shell shell(true);
    shell.Launch();
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return shell.window->isVisible(); }));
    FakeReadPage reader;
    shell.Frame()->Navigate(Read, QVariant::fromValue(shell.services->AddBook(QStringLiteral("Open"))));
    // Puts a recording double in place of the real reading page, while the frame still reports
    // Read as its page type. The double is a local that dies before the shell, so the content must
    // be cleared before the test ends.
    shell.Frame()->SetContent(&reader);
    // Taken as a baseline because the launch may already have refreshed the library. Resuming must
    // add exactly one.
    const int refreshesBefore = shell.services->refreshes;

    shell.window->hide();
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return shell.services->pushes == 1; }));
    EXPECT_TRUE(shell.app->IsSuspended());
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return reader.calls.contains(QStringLiteral("Memorize")); }));
    EXPECT_TRUE(reader.calls.contains(QStringLiteral("Preload off")));
    EXPECT_EQ(shell.services->tiles, 1);

    shell.window->show();
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return shell.services->pulls == 1; }));
    // Statuses that other devices pushed meanwhile are dated when they were read: the
    // resume pull must not skip those older than the last sync.
    EXPECT_EQ(shell.services->pullsOfEveryRecord, 1);
    EXPECT_FALSE(shell.app->IsSuspended());
    EXPECT_EQ(shell.services->refreshes, refreshesBefore + 1);
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return reader.calls.contains(QStringLiteral("Resume")); }));
    shell.Frame()->SetContent(nullptr);
}

// Calls the suspend and resume handlers directly, without a window. The push is counted although
// it fails, and its error must not leave App_Suspending. The frame is on the shelf, so both
// handlers also run with GetCurrentReadPage returning null.
TEST(LifeCycle, SuspensionCarriesOnWhenThePushFailsAndAwayFromTheReadingPage)
{
    Shell shell(false);
    shell.Launch();
    shell.services->failPush = true;
    Model::Settings::Instance().AutoRefreshLibrary = false;
    EXPECT_NO_THROW(VellixTest::Await(shell.Code()->App_Suspending()));
    EXPECT_EQ(shell.services->pushes, 1);
    const int refreshes = shell.services->refreshes;
    VellixTest::Await(shell.Code()->App_Resuming());
    EXPECT_EQ(shell.services->refreshes, refreshes); // automatic refresh is off
    EXPECT_EQ(shell.services->pulls, 1);
    EXPECT_EQ(shell.Code()->GetCurrentReadPage(), nullptr);
}

// Counts the close requests a window receives.
class CloseCounter : public QObject
{
public:
    int closes = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            ++closes;
        // False lets the event go on to the window, so counting does not change how the close
        // request is handled.
        return false;
    }
};

TEST(LifeCycle, QuittingWhileHiddenWaitsForThePendingPush)
{
    Shell shell(true);
    shell.Launch();
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return shell.window->isVisible(); }));
    Gate gate;
    // Keeps the push unfinished until the gate opens, so the quit request arrives while it is
    // still pending.
    shell.services->pushGate = &gate;
    shell.window->hide();
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return shell.services->pushes == 1; }));
    ASSERT_TRUE(shell.app->IsSuspended());

    CloseCounter counter;
    shell.window->installEventFilter(&counter);
    QCloseEvent request;
    // The event is delivered before sendEvent returns and brings the counter to 1. A count above 1
    // therefore means a further close request, which comes from the shell once it has finished its
    // work.
    QCoreApplication::sendEvent(shell.window, &request);
    // The window is closed (and the process quits) only once the reading statuses are out.
    EXPECT_FALSE(VellixTest::SpinUntil([&] { return counter.closes > 1; }, std::chrono::milliseconds(300)));
    gate.Open();
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return counter.closes > 1; }));
    shell.window->removeEventFilter(&counter);
}

TEST(LifeCycle, QuittingFromTheReadingPageKeepsItsPosition)
{
    Shell shell(true);
    shell.Launch();
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return shell.window->isVisible(); }));
    FakeReadPage reader;
    shell.Frame()->Navigate(Read, QVariant::fromValue(shell.services->AddBook(QStringLiteral("Open"))));
    shell.Frame()->SetContent(&reader);

    // Here the window is closed while still shown, so the quit itself has to do what hiding does
    // in the earlier test.
    QCloseEvent request;
    QCoreApplication::sendEvent(shell.window, &request);
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return shell.services->pushes == 1; }));
    // Checked without waiting: when the push has been counted, the page must already have
    // memorized its position, or the pushed status could miss it.
    EXPECT_TRUE(reader.calls.contains(QStringLiteral("Memorize")));
    EXPECT_TRUE(reader.calls.contains(QStringLiteral("Preload off")));
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return shell.services->tiles == 1; }));
    shell.Frame()->SetContent(nullptr);
}

TEST(LifeCycle, QuitSignalsTakeTheQuitPathOfClosingTheWindow)
{
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        Shell shell(true);
        shell.Launch();
        ASSERT_TRUE(VellixTest::SpinUntil([&] { return shell.window->isVisible(); }));
        FakeReadPage reader;
        shell.Frame()->Navigate(Read, QVariant::fromValue(shell.services->AddBook(QStringLiteral("Open"))));
        shell.Frame()->SetContent(&reader);
        // Created anew for each signal and destroyed at the end of the round, so the handlers are
        // installed and removed three times.
        AppQuitSignals quitSignals;
        ASSERT_TRUE(quitSignals.IsInstalled());
        QObject::connect(&quitSignals, &AppQuitSignals::QuitRequested, shell.app.get(), &App::App::RequestQuit);
        CloseCounter counter;
        shell.window->installEventFilter(&counter);

        // Without the handler the test process would end here.
        ASSERT_EQ(::raise(signalNumber), 0);
        ASSERT_TRUE(VellixTest::SpinUntil([&] { return shell.services->pushes == 1; }));
        EXPECT_TRUE(shell.app->IsQuitting());
        EXPECT_TRUE(reader.calls.contains(QStringLiteral("Memorize")));
        EXPECT_TRUE(reader.calls.contains(QStringLiteral("Preload off")));
        // The window closes once the quit path is through; a second signal starts nothing new.
        ASSERT_EQ(::raise(signalNumber), 0);
        // One close is enough here, unlike in the tests that send a QCloseEvent themselves,
        // because the test adds none of its own to the count.
        EXPECT_TRUE(VellixTest::SpinUntil([&] { return counter.closes > 0; }));
        // The condition is never true, so this runs the event loop for the full time and gives a
        // second push the chance to show up.
        VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(100));
        EXPECT_EQ(shell.services->pushes, 1);
        shell.window->removeEventFilter(&counter);
        shell.Frame()->SetContent(nullptr);
    }
    // Gone with its owner: the default handling is back (checked without raising it).
    struct sigaction current {};
    // With a null new action, sigaction changes nothing and just reports the handler in place.
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &current), 0);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

TEST(LifeCycle, SuspendingOnTheSplashStillPushes)
{
    Shell shell(false);
    Gate gate;
    shell.services->libraryGate = &gate;
    // The library gate is still closed, so this launch stays pending on the start-up screen while
    // the suspension runs to its end beside it. The gate has to be opened before the launch is
    // awaited, or that wait would not finish.
    auto launch = shell.app->OnLaunched({});
    VellixTest::Await(shell.Code()->App_Suspending());
    EXPECT_EQ(shell.services->pushes, 1);
    gate.Open();
    VellixTest::Await(std::move(launch));
}

} // namespace

namespace {

TEST(FirstStart, ARedirectAsTheFirstActivationBringsUpThePlainWindow)
{
    Shell shell(false);
    int delivered = 0;
    Common::SignInRedirects::Register(QStringLiteral("vellix.gdrive"), [&](QUrl) -> QCoro::Task<bool> {
        ++delivered;
        co_return false;
    });
    // Builds the activation as a first start from the command line would, with NotRunning as the
    // previous state. The receiver declines, so what remains is the normal start-up: one
    // initialization and the shelf page.
    VellixTest::Await(shell.app->Activate(Common::Activation::FromCommandLine(
        {QStringLiteral("vellix.gdrive:/oauth2redirect?code=c&state=s")}, QStringLiteral("/"),
        Common::ApplicationExecutionState::NotRunning)));
    Common::SignInRedirects::Unregister(QStringLiteral("vellix.gdrive"));
    EXPECT_EQ(shell.Code()->WindowContent(), AppCode::WindowContentKind::MainContent);
    EXPECT_EQ(shell.Frame()->CurrentSourcePageType(), Shelf);
    EXPECT_EQ(shell.Code()->InitializationRuns(), 1);
}

} // namespace

namespace {

TEST(LifeCycle, QuittingWaitsForThePendingLiveTile)
{
    Shell shell(true);
    shell.Launch();
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return shell.window->isVisible(); }));
    Gate gate;
    shell.services->tileGate = &gate;
    CloseCounter counter;
    shell.window->installEventFilter(&counter);
    // Closing while shown: hiding asks for the live tile, and the quit waits for it.
    QCloseEvent request;
    QCoreApplication::sendEvent(shell.window, &request);
    // Waits until the tile update has been asked for, so the 300 ms check that follows really
    // covers a pending update and not a quit that has yet to begin.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return shell.services->tiles > 0; }));
    EXPECT_FALSE(VellixTest::SpinUntil([&] { return counter.closes > 1; }, std::chrono::milliseconds(300)));
    gate.Open();
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return counter.closes > 1; }));
    // More than one update may have been asked for, so the finished ones are compared with the
    // requested ones instead of a fixed number.
    EXPECT_EQ(shell.services->tilesLanded, shell.services->tiles);
    shell.window->removeEventFilter(&counter);
}

TEST(LifeCycle, QuittingWaitsForTheReadingPagesTileUpdate)
{
    Shell shell(true);
    shell.Launch();
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return shell.window->isVisible(); }));
    // The reading page updates the tile through the start screen itself, not through the
    // shell; its pictures are still being made when the user quits.
    Gate gate;
    bool making = false;
    Common::StartScreenManager::SetThumbnailGenerator(
        [&gate, &making](Model::BookPtr, Common::StartScreenManager::ThumbnailSize) -> QCoro::Task<void> {
            making = true;
            co_await gate.Wait();
        });
    Model::BookPtr book = shell.services->AddBook(QStringLiteral("Open"));
    // The test keeps no handle on this task, so the shell can learn of it only through the start
    // screen manager, whose count of pending updates must be zero after the close.
    Quillbeck::Framework::Utils::ThreadHelper::FireAndForget(Common::StartScreenManager::UpdateAppTile(book), "tile");
    // The generator sets the flag just before it blocks on the gate. Quitting earlier could miss
    // the update altogether.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return making; }));

    CloseCounter counter;
    shell.window->installEventFilter(&counter);
    QCloseEvent request;
    QCoreApplication::sendEvent(shell.window, &request);
    EXPECT_FALSE(VellixTest::SpinUntil([&] { return counter.closes > 1; }, std::chrono::milliseconds(300)));
    gate.Open();
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return counter.closes > 1; }));
    EXPECT_EQ(Common::StartScreenManager::PendingTileUpdates(), 0);
    shell.window->removeEventFilter(&counter);
    // The generator refers to the local gate and flag, so it is removed before they go out of
    // scope.
    Common::StartScreenManager::SetThumbnailGenerator({});
}

} // namespace
