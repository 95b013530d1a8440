/*
 * Checks the reading page as a reader meets it: generated books are launched in the full
 * application, and keys, clicks and drags go to its window. The outcome is read from three sides:
 * the page and its view model, the items in the scene, and what FakeServices recorded. Expected
 * changes are polled for; where nothing should happen, the test waits a fixed time and then looks.
 * Table tests that need a fresh application for each case call TearDown and SetUp at the end of
 * the loop body, so page and item pointers must not be carried into the next round.
 */
#include "ReadPageFixture.h"

#include "Controls/UserControls/PartialCircle.h"

#include <QPdfWriter>
#include <QStandardPaths>
#include <QQmlExtensionPlugin>

// References the statically linked QML module; without it the linker may drop the plugin, and the
// engine would not find the types that the main window needs.
Q_IMPORT_QML_PLUGIN(VellixPlugin)

using namespace ReadTest;
using App::Controls::Read;
using Model::PageMode;

class ReadPageTest : public ReadPageFixture
{
};

TEST_F(ReadPageTest, ABookLaunchShowsItsFirstPageAndEveryKeyTurnsAndSaves)
{
    const BookPtr book = AddBook(WriteComic(QStringLiteral("Keys"), 8));
    Read* page = LaunchBook(book);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Frame()->CurrentSourcePageType(), QStringLiteral("Read"));
    EXPECT_EQ(page->ViewModel()->CurrentPage(), 0);
    EXPECT_EQ(CurrentIndex(), 0);
    // Opening the book puts it on the live tile, once.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return !services->tileUpdates.isEmpty(); }));
    // Comparing the whole list also catches a second update made by then, which a check for the
    // book alone would miss.
    EXPECT_EQ(services->tileUpdates, QList<BookPtr>{book});

    struct Step
    {
        Qt::Key key;
        int page;
    };
    // Each row starts where the one before ended, so the order matters: four keys forward reach 4,
    // three back reach 1, then End and Home jump. Up and Down turn pages here because the fixture
    // fits the whole page on the screen, which leaves nothing to scroll.
    const Step steps[] = {{Qt::Key_Right, 1}, {Qt::Key_Space, 2}, {Qt::Key_Down, 3}, {Qt::Key_PageDown, 4},
                          {Qt::Key_Left, 3},  {Qt::Key_Up, 2},    {Qt::Key_PageUp, 1}, {Qt::Key_End, 7},
                          {Qt::Key_Home, 0}};
    for (const Step& step : steps) {
        // QTest::toString hands back an array that the caller must delete.
        const std::unique_ptr<char[]> keyName(QTest::toString(step.key));
        SCOPED_TRACE(keyName.get());
        QTest::keyClick(window, step.key);
        ASSERT_TRUE(TurnSettles(step.page)) << "at " << page->ViewModel()->CurrentPage();
        EXPECT_NE(ShownImage(), nullptr);
    }
    // No page after the last or before the first: the controls come instead.
    QTest::keyClick(window, Qt::Key_End);
    ASSERT_TRUE(TurnSettles(7));
    QTest::keyClick(window, Qt::Key_PageDown);
    // Read without polling: the bars' flag has to change while the key event is being handled.
    EXPECT_TRUE(page->ControlsAreVisible());
    EXPECT_EQ(page->ViewModel()->CurrentPage(), 7);
    // Closes the bars, so that the other end of the book is tried from the same state.
    QTest::keyClick(window, Qt::Key_Escape);
    QTest::keyClick(window, Qt::Key_Home);
    ASSERT_TRUE(TurnSettles(0));
    EXPECT_FALSE(page->ControlsAreVisible());
    QTest::keyClick(window, Qt::Key_Left);
    EXPECT_TRUE(page->ControlsAreVisible());
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(page->ControlsAreVisible());
}

TEST_F(ReadPageTest, TapBandsTurnPagesAndSwapForRightToLeftBooks)
{
    struct Case
    {
        bool manga;
        double x;
        int page;
    };
    // Starting from page 2 of 6, a turn either way can be told apart, and the arrow key after it
    // still stays inside the book. For manga at 0.1 the tap goes to 3 and Right then goes back to
    // 2.
    const Case cases[] = {
        {false, 0.9, 3}, {false, 0.1, 1}, {true, 0.9, 1}, {true, 0.1, 3},
    };
    const QString path = WriteComic(QStringLiteral("Taps"), 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + (c.manga ? " manga" : ""));
        const BookPtr book = AddBook(path);
        book->CurrentPage = 2;
        book->IsManga = c.manga;
        book->IsMangaSet = true;
        Read* page = LaunchBook(book);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->ViewModel()->CurrentPage(), 2);
        QQuickItem* flip = Find(QStringLiteral("FlipView1"));
        EXPECT_EQ(flip->property("layoutDirection").toInt(), c.manga ? Qt::RightToLeft : Qt::LeftToRight);
        Tap(c.x);
        EXPECT_TRUE(TurnSettles(c.page)) << "at " << page->ViewModel()->CurrentPage();
        // The arrows follow the book's direction too.
        QTest::keyClick(window, Qt::Key_Right);
        EXPECT_TRUE(TurnSettles(c.page + (c.manga ? -1 : 1)));
        // Gives the next case a fresh application and fresh services. The extra pair stays
        // balanced with the SetUp and TearDown that GoogleTest calls around the test body.
        TearDown();
        SetUp();
    }
}

TEST_F(ReadPageTest, AMiddleTapShowsTheControlsUnlessASecondTapZooms)
{
    Read* page = LaunchBook(AddBook(WriteComic(QStringLiteral("Middle"), 3)));
    ASSERT_NE(page, nullptr);
    Tap(0.5);
    EXPECT_FALSE(page->ControlsAreVisible()) << "the controls wait for a possible second tap";
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return page->ControlsAreVisible(); }));
    EXPECT_NE(Find(QStringLiteral("PagesSlider")), nullptr);
    // A tap on the free space between the bars hides them, for good: the tap bands below
    // must not take it as a tap of their own and bring the bars back.
    Tap(0.5);
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return !page->ControlsAreVisible(); }));
    // Three times the double-tap delay, 450 ms in this fixture, so a single tap still pending
    // would have brought the bars back by now.
    Wait(3 * Read::DoubleTapDelayMs);
    EXPECT_FALSE(page->ControlsAreVisible()) << "the bars came back";

    // Compared with its value before the double tap, since it is growth that shows a new request.
    const double zoomRequests = page->ZoomRequest();
    const QPoint middle(window->width() / 2, window->height() / 2);
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, middle);
    // Longer than the double-tap delay, so the first click of the pair would have opened the bars
    // if the second had not cancelled it.
    VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(400));
    EXPECT_FALSE(page->ControlsAreVisible()) << "a double tap zooms instead";
    EXPECT_GT(page->ZoomRequest(), zoomRequests);
    QQuickItem* scroller = FindIn(Find(QStringLiteral("FlipView1"))->property("currentItem").value<QQuickItem*>(),
                                  QStringLiteral("ContentScroller"));
    ASSERT_NE(scroller, nullptr);
    EXPECT_TRUE(scroller->property("zoomed").toBool());
    EXPECT_FALSE(Find(QStringLiteral("FlipView1"))->property("interactive").toBool()) << "no swiping while zoomed";
}

TEST_F(ReadPageTest, OnlyTheControlFlagDecidesTheBookKeys)
{
    const BookPtr next = AddBook(WriteComic(QStringLiteral("Next"), 2));
    // Set before the launch, because the fake returns whatever neighbour is stored at the moment
    // it is asked.
    services->next = next;
    const BookPtr book = AddBook(WriteComic(QStringLiteral("First"), 4));
    Read* page = LaunchBook(book);
    ASSERT_NE(page, nullptr);
    // Without a neighbour the key would have nothing to open, and the wait below would just time
    // out.
    ASSERT_TRUE(page->ViewModel()->HasNextBook());
    // Control with Shift (or a lock key) held is still Control.
    QTest::keyClick(window, Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return App::Common::BookParameter(Frame()->CurrentParameter()) == next; }));
    EXPECT_EQ(Frame()->CurrentSourcePageType(), QStringLiteral("Read"));
    // The next book must take the place of the current one in the history; otherwise Back would
    // walk through each book read instead of leaving the reading page.
    for (const auto& entry : Frame()->BackStack())
        EXPECT_NE(entry.SourcePageType, QStringLiteral("Read")) << "no reading page under a reading page";
}

TEST_F(ReadPageTest, AFailedOpenExplainsAndBackDoesNotReturnToIt)
{
    struct Case
    {
        const char* name;
        bool known;
    };
    // Two ways to fail that must end in the same dialog. The known book passes the lookup and then
    // GetStorageItem throws, as its file does not exist; the null book fails earlier, when the
    // shell finds no book for the id.
    for (const Case& c : {Case{"missing file", true}, Case{"unknown book id", false}}) {
        SCOPED_TRACE(c.name);
        const BookPtr book = c.known ? AddBook(VellixTest::DataRoot() + QStringLiteral("/gone/Missing.cbz")) : nullptr;
        LaunchBook(book, false);
        auto* dialogs = App::Common::DialogService::Instance();
        ASSERT_TRUE(VellixTest::SpinUntil([&] { return dialogs->IsOpen(); }));
        EXPECT_EQ(dialogs->Title(), App::Common::Strings::Get("Read_OpenFailedTitle"));
        dialogs->Choose(QStringLiteral("0"));
        ASSERT_TRUE(VellixTest::SpinUntil([&] { return Frame()->CurrentSourcePageType() == QLatin1String("Shelf"); }));
        for (const auto& entry : Frame()->BackStack())
            EXPECT_NE(entry.SourcePageType, QStringLiteral("Read"));
        // The tile is for books that were opened, so a failed open must leave it alone.
        EXPECT_TRUE(services->tileUpdates.isEmpty());
        // The back stack was checked above; this also takes the step, in case going back itself
        // would bring the failed page up again.
        Frame()->GoBack();
        EXPECT_NE(Frame()->CurrentSourcePageType(), QStringLiteral("Read"));
        TearDown();
        SetUp();
    }
}

TEST_F(ReadPageTest, ARemoteBookWhoseDownloadFailsToStartSaysSo)
{
    const BookPtr book = AddBook(VellixTest::DataRoot() + QStringLiteral("/remote/Cloud.cbz"));
    book->IsRemote = true;
    // Makes the fake's Download throw once it has been counted, as if the service had refused the
    // start.
    services->failDownload = true;
    LaunchBook(book, false);
    auto* dialogs = App::Common::DialogService::Instance();
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return dialogs->IsOpen(); }));
    dialogs->Choose(QStringLiteral("0")); // "Yes"
    // The question and the failure come through the same dialog service, so an open dialog alone
    // does not tell which one it is; the title and content below do.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return dialogs->IsOpen(); })) << "the failure is shown";
    EXPECT_EQ(dialogs->Title(), App::Common::Strings::Get("Error_GenericErrorTitle"));
    EXPECT_TRUE(dialogs->Content().contains(QStringLiteral("the cloud refused the download")));
    // The fake counts before it throws, so 1 means a single attempt with no silent retry.
    EXPECT_EQ(services->downloads, 1);
    dialogs->Dismiss();
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return Frame()->CurrentSourcePageType() == QLatin1String("Shelf"); }));
}

TEST_F(ReadPageTest, EveryLayoutAndFormatShowsItsPages)
{
    const QString comic = WriteComic(QStringLiteral("Layouts"), 5);
    const QString folder = VellixTest::DataRoot() + QStringLiteral("/books/Folder");
    for (int i = 0; i < 3; ++i)
        VellixFixtures::WriteFile(folder + QStringLiteral("/p%1.jpg").arg(i), ColourPage(60, 90, Qt::yellow));
    const QString pdf = VellixTest::DataRoot() + QStringLiteral("/books/Document.pdf");
    {
        // The block ends the painter and then the writer, which completes the PDF file before a
        // book opens it.
        QPdfWriter writer(pdf);
        // At 72 dots per inch one unit is one point, so the drawing below is 200 by 300 points.
        writer.setResolution(72);
        QPainter painter(&writer);
        for (int i = 0; i < 3; ++i) {
            // The writer begins with a first page already there; a break before it would add a
            // blank page and upset the screen count.
            if (i > 0)
                writer.newPage();
            painter.fillRect(QRect(0, 0, 200, 300), Qt::darkGreen);
            painter.drawText(50, 50, QString::number(i + 1));
        }
    }
    struct Case
    {
        const char* name;
        QString path;
        Model::BookType type;
        PageMode mode;
        Model::FitMode fit;
        int screens;
    };
    // Screens follow from pages and layout: five pages in pairs are (0,1), (2,3), (4), which is 3;
    // with a lone cover they are (0), (1,2), (3,4), again 3. Three PDF pages in pairs make 2.
    const Case cases[] = {
        {"cbz one page fit width", comic, Model::BookType::Cbz, PageMode::OnePage, Model::FitMode::FitWidth, 5},
        {"cbz two pages fit height", comic, Model::BookType::Cbz, PageMode::TwoPages, Model::FitMode::FitHeight, 3},
        {"cbz cover fit both", comic, Model::BookType::Cbz, PageMode::TwoPagesWithCover, Model::FitMode::FitBoth, 3},
        {"folder", folder, Model::BookType::Folder, PageMode::OnePage, Model::FitMode::FitBoth, 3},
        {"pdf", pdf, Model::BookType::Pdf, PageMode::TwoPages, Model::FitMode::FitBoth, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for each case, since SetUp replaces the settings with fresh ones, and before the
        // launch, so that the book is laid out this way from the start.
        Model::Settings::Instance().PageMode = c.mode;
        Model::Settings::Instance().FitMode = c.fit;
        Read* page = LaunchBook(AddBook(c.path, c.type));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->ViewModel()->PageItems()->Count(), c.screens);
        EXPECT_NE(ShownImage(), nullptr);
        QTest::keyClick(window, Qt::Key_PageDown);
        // Checks the list index rather than the page number, because one turn moves one screen in
        // each layout but one or two pages.
        EXPECT_TRUE(VellixTest::SpinUntil([&] { return CurrentIndex() == 1 && ShownImage() != nullptr; }));
        TearDown();
        SetUp();
    }
}

TEST_F(ReadPageTest, TheLayoutMenuRunsItsCommandOnce)
{
    const BookPtr book = AddBook(WriteComic(QStringLiteral("Menu"), 6));
    Read* page = LaunchBook(book);
    ASSERT_NE(page, nullptr);
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(page->ControlsAreVisible());
    QQuickItem* button = Find(QStringLiteral("PageModeButton"));
    ASSERT_NE(button, nullptr);
    // Raises the button's signal directly; the real mouse click is kept for the menu item, whose
    // command is what is counted.
    QMetaObject::invokeMethod(button, "clicked");
    QQuickItem* twoPages = nullptr;
    ASSERT_TRUE(VellixTest::SpinUntil([&] {
        // Matched by text, type and visibility, because other items may carry the same words. A
        // height above zero means the item has been laid out, so its middle is a valid place to
        // click.
        for (QQuickItem* item : window->findChildren<QQuickItem*>())
            if (item->property("text").toString() == App::Common::Strings::Get("Read_PageModeTwoPages")
                && item->inherits("QQuickMenuItem") && item->isVisible())
                twoPages = item;
        return twoPages != nullptr && twoPages->height() > 0;
    }));
    // Taken just before the click, so saves made during the launch do not count towards the one
    // expected.
    const int saves = services->settingsSaves;
    int modeChanges = 0;
    QObject::connect(page->ViewModel(), &App::Mvvm::ViewModelBase::PropertyChanged, [&](const QString& name) {
        if (name == QLatin1String("PageMode"))
            ++modeChanges;
    });
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                      twoPages->mapToScene(QPointF(twoPages->width() / 2, twoPages->height() / 2)).toPoint());
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return page->ViewModel()->PageItems()->Count() == 3; }));
    // Six pages in pairs already gave the 3 screens waited for; the extra time lets a second run
    // of the command show up in the counts.
    VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(modeChanges, 1);
    EXPECT_EQ(services->settingsSaves, saves + 1);
    EXPECT_EQ(Model::Settings::Instance().PageMode, PageMode::TwoPages);
}

TEST_F(ReadPageTest, TheCoverScreenStartsAtItsBeginning)
{
    Model::Settings::Instance().PageMode = PageMode::TwoPagesWithCover;
    Read* page = LaunchBook(AddBook(WriteComic(QStringLiteral("Cover"), 5)));
    ASSERT_NE(page, nullptr);
    App::Mvvm::PageViewModel* cover = page->ViewModel()->PageItems()->At(0);
    // The cover screen has a blank in its first place, marked by index -1. Compared as a page
    // number, -1 would lie before the current page 0 and wrongly put the cover at its end.
    ASSERT_EQ(cover->Image1Index, -1);
    EXPECT_EQ(page->ScrollPositionFor(cover), 0) << "the blank beside the cover is no earlier page";
    // With page 3 current, screen 1 holds pages 1 and 2 and so lies before it, which gives
    // position 1, the end.
    page->ViewModel()->SetCurrentPage(3);
    EXPECT_EQ(page->ScrollPositionFor(page->ViewModel()->PageItems()->At(1)), 1) << "an earlier screen starts at its end";
}

TEST_F(ReadPageTest, TheDimmerAndTheRestingPointerAndTheSavedScrollOffset)
{
    Model::Settings::Instance().FitMode = Model::FitMode::FitWidth;
    // At fit width a 60 by 300 page is five times as high as it is wide, so it overflows the
    // window and an offset of 120 can be reached.
    const BookPtr book = AddBook(WriteComic(QStringLiteral("Dim"), 3, {}, QColor(200, 200, 200), QSize(60, 300)));
    book->ScrollOffsetY = 120;
    Read* page = LaunchBook(book);
    ASSERT_NE(page, nullptr);
    QQuickItem* scroller = FindIn(Find(QStringLiteral("FlipView1"))->property("currentItem").value<QQuickItem*>(),
                                  QStringLiteral("ContentScroller"));
    ASSERT_NE(scroller, nullptr);
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return scroller->property("contentY").toDouble() == 120; }))
        << "the page opens where the reader left it";

    // The dimmer value is static and may be left over from another test; from a known 0.0 one key
    // press must give 0.1.
    App::Mvvm::ReadViewModel::SetDimmerOpacityForTesting(0.0);
    QTest::keyClick(window, Qt::Key_N);
    EXPECT_NEAR(page->ViewModel()->DimmerOpacity(), 0.1, 1e-9);
    EXPECT_NE(Find(QStringLiteral("BlackOverlay")), nullptr);

    // The pointer hides after resting, and comes back when it moves.
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return page->CursorHidden(); }, std::chrono::seconds(6)));
    // Two different points, so at least one of them is a real move wherever the pointer was.
    QTest::mouseMove(window, QPoint(100, 100));
    QTest::mouseMove(window, QPoint(120, 110));
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return !page->CursorHidden(); }));
}

TEST_F(ReadPageTest, WhileTheControlsShowTheyTakeEveryTap)
{
    struct Case
    {
        const char* name;
        // Where: "free" space between the bars, or the top bar's background beside the title.
        bool onBar;
        Qt::MouseButton button;
        bool shownAfter;
    };
    const Case cases[] = {
        {"left tap between the bars", false, Qt::LeftButton, false},
        {"right click between the bars", false, Qt::RightButton, false},
        {"left tap on a bar's background", true, Qt::LeftButton, true},
        {"right click on a bar's background", true, Qt::RightButton, false},
    };
    Read* page = LaunchBook(AddBook(WriteComic(QStringLiteral("Bars"), 6)));
    ASSERT_NE(page, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Escape toggles the bars, so each round has to begin with them hidden; the end of the
        // loop sees to that.
        QTest::keyClick(window, Qt::Key_Escape);
        ASSERT_TRUE(page->ControlsAreVisible());
        // Lets the bars finish sliding in, so that the click lands on their final place.
        Wait(250);
        QPoint at(window->width() / 2, window->height() / 2);
        if (c.onBar) {
            // In the left quarter, where a tap of the bands below would turn a page back.
            QQuickItem* title = Find(QStringLiteral("CenterTitle"));
            ASSERT_NE(title, nullptr);
            const QRectF rect = title->mapRectToScene(QRectF(0, 0, title->width(), title->height()));
            // Ten pixels into the title, but at least 5 px left of the window's quarter: in a
            // window 1000 px wide, x is at most 245. The height comes from the title's middle,
            // which keeps the point on the bar.
            at = QPoint(int(std::min(rect.left() + 10, window->width() * 0.25 - 5)), int(rect.center().y()));
            ASSERT_LT(at.x(), window->width() * 0.25);
        }
        const int before = page->ViewModel()->CurrentPage();
        QTest::mouseClick(window, c.button, Qt::NoModifier, at);
        // 3 * 150 + 250 = 700 ms: time for a delayed single tap to act on the pages below and for
        // the bars to slide out.
        Wait(3 * Read::DoubleTapDelayMs + 250);
        EXPECT_EQ(page->ControlsAreVisible(), c.shownAfter);
        EXPECT_EQ(page->ViewModel()->CurrentPage(), before) << "no page turn under the bars";
        if (page->ControlsAreVisible())
            QTest::keyClick(window, Qt::Key_Escape);
        ASSERT_TRUE(VellixTest::SpinUntil([&] { return !page->ControlsAreVisible(); }));
        Wait(250);
    }
}

TEST_F(ReadPageTest, BarButtonsMenusAndTheSliderLeaveTheKeysToThePage)
{
    Read* page = LaunchBook(AddBook(WriteComic(QStringLiteral("Focus"), 10)));
    ASSERT_NE(page, nullptr);
    // Keys reach the page while this item has the focus, so each part of the test comes back to
    // it. The std::string makes a failure print readable text.
    EXPECT_EQ(FocusName().toStdString(), "LoseFocusObject");
    QTest::keyClick(window, Qt::Key_Escape);
    Wait(250);
    Click(Find(QStringLiteral("NightModeButton")));
    ASSERT_TRUE(page->ViewModel()->NightMode());
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_FALSE(page->ControlsAreVisible());
    // Space turns the page; it does not click the hidden button again.
    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_TRUE(TurnSettles(1));
    EXPECT_TRUE(page->ViewModel()->NightMode());
    EXPECT_EQ(FocusName().toStdString(), "LoseFocusObject");

    // A menu closed with Escape gives the keys back too.
    QTest::keyClick(window, Qt::Key_Escape);
    Wait(250);
    Click(Find(QStringLiteral("FitModeButton")));
    Wait(400);
    // This Escape goes to the open menu and leaves the bars up, which the search for the slider
    // below depends on, as Find skips hidden items.
    QTest::keyClick(window, Qt::Key_Escape);
    Wait(250);
    EXPECT_EQ(FocusName().toStdString(), "LoseFocusObject");

    // After the slider was dragged, the arrows turn pages, not the slider.
    QQuickItem* slider = Find(QStringLiteral("PagesSlider"));
    ASSERT_NE(slider, nullptr);
    // The middle of the track, well away from page 1 of this ten-page book and with pages left
    // after it. The exact page depends on the slider's rounding, so it is read back rather than
    // assumed.
    const QPointF track = slider->mapToScene(QPointF(slider->width() * 0.5, slider->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, track.toPoint());
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return page->ViewModel()->CurrentPage() != 1; }));
    const int reached = page->ViewModel()->CurrentPage();
    EXPECT_EQ(FocusName().toStdString(), "LoseFocusObject");
    if (page->ControlsAreVisible())
        QTest::keyClick(window, Qt::Key_Escape);
    QTest::keyClick(window, Qt::Key_Right);
    EXPECT_TRUE(TurnSettles(reached + 1));
}

TEST_F(ReadPageTest, TheNarrowMoreMenuShowsTheModesAsTheyAre)
{
    // Narrowed before the launch, so the page is laid out from the start in the form that offers
    // the More button.
    window->resize(600, 720);
    Read* page = LaunchBook(AddBook(WriteComic(QStringLiteral("Narrow"), 4)));
    ASSERT_NE(page, nullptr);
    // Found with Any, because the items of a closed menu are not visible and Find would pass them
    // over.
    QQuickItem* manga = Any(QStringLiteral("MangaItem"));
    QQuickItem* night = Any(QStringLiteral("NightItem"));
    ASSERT_NE(manga, nullptr);
    ASSERT_NE(night, nullptr);
    auto* dialogs = App::Common::DialogService::Instance();
    struct Step
    {
        const char* name;
        QQuickItem* item;
        bool expectDialog;
    };
    for (const Step& step : {Step{"manga, cancelled", manga, true}, Step{"night", night, false}}) {
        SCOPED_TRACE(step.name);
        QTest::keyClick(window, Qt::Key_Escape);
        Wait(250);
        Click(Find(QStringLiteral("MoreButton")));
        // Waits for the item to be laid out as well as visible; with no height yet, its middle
        // would be the wrong place to click.
        ASSERT_TRUE(VellixTest::SpinUntil([&] { return step.item->isVisible() && step.item->height() > 0; }));
        Wait(250);
        Click(step.item);
        if (step.expectDialog) {
            ASSERT_TRUE(VellixTest::SpinUntil([&] { return dialogs->IsOpen(); }));
            // The choice that cancels, so the reading direction must stay as it was.
            dialogs->Choose(QStringLiteral("2"));
        }
        Wait(100);
        // Hides the bars again, so that the Escape at the head of the next round opens them.
        QTest::keyClick(window, Qt::Key_Escape);
        Wait(250);
    }
    EXPECT_FALSE(page->ViewModel()->IsManga());
    EXPECT_FALSE(manga->property("checked").toBool()) << "a cancelled switch is not shown as done";
    EXPECT_TRUE(page->ViewModel()->NightMode());
    EXPECT_TRUE(night->property("checked").toBool());
    // The items keep following the modes, however they change.
    page->ViewModel()->SetNightMode(false);
    page->ViewModel()->SetIsManga(true);
    EXPECT_FALSE(night->property("checked").toBool());
    EXPECT_TRUE(manga->property("checked").toBool());
}

TEST_F(ReadPageTest, NeighbouringPagesWaitAtTheEdgeTheyAreReachedFrom)
{
    Model::Settings::Instance().FitMode = Model::FitMode::FitWidth;
    const BookPtr book = AddBook(WriteComic(QStringLiteral("Tall"), 5, {}, QColor(200, 200, 200), QSize(60, 300)));
    book->CurrentPage = 2;
    Read* page = LaunchBook(book);
    ASSERT_NE(page, nullptr);
    // Before a page image is ready, the scroller's content need not have its final height, so edge
    // checks would mean little.
    auto loaded = [&](int index) {
        QQuickItem* image = FindIn(Screen(index), QStringLiteral("PageImage"));
        return image && image->property("status").toInt() == 1;
    };
    // The end is the content height less the visible height: 3000 of content in a view of 700 ends
    // at 2300. Content more than twice the view's height keeps the two edges far apart, so an
    // unscrolled page cannot pass as one at its end.
    auto atEnd = [&](int index) {
        QQuickItem* s = Scroller(index);
        return s && s->property("contentHeight").toDouble() > s->height() * 2
            && std::abs(s->property("contentY").toDouble() - (s->property("contentHeight").toDouble() - s->height())) < 1;
    };
    auto atStart = [&](int index) {
        QQuickItem* s = Scroller(index);
        return s && s->property("contentHeight").toDouble() > s->height() * 2 && s->property("contentY").toDouble() == 0;
    };
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return loaded(1) && loaded(3); }));
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return atEnd(1); })) << "the page before waits at its end";
    EXPECT_TRUE(atStart(3)) << "the page after waits at its start";

    // A swipe back lands at the end of the page before; the page left waits at its start.
    const QPoint middle(window->width() / 2, window->height() / 2);
    // Dragging right in a left-to-right book pulls the earlier page in, here page 1.
    Drag(middle, QPoint(window->width() / 2, 0));
    ASSERT_TRUE(TurnSettles(1));
    EXPECT_TRUE(atEnd(1));
    // Page 2 now lies after the current page, so it has to go back to its start although it was
    // never scrolled.
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return atStart(2); }));
}

TEST_F(ReadPageTest, KeysWorkAfterFullScreenFromTheTitleBarAndTheMenuNamesTheWayBack)
{
    Read* page = LaunchBook(AddBook(WriteComic(QStringLiteral("Full"), 6)));
    ASSERT_NE(page, nullptr);
    QQuickItem* titleButton = Find(QStringLiteral("FullScreenButton"));
    ASSERT_NE(titleButton, nullptr);
    // A click can take the keyboard focus to the button; the Right key below shows that the page
    // has kept the keys.
    Click(titleButton);
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return window->visibility() == QWindow::FullScreen; }));
    Wait(100);
    QTest::keyClick(window, Qt::Key_Right);
    EXPECT_TRUE(TurnSettles(1)) << "the keys still turn pages";
    QQuickItem* item = Any(QStringLiteral("FullScreenItem"));
    ASSERT_NE(item, nullptr);
    // The item is checked while its menu is closed, so its text has to follow the window's state
    // and not wait for the menu to open.
    EXPECT_EQ(item->property("text").toString(), App::Common::Strings::Get("Hamburger_BackToWindow"));
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return window->visibility() != QWindow::FullScreen; }))
        << "Escape leaves full screen";
    EXPECT_EQ(item->property("text").toString(), App::Common::Strings::Get("Read_FullScreenButton"));
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return window->visibility() == QWindow::FullScreen; }));
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return window->visibility() != QWindow::FullScreen; }));
    // One step on from page 1, so the changes in and out of full screen have turned no page
    // themselves.
    QTest::keyClick(window, Qt::Key_Right);
    EXPECT_TRUE(TurnSettles(2));
}

TEST_F(ReadPageTest, CoverAloneLabelsTheLastPairAndZoomsTheCoverAlone)
{
    Model::Settings::Instance().PageMode = PageMode::TwoPagesWithCover;
    Model::Settings::Instance().FitMode = Model::FitMode::FitWidth;
    // Thirteen pages are a cover and six full pairs, so the last screen holds indexes 11 and 12,
    // shown to the reader as 12-13. An odd count is needed for the last screen to be a pair.
    const BookPtr book = AddBook(WriteComic(QStringLiteral("Thirteen"), 13));
    Read* page = LaunchBook(book);
    ASSERT_NE(page, nullptr);
    QTest::keyClick(window, Qt::Key_End);
    ASSERT_TRUE(TurnSettles(12));
    const QString expected = App::Common::Strings::Format(App::Common::Strings::Get("Read_TwoPageNumberFormat"),
                                                          {QStringLiteral("12-13"), QStringLiteral("13")});
    EXPECT_EQ(page->ViewModel()->CurrentPageFormatString(), expected);
    QTest::keyClick(window, Qt::Key_Escape);
    QQuickItem* label = Find(QStringLiteral("CurrentPageText"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->property("text").toString(), expected);
    QTest::keyClick(window, Qt::Key_Escape);

    QTest::keyClick(window, Qt::Key_Home);
    ASSERT_TRUE(TurnSettles(0));
    EXPECT_EQ(page->ViewModel()->CurrentPageFormatString(), App::Common::Strings::Format(App::Common::Strings::Get("Read_OnePageNumberFormat"),
                                                                   {QStringLiteral("1"), QStringLiteral("13")}));
    const QPoint middle(window->width() / 2, window->height() / 2);
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, middle);
    // The scroller is looked up afresh on each try and may be missing for a moment, hence the null
    // check.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return CurrentScroller() && CurrentScroller()->property("zoomed").toBool(); }));
    ASSERT_NE(ShownImage(), nullptr);
    // Gives the zoom time to finish before the window is photographed.
    Wait(300);
    // The zoomed cover covers the screen from side to side; no blank half beside it.
    const QImage grab = window->grabWindow();
    // The points lie on both sides of the middle, so a blank half would be hit on either side. The
    // page's grey has a lightness of 200, so 120 leaves room for JPEG loss. Positions use the
    // picture's own size, which can differ from the window's on a scaled display.
    for (const double x : {0.3, 0.5, 0.7}) {
        const QColor colour = grab.pixelColor(int(grab.width() * x), grab.height() / 2);
        EXPECT_GT(colour.lightness(), 120) << "dark at " << x << " of the width";
    }
}

TEST_F(ReadPageTest, TheSmartModeExplanationSaysWhatSmartModeDoes)
{
    // Checks the loaded wording alone, without a launch: a new text must still speak of a spread
    // and must not say "upright".
    const QString text = App::Common::Strings::Get("Read_SmartModeExplanationDesc");
    EXPECT_TRUE(text.contains(QStringLiteral("spread")));
    EXPECT_FALSE(text.contains(QStringLiteral("upright"))) << "nothing splits a spread when the screen turns";
}

TEST_F(ReadPageTest, TheGaugeShowsAfterEveryTurnAndFollowsASwipe)
{
    Read* page = LaunchBook(AddBook(WriteComic(QStringLiteral("Gauge"), 8)));
    ASSERT_NE(page, nullptr);
    auto* gauge = qobject_cast<App::Controls::ProgressGauge*>(Any(QStringLiteral("ProgressGauge")));
    ASSERT_NE(gauge, nullptr);
    struct Step
    {
        Qt::Key key;
        int page;
    };
    for (const Step& step : {Step{Qt::Key_Right, 1}, Step{Qt::Key_End, 7}, Step{Qt::Key_Home, 0}, Step{Qt::Key_PageDown, 1}}) {
        const std::unique_ptr<char[]> keyName(QTest::toString(step.key));
        SCOPED_TRACE(keyName.get());
        // Cleared before each key, so an opacity above one half afterwards comes from this turn
        // and not from the last one.
        gauge->SetWrapperOpacity(0);
        QTest::keyClick(window, step.key);
        ASSERT_TRUE(TurnSettles(step.page));
        // After a turn the value is the page index over the page count: index 1 of 8 gives 12.5
        // and the last page, index 7, gives 87.5, not 100.
        EXPECT_DOUBLE_EQ(gauge->Percentage(), step.page * 100.0 / 8);
        EXPECT_GT(gauge->WrapperOpacity(), 0.5) << "shown at once";
        EXPECT_FALSE(gauge->IsActive()) << "and already fading";
    }
    // A tap in a side band too.
    gauge->SetWrapperOpacity(0);
    Tap(0.9);
    ASSERT_TRUE(TurnSettles(2));
    EXPECT_DOUBLE_EQ(gauge->Percentage(), 25.0);
    EXPECT_GT(gauge->WrapperOpacity(), 0.5);

    // During a swipe it follows the finger and stays; it fades once the list settles.
    const QPoint middle(window->width() / 2, window->height() / 2);
    // The finger stays down, so the gauge is read in the middle of the swipe.
    Drag(middle, QPoint(-300, 0), false);
    EXPECT_TRUE(gauge->IsActive());
    const double partWay = gauge->Percentage();
    // While swiping, the scale runs over the 7 steps between 8 screens, so the value must lie
    // between 2/7, about 28.6, and 3/7, about 42.9.
    EXPECT_GT(partWay, 2 * 100.0 / 7) << "further than screen 2 of 0..7";
    EXPECT_LT(partWay, 3 * 100.0 / 7);
    // Lifted where the drag stopped, so the release adds no movement. Whether the list settles on
    // screen 2 or 3 is left open.
    Lift(middle - QPoint(300, 0));
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return !gauge->IsActive(); }));
}

TEST_F(ReadPageTest, ShowingTheControlsNeverResizesOrReloadsThePages)
{
    // One wide and one narrow window, as the bars and the menu strip may be laid out differently
    // in each.
    for (const int width : {1024, 500}) {
        SCOPED_TRACE(width);
        window->resize(width, 720);
        Read* page = LaunchBook(AddBook(WriteComic(QStringLiteral("Toggle"), 6)));
        ASSERT_NE(page, nullptr);
        const QRectF bounds = page->ViewModel()->ScreenBounds();
        // Compared at the end of the loop: a reload of the pages would change it even if the sizes
        // came out the same.
        const quint64 generation = page->ViewModel()->Generation();
        QQuickItem* container = Find(QStringLiteral("Container"));
        ASSERT_NE(container, nullptr);
        auto sceneRect = [&] { return container->mapRectToScene(QRectF(0, 0, container->width(), container->height())); };
        const QRectF before = sceneRect();
        EXPECT_EQ(before.left(), 0) << "the pages reach the window's left edge";
        EXPECT_EQ(before.width(), window->width());
        auto* main = app->Code()->GetMainPage();
        // Four presses show and hide the bars twice, so both directions are compared with the same
        // starting rectangle.
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(window, Qt::Key_Escape);
            Wait(250);
            if (page->ControlsAreVisible()) {
                EXPECT_GT(main->CompactPaneLength(), 0) << "the menu strip shows over the page";
            }
            EXPECT_EQ(sceneRect(), before);
            EXPECT_EQ(page->ViewModel()->ScreenBounds(), bounds);
        }
        EXPECT_EQ(page->ViewModel()->Generation(), generation) << "no page decoded again";
        TearDown();
        SetUp();
    }
}

TEST_F(ReadPageTest, TheBottomBarShowsTheBooksAroundAndThePageCount)
{
    const BookPtr prev = AddBook(WriteComic(QStringLiteral("Before"), 2));
    const BookPtr next = AddBook(WriteComic(QStringLiteral("After"), 2));
    for (const BookPtr& b : {prev, next}) {
        b->HasThumbnail = true;
        // The file name must match the book's id without braces, and the file has to exist before
        // the launch; HasThumbnail alone only says that there is one.
        const QString file = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
            + QStringLiteral("/thumbnails/") + b->Id.toString(QUuid::WithoutBraces) + QStringLiteral(".jpg");
        VellixFixtures::WriteFile(file, ColourPage(30, 44, Qt::blue));
    }
    services->prev = prev;
    services->next = next;
    Read* page = LaunchBook(AddBook(WriteComic(QStringLiteral("Middle"), 7)));
    ASSERT_NE(page, nullptr);
    QTest::keyClick(window, Qt::Key_Escape);
    Wait(250);
    QQuickItem* count = Find(QStringLiteral("PageCountText"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->property("text").toString(), QStringLiteral("7"));
    struct Thumb
    {
        const char* name;
        QUrl url;
    };
    for (const Thumb& t : {Thumb{"PrevThumbnail", page->ViewModel()->PrevThumbnail()},
                           Thumb{"NextThumbnail", page->ViewModel()->NextThumbnail()}}) {
        SCOPED_TRACE(t.name);
        ASSERT_FALSE(t.url.isEmpty());
        QQuickItem* image = Find(QString::fromLatin1(t.name));
        ASSERT_NE(image, nullptr);
        // The address alone would also match a file that cannot be read, so the ready status is
        // awaited after it.
        EXPECT_EQ(image->property("source").toUrl(), t.url);
        EXPECT_TRUE(VellixTest::SpinUntil([&] { return image->property("status").toInt() == 1; }));
    }
    EXPECT_NE(Any(QStringLiteral("CurrentBookThumbnail")), nullptr);
    // A tap on the next book's cover opens it.
    Click(Find(QStringLiteral("NextThumbnail")));
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return App::Common::BookParameter(Frame()->CurrentParameter()) == next; }));
}

TEST_F(ReadPageTest, BackClearsTheLiveTile)
{
    Read* page = LaunchBook(AddBook(WriteComic(QStringLiteral("Back"), 3)));
    ASSERT_NE(page, nullptr);
    // Nothing cleared the tile while the book opened, so the single clear below belongs to going
    // back.
    EXPECT_EQ(services->tileClears, 0);
    QTest::keyClick(window, Qt::Key_Backspace);
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return services->tileClears == 1; }));
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return Frame()->CurrentSourcePageType() != QLatin1String("Read"); }));
}

TEST_F(ReadPageTest, ADragPansAPageLargerThanTheScreenThenTurnsItAtTheEdge)
{
    struct Case
    {
        const char* name;
        Model::FitMode fit;
        QSize pageSize;
        bool zoom;
        QPoint pan;
        const char* offset;
        // The drag that turns the page once the pan has reached the edge.
        QPoint turn;
    };
    // `offset` names the scroll property that the first drag must move. The pan and the turn go
    // along the same axis just for the wide page; the other two pan up and down but turn sideways.
    const Case cases[] = {
        // Wider than the screen along the list: the drag goes on past the edge.
        {"wide page at fit height", Model::FitMode::FitHeight, QSize(300, 100), false, QPoint(-300, 0), "contentX", QPoint(-300, 0)},
        // Taller than the screen across the list: a sideways swipe turns it as ever.
        {"tall page at fit width", Model::FitMode::FitWidth, QSize(60, 300), false, QPoint(0, -300), "contentY", QPoint(-400, 0)},
        // Zoomed, the list stands still; a sideways drag past the page's side turns it.
        {"zoomed page", Model::FitMode::FitBoth, QSize(60, 90), true, QPoint(0, -200), "contentY", QPoint(-300, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model::Settings::Instance().FitMode = c.fit;
        Read* page = LaunchBook(AddBook(WriteComic(QStringLiteral("Pan"), 4, {}, QColor(200, 200, 200), c.pageSize)));
        ASSERT_NE(page, nullptr);
        const QPoint middle(window->width() / 2, window->height() / 2);
        if (c.zoom) {
            QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, middle);
            ASSERT_TRUE(VellixTest::SpinUntil([&] { return CurrentScroller()->property("zoomed").toBool(); }));
            // Zooming at the middle may leave the view partly scrolled; from the top, the 200 px
            // pan has its full way to go.
            CurrentScroller()->setProperty("contentY", 0);
        }
        QQuickItem* scroller = CurrentScroller();
        ASSERT_NE(scroller, nullptr);
        Drag(middle, c.pan);
        Wait(100);
        EXPECT_EQ(page->ViewModel()->CurrentPage(), 0) << "the first drag pans";
        // A margin and not the exact distance, since the start of a drag is used up before it
        // counts as one.
        EXPECT_GT(scroller->property(c.offset).toDouble(), 100);
        // Drags carry on to the edge of the page and past it: then the page turns.
        QQuickItem* flip = Find(QStringLiteral("FlipView1"));
        // How many drags reach the edge depends on the window's size, so up to eight are made. The
        // loop stops as soon as the page changes, or a further drag could turn a second page.
        for (int i = 0; i < 8 && page->ViewModel()->CurrentPage() == 0; ++i) {
            Drag(middle, c.turn);
            // The list and the page may still glide after a release; a drag begun meanwhile would
            // catch that movement instead of starting a new one.
            VellixTest::SpinUntil([&] {
                return !flip->property("moving").toBool() && !scroller->property("moving").toBool();
            });
            Wait(50);
        }
        EXPECT_TRUE(TurnSettles(1)) << "at " << page->ViewModel()->CurrentPage();
        TearDown();
        SetUp();
    }
}

TEST_F(ReadPageTest, TheBarsFitWithoutOverlapAtEveryWidth)
{
    Read* page = LaunchBook(AddBook(WriteComic(QStringLiteral("A book with a rather long name to be cut short"), 3)));
    ASSERT_NE(page, nullptr);
    QTest::keyClick(window, Qt::Key_Escape);
    for (const int width : {1280, 800, 600}) {
        SCOPED_TRACE(width);
        // The bars stay open while the window shrinks, so the test also covers fitting them again,
        // not just a first layout.
        window->resize(width, 800);
        Wait(300);
        for (const char* bar : {"TopControls", "BottomControls"}) {
            SCOPED_TRACE(bar);
            QQuickItem* root = Find(QString::fromLatin1(bar));
            ASSERT_NE(root, nullptr);
            // The leaves the reader sees: buttons, labels, images and the slider.
            QList<QQuickItem*> parts;
            std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
                if (!item->isVisible() || item->width() <= 0)
                    return;
                // Collecting stops at the first item of these kinds, so the icon and label inside
                // a button are not compared with the button that contains them.
                if (item->inherits("QQuickAbstractButton") || item->inherits("QQuickLabel") || item->inherits("QQuickImage")
                    || item->inherits("QQuickSlider")) {
                    parts << item;
                    return;
                }
                for (QQuickItem* child : item->childItems())
                    collect(child);
            };
            collect(root);
            // Guards against an empty pass: with nothing collected, the checks below would never
            // run.
            ASSERT_GE(parts.size(), 3);
            const QRectF windowRect(0, 0, width, 800);
            for (int i = 0; i < parts.size(); ++i) {
                const QRectF a = parts[i]->mapRectToScene(QRectF(0, 0, parts[i]->width(), parts[i]->height()));
                // One pixel off each side allows for rounding and for parts that touch: neighbours
                // that both lie at x = 100 do not count as overlapping. Starting j at i + 1
                // compares each pair once.
                EXPECT_TRUE(windowRect.contains(a.adjusted(1, 1, -1, -1))) << parts[i]->objectName().toStdString();
                for (int j = i + 1; j < parts.size(); ++j) {
                    const QRectF b = parts[j]->mapRectToScene(QRectF(0, 0, parts[j]->width(), parts[j]->height()));
                    EXPECT_FALSE(a.adjusted(1, 1, -1, -1).intersects(b.adjusted(1, 1, -1, -1)))
                        << parts[i]->objectName().toStdString() << " overlaps " << parts[j]->objectName().toStdString();
                }
            }
        }
    }
}

TEST_F(ReadPageTest, TheBarsSlideInAndOut)
{
    Read* page = LaunchBook(AddBook(WriteComic(QStringLiteral("Slide"), 3)));
    ASSERT_NE(page, nullptr);
    // Looked up with Any, because the bars are still hidden at this point.
    QQuickItem* controls = Any(QStringLiteral("Controls"));
    QQuickItem* top = Any(QStringLiteral("TopControls"));
    ASSERT_NE(controls, nullptr);
    ASSERT_NE(top, nullptr);
    QTest::keyClick(window, Qt::Key_Escape);
    // Read straight after the key, before the event loop can run the animation to its end.
    EXPECT_LT(top->property("offset").toDouble(), 0) << "the top bar starts above the window";
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return top->property("offset").toDouble() == 0; }));
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(page->ControlsAreVisible());
    // The page's flag drops at once, while the items stay visible until the slide is over; code
    // that needs the bars gone has to wait for the item.
    EXPECT_TRUE(controls->isVisible()) << "still sliding out";
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return !controls->isVisible(); }));
    EXPECT_LT(top->property("offset").toDouble(), 0);
}

TEST_F(ReadPageTest, ScreensTheListKeepsAndHandsOnWaitAtTheEdgeTheyAreReachedFrom)
{
    // Tall pages at fit width: each screen scrolls, so the edge it waits at shows.
    Model::Settings::Instance().FitMode = Model::FitMode::FitWidth;
    Read* page = LaunchBook(AddBook(WriteComic(QStringLiteral("Kept"), 12, {}, QColor(200, 200, 200), QSize(60, 300))));
    ASSERT_NE(page, nullptr);
    QQuickItem* flip = Find(QStringLiteral("FlipView1"));
    ASSERT_NE(flip, nullptr);
    auto* content = flip->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(content, nullptr);
    // Eight turns in a book of twelve make the list drop and create screens, while there are still
    // pages on both sides of the current one.
    for (int target = 1; target <= 8; ++target) {
        SCOPED_TRACE(target);
        // Keys would scroll the tall page first; the turn itself is what is looked at.
        page->GoToNextPage();
        ASSERT_TRUE(TurnSettles(target));
        Wait(50);
        // Every screen the list holds: those after the current one at their top, those
        // before it at their bottom, none zoomed.
        int checked = 0;
        // The content item can hold children that are not screens, such as Qt's own helpers; those
        // without a scroller are passed over.
        for (QQuickItem* screen : content->childItems()) {
            QQuickItem* scroller = FindIn(screen, QStringLiteral("ContentScroller"));
            if (!scroller || !screen->isVisible())
                continue;
            // Read from the screen itself, since the order of child items need not be the order of
            // the list.
            const int index = screen->property("index").toInt();
            if (index == target)
                continue;
            const double end = scroller->property("contentHeight").toDouble() - scroller->height();
            // If the page did not scroll, its top and bottom would be the same place and the check
            // below would prove nothing.
            ASSERT_GT(end, 10) << "the page does not scroll at index " << index;
            EXPECT_FALSE(scroller->property("zoomed").toBool()) << "index " << index;
            EXPECT_NEAR(scroller->property("contentY").toDouble(), index > target ? 0 : end, 1) << "index " << index;
            ++checked;
        }
        // At least one screen on each side would be usual, as for target 1 with 0 and 2; fewer
        // than two checked screens would let the loop pass without having looked.
        EXPECT_GE(checked, 2) << "the neighbours exist before they scroll in";
    }
}

TEST_F(ReadPageTest, AFailingAlreadyReadQuestionStillFinishesTheOpen)
{
    const BookPtr book = AddBook(WriteComic(QStringLiteral("Done"), 4));
    // The last page of four, index 3, with the count already known, is what makes the open ask
    // whether to start again.
    book->PageCount = 4;
    book->CurrentPage = 3;
    // A listener of the dialog that throws makes the question itself fail.
    auto* dialogs = App::Common::DialogService::Instance();
    // The handle is kept because the dialog service outlives the test; a listener left behind
    // would throw in later ones.
    const QMetaObject::Connection failing =
        QObject::connect(dialogs, &App::Common::DialogService::Opened, dialogs, [](const QString&) {
            throw std::runtime_error("the dialog could not be shown");
        });
    Read* page = LaunchBook(book);
    // Comes before the assertion, which may leave the test early.
    QObject::disconnect(failing);
    ASSERT_NE(page, nullptr);
    // Reached only if the open carried on after the question had thrown; the page and the tile
    // below show that its remaining steps ran too.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return page->IsReading(); }));
    EXPECT_EQ(page->ViewModel()->CurrentPage(), 3);
    EXPECT_EQ(services->tileUpdates, QList<BookPtr>{book});
}
