/*
 * Checks the main page's navigation, menu, search, title bar and full screen, and then Frame and
 * OnScreenNotifier on their own. Tests of page logic use a Shell without a window and call the
 * click handlers directly. Tests that need key events, window states or QML items load the window
 * and poll for changes that arrive later. Results are mostly read from the page's frame: the shown
 * page, its parameter and the depth of the back stack. WindowManager's title text outlives a
 * Shell, so the test that changes it also resets it.
 */
#include "ShellFixture.h"

#include "Common/FolderPickerNavigationData.h"
#include "Controls/OnScreenNotifier.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace ShellTest;
using Common::PageNames::ManageContent;
using Common::PageNames::Read;
using Common::PageNames::Search;
using Common::PageNames::Settings;
using Common::PageNames::Shelf;
using Controls::BackClickEventArgs;
using Controls::BackRequestedEventArgs;

namespace {

// A search page as the main page sees it.
class FakeSearchPage : public QObject
{
    Q_OBJECT
public:
    // Grows with each SetSearchText call, which lets a test tell the reuse of this page from a new
    // navigation.
    QStringList texts;
    // Q_INVOKABLE lets the method be called by name on a plain QObject, so the fake needs no
    // shared interface. The Q_OBJECT macro in a source file is why the .moc file is included at
    // the end.
    Q_INVOKABLE void SetSearchText(const QString& text, bool focus)
    {
        texts << text;
        Q_UNUSED(focus);
    }
};

// A back request goes to BackRequestedOverride first and reaches the frame only if the handler
// leaves Handled false.
TEST(MainPage, BackGoesThroughTheOverrideThenTheFrame)
{
    Shell shell(false);
    shell.Launch();
    auto* page = shell.Page();
    auto* frame = shell.Frame();

    // Nothing to go back to: the request stays unhandled.
    BackRequestedEventArgs nothing;
    page->ProcessBackRequest(frame, &nothing);
    EXPECT_FALSE(nothing.Handled);
    // The return value tells whether anything was done, here false as the stack is empty.
    EXPECT_FALSE(page->OnBackRequested());

    frame->Navigate(Settings);
    frame->Navigate(ManageContent);
    EXPECT_TRUE(page->BackButtonVisible());

    // The handler captures this by reference, so the test can change its answer without
    // subscribing again.
    bool takeOver = true;
    int overrides = 0;
    const auto token = page->BackRequestedOverride.Add([&](QObject*, BackClickEventArgs& e) {
        ++overrides;
        e.Handled = takeOver;
    });
    BackRequestedEventArgs request;
    page->ProcessBackRequest(frame, &request);
    EXPECT_TRUE(request.Handled);
    // Handled is true although the frame did not move: the override took the request and kept the
    // page.
    EXPECT_EQ(frame->CurrentSourcePageType(), ManageContent);

    // The title bar's own button (no event data): the override runs, then the frame goes back.
    takeOver = false;
    page->BackButton_Click();
    // One call came from ProcessBackRequest and one from the button.
    EXPECT_EQ(overrides, 2);
    EXPECT_EQ(frame->CurrentSourcePageType(), Settings);
    // The handler refers to locals that are destroyed before the Shell, so it must be removed
    // while they still exist.
    page->BackRequestedOverride.Remove(token);

    EXPECT_TRUE(page->OnBackRequested());
    EXPECT_EQ(frame->CurrentSourcePageType(), Shelf);
    EXPECT_FALSE(page->BackButtonVisible());
}

// Three pages are opened so that Alt+Left, Escape and the mouse back button each have one step to
// undo: Search to ManageContent, then Settings, then Shelf.
TEST(MainPage, KeysAndTheMouseBackButtonGoBack)
{
    Shell shell(true);
    shell.Launch();
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return shell.window->isVisible(); }));
    shell.window->requestActivate();
    // Key shortcuts work only in the active window, so the keys must wait for activation and not
    // just for the window to be visible.
    ASSERT_TRUE(QTest::qWaitForWindowActive(shell.window));
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return shell.Find(QStringLiteral("MainPage")) != nullptr; }));
    auto* frame = shell.Frame();
    frame->Navigate(Settings);
    frame->Navigate(ManageContent);
    frame->Navigate(Search);

    QTest::keyClick(shell.window, Qt::Key_Left, Qt::AltModifier);
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return frame->CurrentSourcePageType() == ManageContent; }));
    QTest::keyClick(shell.window, Qt::Key_Escape);
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return frame->CurrentSourcePageType() == Settings; }));
    const QPoint middle(shell.window->width() / 2, shell.window->height() / 2);
    QTest::mouseClick(shell.window, Qt::BackButton, {}, middle);
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return frame->CurrentSourcePageType() == Shelf; }));
    // The placeholder of the page now shown names it.
    EXPECT_TRUE(VellixTest::SpinUntil([&] {
        // Either item will do, because an empty library shows its empty state on the shelf page.
        auto* title = shell.Find(QStringLiteral("PlaceholderTitle"));
        auto* empty = shell.Find(QStringLiteral("EmptyLibrary"));
        return (title && title->property("text").toString() == Shelf) || empty;
    }));
}

// The row height, the two full screen buttons and the chromeless state must change together, going
// in and coming out.
TEST(MainPage, FullScreenDropsTheTitleBarRow)
{
    Shell shell(true);
    shell.Launch();
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return shell.window->isVisible(); }));
    auto* page = shell.Page();
    EXPECT_EQ(page->TitleBarRowHeight(), 32);
    EXPECT_TRUE(page->FullScreenButtonVisible());
    EXPECT_TRUE(page->GetTitleBarBehavior()->IsChromeless());

    page->FullScreenButton_Click();
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return page->IsFullScreen(); }));
    EXPECT_EQ(page->TitleBarRowHeight(), 0);
    EXPECT_FALSE(page->FullScreenButtonVisible());
    EXPECT_TRUE(page->FullScreenBackToWindowVisible());
    EXPECT_FALSE(page->GetTitleBarBehavior()->IsChromeless());
    EXPECT_TRUE(VellixTest::SpinUntil([&] {
        auto* bar = shell.Find(QStringLiteral("TitleBar"));
        return bar == nullptr; // collapsed to no height, hence hidden
    }));
    // In full screen the back button lives with the keys; nothing to go back to leaves full screen.
    EXPECT_FALSE(page->BackButtonVisible());
    // The frame has nothing to go back to, so the request is spent on leaving full screen and
    // reports true. In a normal window the same call returns false.
    EXPECT_TRUE(page->OnBackRequested());
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return !page->IsFullScreen(); }));
    EXPECT_EQ(page->TitleBarRowHeight(), 32);
    EXPECT_FALSE(page->FullScreenBackToWindowVisible());

    // A static call that needs no page and flips the current state. The window changes later, so
    // each call waits for the last one to take effect.
    Controls::MainPage::ToggleFullScreen();
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return page->IsFullScreen(); }));
    Controls::MainPage::ToggleFullScreen();
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return !page->IsFullScreen(); }));
}

TEST(MainPage, MenuEntriesNavigateOnceAndHighlightThePage)
{
    Shell shell(false);
    shell.Launch();
    auto* page = shell.Page();
    auto* frame = shell.Frame();
    EXPECT_EQ(page->CheckedEntry(), QStringLiteral("Library"));

    page->SettingsButton_Click();
    // The page is already shown, so the second click adds nothing and the depth stays at 1. The
    // same holds for Manage at depth 2, while two clicks on Library bring it to 4.
    page->SettingsButton_Click();
    EXPECT_EQ(frame->CurrentSourcePageType(), Settings);
    EXPECT_EQ(frame->BackStackDepth(), 1);
    EXPECT_EQ(page->CheckedEntry(), QStringLiteral("Settings"));
    page->ManageButton_Click();
    page->ManageButton_Click();
    EXPECT_EQ(frame->BackStackDepth(), 2);
    EXPECT_EQ(page->CheckedEntry(), QStringLiteral("Manage"));
    page->LibraryButton_Click();
    page->LibraryButton_Click();
    EXPECT_EQ(frame->BackStackDepth(), 4); // the library entry always navigates

    // No book being read: the entry is disabled and half transparent; used anyway, it shows
    // an empty virtual shelf named after the entry.
    EXPECT_FALSE(page->CurrentlyButtonEnabled());
    EXPECT_EQ(page->CurrentlyButtonOpacity(), 0.5);
    page->CurrentlyButton_Click();
    const auto currently = Common::ShelfParameter(frame->CurrentParameter());
    ASSERT_NE(currently, nullptr);
    EXPECT_TRUE(currently->IsCurrentlyReadingShelf);
    EXPECT_TRUE(currently->Books.empty());
    EXPECT_EQ(currently->Name, Common::Strings::Get("Hamburger_Currently"));
    EXPECT_EQ(page->CheckedEntry(), QStringLiteral("Currently"));

    frame->Navigate(Read, QVariant::fromValue(shell.services->AddBook(QStringLiteral("Now"))));
    EXPECT_EQ(page->CheckedEntry(), QString());
    page->OnBackRequested();
    // Going back shows the virtual shelf again and checks its entry, so the highlight follows the
    // frame and not only the clicks.
    EXPECT_EQ(page->CheckedEntry(), QStringLiteral("Currently"));
}

TEST(MainPage, SearchReusesTheShownSearchPage)
{
    Shell shell(false);
    shell.Launch();
    auto* page = shell.Page();
    auto* frame = shell.Frame();
    // Created before the first search, so that it counts the clearing after both.
    QSignalSpy cleared(page, &Controls::MainPage::searchBoxCleared);
    page->SearchButton_Click();
    EXPECT_TRUE(page->IsPaneOpen());
    page->DoSearch(QStringLiteral("batman"));
    EXPECT_EQ(frame->CurrentSourcePageType(), Search);
    EXPECT_EQ(frame->CurrentParameter().value<Common::SearchParameters>().SearchText, QStringLiteral("batman"));
    EXPECT_FALSE(page->IsPaneOpen());

    FakeSearchPage search;
    // Puts the fake where the loaded page would be. The next search should find it there and hand
    // it the text instead of navigating.
    frame->SetContent(&search);
    page->DoSearch(QStringLiteral("robin"));
    EXPECT_EQ(search.texts, QStringList{QStringLiteral("robin")});
    // Still 1, the Shelf page under Search, so the second search did not navigate.
    EXPECT_EQ(frame->BackStackDepth(), 1);
    EXPECT_EQ(cleared.count(), 2);
    // The fake page is a local that is destroyed before the Shell, so the frame must let go of it
    // first.
    frame->SetContent(nullptr);
}

// Covers the smaller parts of the page in turn. Handlers that a window or a download would
// normally trigger are called directly.
TEST(MainPage, TitleDownloadsAndLabels)
{
    Shell shell(true);
    shell.Launch();
    auto* page = shell.Page();
    EXPECT_EQ(page->TitleText(), QStringLiteral("Vellix"));
    Common::WindowManager::SetAppBarText(QStringLiteral("Saga 1"));
    EXPECT_EQ(page->TitleText(), QStringLiteral("Saga 1 - Vellix"));
    // A name with markup in it reaches the title bar as text.
    Common::WindowManager::SetAppBarText(QStringLiteral("<b>x</b>"));
    QQuickItem* title = shell.Find(QStringLiteral("TitleText"));
    ASSERT_NE(title, nullptr);
    // Qt's Text item detects markup by default and would show a bold x, so the format has to be
    // set to plain text.
    EXPECT_EQ(title->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("<b>x</b> - Vellix"));
    // The text is kept outside the page and would otherwise show up in the next test's title.
    Common::WindowManager::ResetAppBarText();
    EXPECT_EQ(page->TitleText(), QStringLiteral("Vellix"));

    page->Current_Activated(false);
    EXPECT_EQ(page->TitleBarOpacity(), 0.5);
    page->Current_Activated(true);
    EXPECT_EQ(page->TitleBarOpacity(), 1.0);

    page->SetHomeButtonLabel(true);
    EXPECT_EQ(page->HomeButtonLabel(), Common::Strings::Get("Hamburger_HomeLoading"));
    page->SetHomeButtonLabel(false);
    EXPECT_EQ(page->HomeButtonLabel(), Common::Strings::Get("Hamburger_Home"));

    // The pane is opened first so that its closing by the downloads list can be seen.
    page->SetIsPaneOpen(true);
    page->DownloadsButton_Click();
    EXPECT_TRUE(page->DownloadsOpen());
    EXPECT_FALSE(page->IsPaneOpen());
    page->CloseDownloads();
    EXPECT_FALSE(page->DownloadsOpen());
    page->Instance_DownloadStarted();
    EXPECT_TRUE(page->DownloadsActive());
    page->Instance_AllDownloadsFinished();
    EXPECT_FALSE(page->DownloadsActive());

    EXPECT_FALSE(page->KidsCornerMode());
    // Both menu calls return tasks, and awaiting them means that the checks see the end state.
    VellixTest::Await(page->HideMenu(true));
    EXPECT_TRUE(page->IsMenuCollapsed());
    EXPECT_FALSE(page->HamburgerVisible());
    VellixTest::Await(page->ShowMenu(true));
    EXPECT_FALSE(page->IsMenuCollapsed());
    EXPECT_EQ(page->PaneOpacity(), 1.0);
}

// Uses a frame alone, without the app, so no page is loaded and only the names, parameters and
// stack matter.
TEST(Frame, TheBackStackCanBeEditedAndNavigationCancelled)
{
    Controls::Frame frame;
    frame.Navigate(Shelf);
    frame.Navigate(Read, QStringLiteral("book A"));
    frame.Navigate(Read, QStringLiteral("book B"));
    // The shown page is not on the stack, which holds Shelf and book A under book B. Removing
    // index 1 leaves Shelf, and inserting at 0 gives Settings, Shelf.
    ASSERT_EQ(frame.BackStackDepth(), 2);
    // A reading page removes every reading page under it and puts the shelf back.
    frame.RemoveBackStackEntryAt(1);
    frame.InsertBackStackEntry(0, {Settings, {}});
    EXPECT_EQ(frame.BackStack().at(0).SourcePageType, Settings);
    EXPECT_EQ(frame.BackStack().at(1).SourcePageType, Shelf);
    frame.RemoveBackStackEntryAt(9); // out of range: ignored

    bool cancel = true;
    const auto token = frame.Navigating.Add([&](Controls::NavigatingCancelEventArgs& e) { e.Cancel = cancel; });
    // A cancelled navigation returns false and leaves the shown page in place.
    EXPECT_FALSE(frame.Navigate(Search));
    EXPECT_EQ(frame.CurrentSourcePageType(), Read);
    cancel = false;
    EXPECT_TRUE(frame.GoBack());
    EXPECT_EQ(frame.CurrentSourcePageType(), Shelf);
    EXPECT_TRUE(frame.GoBack());
    EXPECT_EQ(frame.CurrentSourcePageType(), Settings);
    // Both entries are used up, so there is nothing left to go back to.
    EXPECT_FALSE(frame.GoBack());
    frame.Navigating.Remove(token);

    // A name without a page of its own gets the placeholder, so navigating to it still has
    // something to load.
    EXPECT_EQ(Controls::Frame::PageUrl(QStringLiteral("NoSuchPage")),
              QUrl(QStringLiteral("qrc:/qt/qml/Vellix/Controls/PlaceholderPage.qml")));
    EXPECT_EQ(Controls::Frame::PageUrl(QStringLiteral("Read")), QUrl(QStringLiteral("qrc:/qt/qml/Vellix/Controls/Read.qml")));
}

TEST(OnScreenNotifier, ANewerMessageTakesOverTheTiming)
{
    Controls::OnScreenNotifier notifier;
    // An empty text is not shown, whatever its duration.
    notifier.Display(QString(), 1000);
    EXPECT_FALSE(notifier.IsActive());

    QElapsedTimer clock;
    clock.start();
    notifier.Display(QStringLiteral("A"), 600);
    EXPECT_TRUE(notifier.IsActive());
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return notifier.NotifierOpacity() >= 0.89; }));
    // A starts at 0 and would end at 600 ms. B starts at about 300 and ends at about 900, so at
    // 750 the banner is up only if A's timer left it alone.
    VellixTest::SpinUntil([&] { return clock.elapsed() >= 300; });
    notifier.Display(QStringLiteral("B"), 600);
    EXPECT_EQ(notifier.Text(), QStringLiteral("B"));
    // A's hide (600 ms) finds a newer message and leaves the banner up.
    VellixTest::SpinUntil([&] { return clock.elapsed() >= 750; });
    EXPECT_TRUE(notifier.IsActive());
    EXPECT_GT(notifier.NotifierOpacity(), 0.85);
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return !notifier.IsActive(); }));
    // With B started at 300 or later, a timer 5 % early still ends no sooner than 300 + 570 = 870
    // ms, which leaves a margin over 800.
    EXPECT_GE(clock.elapsed(), 800); // B's 600 ms (coarse timers may fire up to 5 % early), not A's
    // IsActive turns false when the fade-out begins, so the opacity reaches 0 only later.
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return notifier.NotifierOpacity() == 0; }));
}

TEST(OnScreenNotifier, HideFadesOutAtOnceAndTheLateHideChangesNothing)
{
    Controls::OnScreenNotifier notifier;
    notifier.Display(QStringLiteral("Marking as read"), 400);
    VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(100));
    // Taken about 100 ms into the fade-in, this is the value the fade-out has to start from.
    const double reached = notifier.NotifierOpacity();
    EXPECT_GT(reached, 0);
    EXPECT_LT(reached, 0.9); // still fading in
    notifier.Hide();
    // Hide() ends the active state at once, while the banner is still partly visible.
    EXPECT_FALSE(notifier.IsActive());
    VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(30));
    EXPECT_LE(notifier.NotifierOpacity(), reached); // from where it was, downwards
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return notifier.NotifierOpacity() == 0; }, std::chrono::milliseconds(1500)));
    // Waits past the end of the original 400 ms, when the timer started by Display runs out and
    // must neither show the banner nor change its state.
    VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(400));
    EXPECT_FALSE(notifier.IsActive());
    EXPECT_EQ(notifier.NotifierOpacity(), 0);
}

} // namespace

#include "MainPageTest.moc"
