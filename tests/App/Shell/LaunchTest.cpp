/*
 * Drives the app's OnLaunched against FakeServices and checks what the shell shows and in what
 * order it calls the model. A test builds a Shell, prepares the fake model and the saved Settings,
 * launches, and then reads the frame's page and parameter, the open dialog or the recorded calls.
 * Settings and DialogService are shared by the whole process. The Shell constructor resets the
 * settings record, so a test must change settings after building the Shell and before launching.
 * Where the state during the start matters, a Gate holds LoadLibrary and the launch task is kept
 * and awaited only after Open().
 */
#include "ShellFixture.h"

#include "Common/FolderPickerNavigationData.h"

using namespace ShellTest;
using Common::PageNames::Read;
using Common::PageNames::Shelf;
using Common::VellixUITransition;

namespace {

// The gate splits the start in two. What is checked before Open() happens while LoadLibrary is
// suspended, and what is checked after Await() happens on a finished launch.
TEST(Launch, SplashWhileTheModelStartsThenTheFirstPage)
{
    Shell shell(true);
    ASSERT_NE(shell.window, nullptr);
    Gate gate;
    // The gate must be set before OnLaunched, because LoadLibrary looks at the pointer when it is
    // called and goes straight on if it is null.
    shell.services->libraryGate = &gate;
    // The task is kept rather than awaited, since it cannot finish before gate.Open().
    auto launch = shell.app->OnLaunched({});

    // This is read without waiting, so the splash content must already be set when OnLaunched
    // first hands control back.
    ASSERT_EQ(shell.Code()->WindowContent(), AppCode::WindowContentKind::SplashContent);
    // Find sees only visible items, so the test polls until the page has been built and shown.
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return shell.Find(QStringLiteral("ExtendedSplash")) != nullptr; }));
    // The splash page shows the window once its image is there.
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return shell.window->isVisible(); }));
    EXPECT_TRUE(shell.Find(QStringLiteral("splashProgressRing")) != nullptr);
    // Since Find skips hidden items, this says that no main page is on screen, not that none
    // exists.
    EXPECT_EQ(shell.Find(QStringLiteral("MainPage")), nullptr);

    gate.Open();
    VellixTest::Await(std::move(launch));
    ASSERT_EQ(shell.Code()->WindowContent(), AppCode::WindowContentKind::MainContent);
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return shell.Find(QStringLiteral("MainPage")) != nullptr; }));
    EXPECT_EQ(shell.Find(QStringLiteral("ExtendedSplash")), nullptr);
    EXPECT_EQ(shell.Frame()->CurrentSourcePageType(), Shelf);
    // An empty library shows its empty state in the shelf placeholder.
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return shell.Find(QStringLiteral("EmptyLibrary")) != nullptr; }));

    // The whole list is compared, so a step that is added, dropped, repeated or moved fails here.
    // SubscribeDataMigrationProgress is absent because needsMigration is false. Pushes, pulls and
    // tile updates would not show up, as the fake only counts them.
    EXPECT_EQ(shell.services->calls,
              (QStringList{"LoadSettings", "NeedsDataMigration", "InitializeStorage",
                           "InitializeBooksAndShelvesColors", "RecordLaunch", "LoadLibrary", "InitializeSync",
                           "MigrateVersionIfRequired", "ClearSearchSmartView", "CaptureDisplayScale",
                           "BackgroundRefresh", "ResumeAllDownloads"}));
    // The fake's RecordLaunch only logs its name, so this count is raised outside the services.
    EXPECT_EQ(Model::Settings::Instance().LaunchCountSinceLastReviewReminder, 1);
}

// One row holds the settings saved before the launch and the page, parameter and menu state
// expected after it. Ids are given as kinds because the real ones exist only once the row's Shell
// has made its shelf and book.
struct SavedCase
{
    const char* name;
    Model::AppContext context;
    // NoId saves a null QUuid, KnownId the id of the item just added, and UnknownId a new id that
    // the fake library does not hold.
    enum { NoId, KnownId, UnknownId } shelf, book;
    const QString& page;
    // What the frame's parameter must be: an invalid QVariant, VellixUITransition::InitialLaunch,
    // or the same shelf or book pointer that the fake library holds.
    enum { NoParameter, Transition, TheShelf, TheBook } parameter;
    bool menuCollapsed;
};

TEST(Launch, FirstPageFromTheSavedContext)
{
    // The rows differ mainly in how they fall back. A library context with a null shelf id passes
    // the transition, but with a shelf id it passes nothing and still does not open that shelf. An
    // unknown shelf or book ends on the Shelf page without a parameter, and only a book that is
    // found collapses the menu.
    const SavedCase cases[] = {
        {"library, no shelf", Model::AppContext::Library, SavedCase::NoId, SavedCase::NoId, Shelf,
         SavedCase::Transition, false},
        {"library with a shelf id", Model::AppContext::Library, SavedCase::KnownId, SavedCase::NoId, Shelf,
         SavedCase::NoParameter, false},
        {"shelf", Model::AppContext::Shelf, SavedCase::KnownId, SavedCase::NoId, Shelf, SavedCase::TheShelf, false},
        {"deleted shelf", Model::AppContext::Shelf, SavedCase::UnknownId, SavedCase::NoId, Shelf,
         SavedCase::NoParameter, false},
        {"reading", Model::AppContext::Read, SavedCase::NoId, SavedCase::KnownId, Read, SavedCase::TheBook, true},
        {"reading a book that is gone", Model::AppContext::Read, SavedCase::NoId, SavedCase::UnknownId, Shelf,
         SavedCase::NoParameter, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Shell for each row resets the settings and the frame, so nothing saved for one row
        // reaches the next.
        Shell shell(false);
        // Both items are added for every row, so an unknown id is looked up in a library that is
        // not empty.
        const auto shelf = shell.services->AddShelf(QStringLiteral("Marvel"));
        const auto book = shell.services->AddBook(QStringLiteral("Volume 1"));
        auto& settings = Model::Settings::Instance();
        settings.Context = c.context;
        settings.ShelfId = c.shelf == SavedCase::KnownId ? shelf->Id
            : c.shelf == SavedCase::UnknownId            ? QUuid::createUuid()
                                                         : QUuid();
        settings.BookId = c.book == SavedCase::KnownId ? book->Id
            : c.book == SavedCase::UnknownId           ? QUuid::createUuid()
                                                       : QUuid();
        shell.Launch();
        ASSERT_NE(shell.Page(), nullptr);
        shell.Page()->OnLoaded(); // what the view does once it is shown
        EXPECT_EQ(shell.Frame()->CurrentSourcePageType(), c.page);
        const QVariant parameter = shell.Frame()->CurrentParameter();
        switch (c.parameter) {
        case SavedCase::NoParameter: EXPECT_FALSE(parameter.isValid()); break;
        case SavedCase::Transition:
            EXPECT_EQ(parameter.value<VellixUITransition>(), VellixUITransition::InitialLaunch);
            break;
        // Shared pointers are compared, so an equal copy of the shelf would not pass.
        case SavedCase::TheShelf: EXPECT_EQ(Common::ShelfParameter(parameter), shelf); break;
        case SavedCase::TheBook: EXPECT_EQ(Common::BookParameter(parameter), book); break;
        }
        // The state is checked twice. The first wait allows for a menu that changes after the
        // launch, and the second look, 250 ms later, catches one that reaches the right state and
        // then leaves it.
        EXPECT_TRUE(VellixTest::SpinUntil([&] { return shell.Page()->IsMenuCollapsed() == c.menuCollapsed; }));
        // The predicate is never true, so this only lets time pass and its result is ignored.
        VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(250));
        EXPECT_EQ(shell.Page()->IsMenuCollapsed(), c.menuCollapsed);
    }
}

// The argument is tried against a saved reading context whose book id is left at its fresh value.
// A book or shelf argument that matches decides the page, and one that matches nothing ends on the
// Shelf page with no parameter.
TEST(Launch, FirstPageFromTheLaunchArgument)
{
    Shell probe(false);
    struct Case
    {
        const char* name;
        // A function rather than a string, because the ids are new for each Shell. It runs after
        // the row's book and shelf have been added.
        std::function<QString(FakeServices&)> argument;
        QString page;
        // Gets the same services as the argument function, so it can compare the parameter with
        // the pointer stored there.
        std::function<bool(FakeServices&, const QVariant&)> parameterIsRight;
        bool menuCollapsed;
    };
    const QList<Case> cases{
        {"a book of the library",
         [](FakeServices& s) { return BookArgument(s.books.begin().key()); }, Read,
         [](FakeServices& s, const QVariant& p) { return Common::BookParameter(p) == s.books.begin().value(); },
         true},
        // Not the exact form "book-<id>": no book argument, the saved context (a book that
        // is not there) decides.
        {"a book id that is no GUID", [](FakeServices&) { return QStringLiteral("book-12345"); }, Shelf,
         [](FakeServices&, const QVariant& p) { return !p.isValid(); }, false},
        {"a shelf", [](FakeServices& s) { return ShelfArgument(s.shelves.begin().key()); }, Shelf,
         [](FakeServices& s, const QVariant& p) { return Common::ShelfParameter(p) == s.shelves.begin().value(); },
         false},
        {"a shelf that does not exist", [](FakeServices&) { return ShelfArgument(QUuid::createUuid()); }, Shelf,
         [](FakeServices&, const QVariant& p) { return !p.isValid(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shell shell(false);
        // These fill the hashes that the row's functions read through begin(), so they must come
        // before c.argument runs. With exactly one book and one shelf, begin() can only mean the
        // item added here.
        shell.services->AddShelf(QStringLiteral("DC"));
        shell.services->AddBook(QStringLiteral("Volume 2"));
        // Even with a saved reading context, the argument decides.
        Model::Settings::Instance().Context = Model::AppContext::Read;
        shell.Launch(c.argument(*shell.services));
        EXPECT_EQ(shell.Frame()->CurrentSourcePageType(), c.page);
        EXPECT_TRUE(c.parameterIsRight(*shell.services, shell.Frame()->CurrentParameter()));
        // The menu state is read right after the launch, without OnLoaded and without waiting, so
        // it must be settled by then.
        EXPECT_EQ(shell.Page()->IsMenuCollapsed(), c.menuCollapsed);
    }
}

// A web address is opened only after a yes, and both answers leave the library on screen. The
// second loop covers arguments that must lead neither to a question nor to an opened address.
TEST(Launch, WebAddressAskedFirstWithTheAddressShown)
{
    auto* dialogs = Common::DialogService::Instance();
    for (const char* answer : {"yes", "no"}) {
        SCOPED_TRACE(answer);
        Shell shell(false);
        // OnLaunched is called directly, because Launch() would wait for the end and leave no
        // moment to answer the dialog.
        auto launch = shell.app->OnLaunched({QStringLiteral("openUrl:https://www.example.org/news/42"), {}});
        ASSERT_TRUE(VellixTest::SpinUntil([&] { return dialogs->IsOpen(); }));
        EXPECT_EQ(dialogs->Title(), Common::Strings::Get("Notification_OpenUrlTitle"));
        // The content starts with the fixed description and also holds the complete address, so
        // the user can see what a yes would open.
        EXPECT_TRUE(dialogs->Content().startsWith(Common::Strings::Get("Notification_OpenUrlDesc")));
        EXPECT_TRUE(dialogs->Content().contains(QStringLiteral("https://www.example.org/news/42")));
        dialogs->Choose(QString::fromLatin1(answer));
        VellixTest::Await(std::move(launch));
        if (QString::fromLatin1(answer) == QLatin1String("yes")) {
            // The list must hold exactly one address, without the "openUrl:" prefix and otherwise
            // unchanged.
            EXPECT_EQ(shell.services->launched, QList<QUrl>{QUrl(QStringLiteral("https://www.example.org/news/42"))});
        } else {
            EXPECT_TRUE(shell.services->launched.isEmpty());
        }
        // The library rather than an empty frame.
        EXPECT_EQ(shell.Frame()->CurrentSourcePageType(), Shelf);
    }

    // The first two have the prefix followed by a file or javascript address. The third has an
    // https address but no colon after openUrl.
    for (const char* argument : {"openUrl:file:///etc/passwd", "openUrl:javascript:alert(1)", "openUrlhttps://x.org"}) {
        SCOPED_TRACE(argument);
        Shell shell(false);
        // Launch() returns only when the start is over, so the checks below are made on a finished
        // launch.
        shell.Launch(QString::fromLatin1(argument));
        EXPECT_FALSE(dialogs->IsOpen());
        EXPECT_TRUE(shell.services->launched.isEmpty());
        EXPECT_EQ(shell.Frame()->CurrentSourcePageType(), Shelf);
    }
}

// With needsMigration set, InitializeStorage reports 40, 100 and 70 to the subscribed handler. The
// handler unsubscribes at 100, so 70 finds no one to call and the text stays at [100%]. The gate
// keeps the launch from going past the splash while this is checked.
TEST(Launch, MigrationProgressOnTheSplashUntilItEnds)
{
    Shell shell(false);
    shell.services->needsMigration = true;
    Gate gate;
    shell.services->libraryGate = &gate;
    auto launch = shell.app->OnLaunched({});
    auto* splash = shell.Code()->Splash();
    ASSERT_NE(splash, nullptr);
    const QString text = Common::Strings::Get("Library_OptimizingLibrary");
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return splash->Subtitle().endsWith(QStringLiteral("[100%]")); }));
    // This gives a late 70 the time to overwrite the text before it is compared.
    VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(50));
    // The event after 100 % is not shown: the handler removed itself.
    EXPECT_EQ(splash->Subtitle(), text + QStringLiteral(" [100%]"));
    EXPECT_TRUE(splash->SubtitleVisible());
    // Only the function returned by SubscribeDataMigrationProgress sets this, so the shell must
    // have called it.
    EXPECT_TRUE(shell.services->unsubscribed);
    gate.Open();
    VellixTest::Await(std::move(launch));
}

TEST(Launch, NoProgressTextWithoutMigration)
{
    Shell shell(false);
    Gate gate;
    shell.services->libraryGate = &gate;
    auto launch = shell.app->OnLaunched({});
    // LoadLibrary comes after InitializeStorage, the one step that reports progress. Once it has
    // been called, any progress text would have had its chance to appear.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return shell.services->Count(QStringLiteral("LoadLibrary")) == 1; }));
    EXPECT_FALSE(shell.Code()->Splash()->SubtitleVisible());
    EXPECT_EQ(shell.services->Count(QStringLiteral("SubscribeDataMigrationProgress")), 0);
    gate.Open();
    VellixTest::Await(std::move(launch));
}

TEST(Launch, AutomaticRefreshCanBeTurnedOff)
{
    // A setting without a value counts as on: unset and true give one refresh, false gives none.
    for (std::optional<bool> setting : {std::optional<bool>(), std::optional<bool>(true), std::optional<bool>(false)}) {
        Shell shell(false);
        // Set after the Shell is built, as its constructor would overwrite the value.
        Model::Settings::Instance().AutoRefreshLibrary = setting;
        shell.Launch();
        EXPECT_EQ(shell.services->refreshes, setting.value_or(true) ? 1 : 0);
    }
}

// A launch naming a book while running navigates the shown main page; the model is not
// started a second time (it would reload settings and library over the live ones).
TEST(Launch, ATileLaunchWhileRunningOnlyNavigates)
{
    Shell shell(false);
    const auto book = shell.services->AddBook(QStringLiteral("Volume 3"));
    const auto shelf = shell.services->AddShelf(QStringLiteral("Image"));
    shell.Launch();
    auto* page = shell.Page();
    ASSERT_NE(page, nullptr);

    shell.Launch(QString(), Common::ApplicationExecutionState::Running);
    EXPECT_EQ(shell.Frame()->BackStackDepth(), 0); // a plain launch while running changes nothing

    shell.Launch(BookArgument(book->Id), Common::ApplicationExecutionState::Running);
    // The same page object must still be there, so the running launch did not build a second one.
    EXPECT_EQ(shell.Page(), page);
    EXPECT_EQ(shell.Frame()->CurrentSourcePageType(), Read);
    EXPECT_TRUE(page->IsMenuCollapsed());
    // A suspended app is treated like a running one: the shell stays and only the frame moves.
    shell.Launch(ShelfArgument(shelf->Id), Common::ApplicationExecutionState::Suspended);
    EXPECT_EQ(Common::ShelfParameter(shell.Frame()->CurrentParameter()), shelf);
    EXPECT_FALSE(page->IsMenuCollapsed());
    // The plain launch adds nothing, the book puts the first Shelf page on the stack (1), and the
    // shelf puts the reading page on top of it (2).
    EXPECT_EQ(shell.Frame()->BackStackDepth(), 2);

    EXPECT_EQ(shell.Code()->InitializationRuns(), 1);
    EXPECT_EQ(shell.services->Count(QStringLiteral("LoadSettings")), 1);
    EXPECT_EQ(shell.services->Count(QStringLiteral("LoadLibrary")), 1);
    // Four launches were made and three are counted, so not every launch raises this number.
    EXPECT_EQ(Model::Settings::Instance().LaunchCountSinceLastReviewReminder, 3);
}

// Here failLibrary is set together with cannotSave, and the start skips the failed step and goes
// on. The same failure without cannotSave ends the start, as the next test shows.
TEST(Launch, WithNothingToSaveToTheStartGoesOnAndSaysSoOnce)
{
    Shell shell(false);
    // The shell may ask for cannotSave as often as it likes and gets the same answer, while the
    // notices are handed out once and then emptied.
    shell.services->cannotSave = true;
    shell.services->notices.CannotSave = true;
    shell.services->notices.DatabaseReset = true;
    // The library's save fails, as every save does on a full disk.
    shell.services->failLibrary = true;
    const int refreshes = shell.services->refreshes;
    shell.Launch();
    EXPECT_TRUE(shell.Code()->IsInitialized());
    EXPECT_EQ(shell.services->Count(QStringLiteral("InitializeSync")), 1) << "the steps after the failure ran";
    EXPECT_EQ(shell.services->Count(QStringLiteral("ClearSearchSmartView")), 1);
    EXPECT_EQ(shell.services->refreshes, refreshes) << "a refresh would only write";
    EXPECT_EQ(shell.Frame()->CurrentSourcePageType(), Shelf);
    auto* dialogs = Common::DialogService::Instance();
    QStringList titles;
    // Dismissing one dialog makes room for the next. The loop ends when none opens within 500 ms,
    // so even a passing run spends that time once.
    while (VellixTest::SpinUntil([&] { return dialogs->IsOpen(); }, std::chrono::milliseconds(500))) {
        titles << dialogs->Title();
        dialogs->Dismiss();
    }
    // The complete list is compared in order, so a repeated notice or an extra error dialog for
    // the failed library fails here.
    EXPECT_EQ(titles, (QStringList{Common::Strings::Get("Startup_BooksDatabaseResetTitle"),
                                   Common::Strings::Get("Startup_CannotSaveTitle")}))
        << "each notice once, and no generic error";
}

// LoadLibrary throws and nothing marks the storage as unable to save. The steps after it are left
// out and IsInitialized stays false, yet the main page still comes up on the shelf.
TEST(Launch, AFailedStartUpIsShownAndTheShellStillComesUp)
{
    Shell shell(false);
    shell.services->failLibrary = true;
    shell.Launch();
    auto* dialogs = Common::DialogService::Instance();
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return dialogs->IsOpen(); }));
    // This is the text of the exception the fake throws, so the dialog must pass on the cause.
    EXPECT_TRUE(dialogs->Content().contains(QStringLiteral("the books database is locked")));
    EXPECT_EQ(shell.Frame()->CurrentSourcePageType(), Shelf);
    EXPECT_FALSE(shell.Code()->IsInitialized());
    EXPECT_EQ(shell.services->Count(QStringLiteral("InitializeSync")), 0);
    dialogs->Dismiss();
}

} // namespace
