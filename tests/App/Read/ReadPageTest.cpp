#include "ReadPageFixture.h"

#include <QPdfWriter>
#include <QQmlExtensionPlugin>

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
    EXPECT_EQ(services->tileUpdates, QList<BookPtr>{book});

    struct Step
    {
        Qt::Key key;
        int page;
    };
    const Step steps[] = {{Qt::Key_Right, 1}, {Qt::Key_Space, 2}, {Qt::Key_Down, 3}, {Qt::Key_PageDown, 4},
                          {Qt::Key_Left, 3},  {Qt::Key_Up, 2},    {Qt::Key_PageUp, 1}, {Qt::Key_End, 7},
                          {Qt::Key_Home, 0}};
    for (const Step& step : steps) {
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
    EXPECT_TRUE(page->ControlsAreVisible());
    EXPECT_EQ(page->ViewModel()->CurrentPage(), 7);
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
    // A tap on the free space between the bars hides them.
    Tap(0.5);
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return !page->ControlsAreVisible(); }));

    const double zoomRequests = page->ZoomRequest();
    const QPoint middle(window->width() / 2, window->height() / 2);
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, middle);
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
    services->next = next;
    const BookPtr book = AddBook(WriteComic(QStringLiteral("First"), 4));
    Read* page = LaunchBook(book);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->ViewModel()->HasNextBook());
    // Control with Shift (or a lock key) held is still Control.
    QTest::keyClick(window, Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return App::Common::BookParameter(Frame()->CurrentParameter()) == next; }));
    EXPECT_EQ(Frame()->CurrentSourcePageType(), QStringLiteral("Read"));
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
        EXPECT_TRUE(services->tileUpdates.isEmpty());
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
    services->failDownload = true;
    LaunchBook(book, false);
    auto* dialogs = App::Common::DialogService::Instance();
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return dialogs->IsOpen(); }));
    dialogs->Choose(QStringLiteral("0")); // "Yes"
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return dialogs->IsOpen(); })) << "the failure is shown";
    EXPECT_EQ(dialogs->Title(), App::Common::Strings::Get("Error_GenericErrorTitle"));
    EXPECT_TRUE(dialogs->Content().contains(QStringLiteral("the cloud refused the download")));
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
        QPdfWriter writer(pdf);
        writer.setResolution(72);
        QPainter painter(&writer);
        for (int i = 0; i < 3; ++i) {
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
    const Case cases[] = {
        {"cbz one page fit width", comic, Model::BookType::Cbz, PageMode::OnePage, Model::FitMode::FitWidth, 5},
        {"cbz two pages fit height", comic, Model::BookType::Cbz, PageMode::TwoPages, Model::FitMode::FitHeight, 3},
        {"cbz cover fit both", comic, Model::BookType::Cbz, PageMode::TwoPagesWithCover, Model::FitMode::FitBoth, 3},
        {"folder", folder, Model::BookType::Folder, PageMode::OnePage, Model::FitMode::FitBoth, 3},
        {"pdf", pdf, Model::BookType::Pdf, PageMode::TwoPages, Model::FitMode::FitBoth, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model::Settings::Instance().PageMode = c.mode;
        Model::Settings::Instance().FitMode = c.fit;
        Read* page = LaunchBook(AddBook(c.path, c.type));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->ViewModel()->PageItems()->Count(), c.screens);
        EXPECT_NE(ShownImage(), nullptr);
        QTest::keyClick(window, Qt::Key_PageDown);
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
    QMetaObject::invokeMethod(button, "clicked");
    QQuickItem* twoPages = nullptr;
    ASSERT_TRUE(VellixTest::SpinUntil([&] {
        for (QQuickItem* item : window->findChildren<QQuickItem*>())
            if (item->property("text").toString() == App::Common::Strings::Get("Read_PageModeTwoPages")
                && item->inherits("QQuickMenuItem") && item->isVisible())
                twoPages = item;
        return twoPages != nullptr && twoPages->height() > 0;
    }));
    const int saves = services->settingsSaves;
    int modeChanges = 0;
    QObject::connect(page->ViewModel(), &App::Mvvm::ViewModelBase::PropertyChanged, [&](const QString& name) {
        if (name == QLatin1String("PageMode"))
            ++modeChanges;
    });
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                      twoPages->mapToScene(QPointF(twoPages->width() / 2, twoPages->height() / 2)).toPoint());
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return page->ViewModel()->PageItems()->Count() == 3; }));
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
    ASSERT_EQ(cover->Image1Index, -1);
    EXPECT_EQ(page->ScrollPositionFor(cover), 0) << "the blank beside the cover is no earlier page";
    page->ViewModel()->SetCurrentPage(3);
    EXPECT_EQ(page->ScrollPositionFor(page->ViewModel()->PageItems()->At(1)), 1) << "an earlier screen starts at its end";
}

TEST_F(ReadPageTest, TheDimmerAndTheRestingPointerAndTheSavedScrollOffset)
{
    Model::Settings::Instance().FitMode = Model::FitMode::FitWidth;
    const BookPtr book = AddBook(WriteComic(QStringLiteral("Dim"), 3, {}, QColor(200, 200, 200), QSize(60, 300)));
    book->ScrollOffsetY = 120;
    Read* page = LaunchBook(book);
    ASSERT_NE(page, nullptr);
    QQuickItem* scroller = FindIn(Find(QStringLiteral("FlipView1"))->property("currentItem").value<QQuickItem*>(),
                                  QStringLiteral("ContentScroller"));
    ASSERT_NE(scroller, nullptr);
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return scroller->property("contentY").toDouble() == 120; }))
        << "the page opens where the reader left it";

    App::Mvvm::ReadViewModel::SetDimmerOpacityForTesting(0.0);
    QTest::keyClick(window, Qt::Key_N);
    EXPECT_NEAR(page->ViewModel()->DimmerOpacity(), 0.1, 1e-9);
    EXPECT_NE(Find(QStringLiteral("BlackOverlay")), nullptr);

    // The pointer hides after resting, and comes back when it moves.
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return page->CursorHidden(); }, std::chrono::seconds(6)));
    QTest::mouseMove(window, QPoint(100, 100));
    QTest::mouseMove(window, QPoint(120, 110));
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return !page->CursorHidden(); }));
}
