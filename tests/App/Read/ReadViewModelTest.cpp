/*
 * Drives a ReadViewModel through whole reading sessions: opening a book, turning pages, changing
 * modes, hiding the window and leaving. WriteComic and MakeBook supply the book, Model::Settings
 * is set before opening because the layout is taken from it, and the services object records what
 * was saved and can be told to fail. Decoding, saving and cache filling go on after a call
 * returns, so tests wait with Settle or SpinUntil before they look at results. Open uses the view
 * model that Make built, or a new one after vm.reset(), which is how one test reads several books
 * in turn.
 */
#include "ReadFixture.h"

#include "Common/Converters.h"
#include "Common/ImageSourceHelper.h"

#include <QDirIterator>
#include "Mvvm/ReadSpreads.h"

using namespace ReadTest;
using App::Mvvm::PageViewModel;
using App::Mvvm::ReadViewModel;
using Model::FitMode;
using Model::PageMode;

// Adds nothing to ReadFixture; TEST_F takes the suite's name from the class, so these tests get a
// name of their own.
class ReadViewModelTest : public ReadFixture
{
};

TEST_F(ReadViewModelTest, OpeningShowsTheFirstPageAndEveryTurnSavesThePosition)
{
    const BookPtr book = MakeBook(WriteComic(QStringLiteral("Turns"), 6));
    Open(book);
    EXPECT_EQ(vm->PageCount(), 6);
    EXPECT_EQ(vm->CurrentPage(), 0);
    ASSERT_EQ(vm->PageItems()->Count(), 6);
    EXPECT_TRUE(vm->PageItems()->At(0)->IsLoaded());
    EXPECT_FALSE(vm->PageItems()->At(0)->ImageSource1().isEmpty());
    // Compares the whole list, so opening must save the position exactly once.
    EXPECT_EQ(services->savedPages, std::vector<int>{0});
    // The pages are decoded for the screen (600 wide), not at their stored size.
    EXPECT_EQ(vm->DecodedPage(0).width(), 60) << "a small page is never enlarged";

    for (int expected = 1; expected < 6; ++expected) {
        ASSERT_TRUE(vm->GoToNextPage()->CanExecute());
        vm->GoToNextPage()->Execute();
        EXPECT_EQ(vm->CurrentPage(), expected);
        // The page number changes at once, but the save and the decoded image come later, so both
        // are checked only after the wait.
        ASSERT_TRUE(Settle());
        EXPECT_EQ(services->savedPages.back(), expected);
        EXPECT_TRUE(vm->PageItems()->At(expected)->IsLoaded());
    }
    EXPECT_FALSE(vm->GoToNextPage()->CanExecute());
    vm->GoToPrevPage()->Execute();
    EXPECT_EQ(vm->CurrentPage(), 4);
}

TEST_F(ReadViewModelTest, AReopenedBookStartsAtItsSavedPageAndACompletedOneAtItsEnd)
{
    const QString path = WriteComic(QStringLiteral("Saved"), 20);
    {
        const BookPtr book = MakeBook(path);
        book->CurrentPage = 7;
        Open(book);
        EXPECT_EQ(vm->CurrentPage(), 7);
        EXPECT_TRUE(vm->PageItems()->At(7)->IsLoaded());
    }
    // The old reader has to go first, so that the next Open builds a new one and does not reuse
    // this state.
    vm.reset();
    {
        const BookPtr book = MakeBook(path);
        // The saved page 3 must lose to the completed status: a finished book of 20 pages opens at
        // index 19.
        book->CurrentPage = 3;
        book->PageCount = 20;
        book->SetStatus(Model::BookStatus::Completed);
        Open(book);
        EXPECT_EQ(vm->CurrentPage(), 19);
    }
    vm.reset();
    {
        // A position beyond the book (a shorter file took its place) opens the last page.
        const BookPtr book = MakeBook(path);
        book->CurrentPage = 40;
        Open(book);
        EXPECT_EQ(vm->CurrentPage(), 19);
        ASSERT_NE(vm->DisplayingItem(), nullptr);
        EXPECT_TRUE(vm->DisplayingItem()->IsLoaded()) << "the page shows, not \"Opening\"";
        EXPECT_FALSE(vm->IsLoading());
    }
}

TEST_F(ReadViewModelTest, OnlyTheWindowAroundTheCurrentPageStaysDecoded)
{
    const BookPtr book = MakeBook(WriteComic(QStringLiteral("Window"), 20));
    book->CurrentPage = 10;
    Open(book);
    // Pages 10 to 13 ahead, then 9 and 8 behind.
    EXPECT_EQ(vm->PreloadedPages(), Range(8, 13));
    vm->SetCurrentPage(16);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(vm->PreloadedPages(), Range(14, 19));
    for (int page = 0; page < 14; ++page) {
        // PageItems is indexed by screen, not by page, so the page is translated to its row first.
        const int row = vm->GetOrderedPageIndex(page);
        EXPECT_FALSE(vm->PageItems()->At(row)->IsLoaded()) << "page " << page << " was released";
    }
    // The provider's count is shared by the whole process, so it can reach 0 only when this reader
    // has given back the images still in its window.
    vm->Dispose();
    EXPECT_EQ(App::Common::PageImageProvider::Count(), 0) << "disposing releases every page image";
}

TEST_F(ReadViewModelTest, TheSavedPositionOfTwoPageLayoutsIsTheLeftPageOrTheEnd)
{
    struct Case
    {
        PageMode mode;
        int shown;
        int saved;
    };
    // Ten pages make the pairs (0,1) to (8,9). Page 7 sits in (6,7) and saves the left page, 6,
    // while page 8 sits in the last pair and saves 9, the end of the book.
    const Case cases[] = {
        {PageMode::TwoPages, 9, 9}, {PageMode::TwoPages, 7, 6}, {PageMode::TwoPages, 8, 9}, {PageMode::OnePage, 8, 8},
    };
    const QString path = WriteComic(QStringLiteral("Ten"), 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.shown));
        // Set before Open, because the rows are built for the mode that is current when the book
        // opens.
        Model::Settings::Instance().PageMode = c.mode;
        Open(MakeBook(path));
        vm->SetCurrentPage(c.shown);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(services->savedPages.back(), c.saved);
        vm.reset();
    }
}

TEST_F(ReadViewModelTest, PageCommandsFollowTheLayout)
{
    struct Case
    {
        PageMode mode;
        int from;
        bool canGoBack;
        int back;
        int forward;
    };
    // From 7, which is in (6,7), back goes to 4, the left page of (4,5), and forward goes to 9,
    // inside (8,9). With a cover, 1 and 2 share a screen, so both go back to 0 and on to 3. A back
    // value of -1 is a filler that is not read when going back is impossible.
    const Case cases[] = {
        {PageMode::TwoPages, 6, true, 4, 8},
        {PageMode::TwoPages, 7, true, 4, 9},
        {PageMode::TwoPages, 1, false, -1, 2},
        {PageMode::TwoPagesWithCover, 1, true, 0, 3},
        {PageMode::TwoPagesWithCover, 2, true, 0, 3},
        {PageMode::TwoPagesWithCover, 0, false, -1, 1},
        {PageMode::OnePage, 5, true, 4, 6},
    };
    const QString path = WriteComic(QStringLiteral("Commands"), 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.mode)) + " from " + std::to_string(c.from));
        Model::Settings::Instance().PageMode = c.mode;
        Open(MakeBook(path));
        vm->SetCurrentPage(c.from);
        EXPECT_EQ(vm->GoToPrevPage()->CanExecute(), c.canGoBack);
        if (c.canGoBack) {
            vm->GoToPrevPage()->Execute();
            EXPECT_EQ(vm->CurrentPage(), c.back);
            // Returns to the starting page, so that the forward step is measured from there and
            // not from where the back step ended.
            vm->SetCurrentPage(c.from);
        }
        vm->GoToNextPage()->Execute();
        EXPECT_EQ(vm->CurrentPage(), c.forward);
        // Lets the work started by these turns finish before the reader is destroyed.
        ASSERT_TRUE(Settle());
        vm.reset();
    }
}

TEST_F(ReadViewModelTest, PageTextsNameOneOrTwoPages)
{
    struct Case
    {
        PageMode mode;
        int page;
        const char* text;
    };
    // Pages are counted from 0 but shown from 1, so page 4 of the pair (4,5) reads "5-6". With a
    // cover, page 0 shares its screen with a blank and page 9 is left over, so both are named
    // alone.
    const Case cases[] = {
        {PageMode::TwoPages, 4, "5-6"},          {PageMode::TwoPages, 5, "5-6"},
        {PageMode::TwoPages, 9, "9-10"},         {PageMode::TwoPagesWithCover, 0, "1"},
        {PageMode::TwoPagesWithCover, 9, "10"},  {PageMode::TwoPages, 8, "9-10"},
        {PageMode::TwoPagesWithCover, 3, "4-5"}, {PageMode::TwoPagesWithCover, 4, "4-5"},
        {PageMode::OnePage, 4, "5"},
    };
    const QString path = WriteComic(QStringLiteral("Texts"), 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Model::Settings::Instance().PageMode = c.mode;
        Open(MakeBook(path));
        vm->SetCurrentPage(c.page);
        // Read without waiting: the text must follow the page number at once, not the decoding.
        EXPECT_EQ(vm->DisplayCurrentPage(), QString::fromLatin1(c.text));
        EXPECT_TRUE(vm->CurrentPageFormatString().contains(QString::fromLatin1(c.text)));
        EXPECT_TRUE(vm->CurrentPageFormatString().contains(QStringLiteral("10")));
        ASSERT_TRUE(Settle());
        vm.reset();
    }
}

TEST_F(ReadViewModelTest, TheSliderAppliesOnlyItsLastPositionOnceItRests)
{
    Open(MakeBook(WriteComic(QStringLiteral("Slider"), 30)));
    QStringList names;
    // Connected after Open, so the notifications raised by opening are not counted below.
    QObject::connect(vm.get(), &App::Mvvm::ViewModelBase::PropertyChanged, [&](const QString& n) { names << n; });
    vm->SetCurrentPageSlider(5);
    vm->SetCurrentPageSlider(12);
    vm->SetCurrentPageSlider(20);
    EXPECT_EQ(vm->CurrentPage(), 0) << "the page waits for the thumb to rest";
    // The tooltip and the temporary text follow the thumb immediately. The tooltip holds the page
    // index, 20, while the text counts from 1 and says 21.
    EXPECT_EQ(vm->CurrentPageSliderTooltip(), 20);
    EXPECT_TRUE(vm->TempCurrentPageFormatString().contains(QStringLiteral("21")));
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return vm->CurrentPage() == 20; }, std::chrono::seconds(3)));
    ASSERT_TRUE(Settle());
    // Had each slider position been applied, this would be 3, and pages 5 and 12 would appear
    // among the saved positions.
    EXPECT_EQ(names.count(QStringLiteral("CurrentPage")), 1) << "applied once";
    EXPECT_EQ(std::count(services->savedPages.begin(), services->savedPages.end(), 5), 0);
    EXPECT_EQ(std::count(services->savedPages.begin(), services->savedPages.end(), 12), 0);
    EXPECT_EQ(services->savedPages.back(), 20);
}

TEST_F(ReadViewModelTest, ALandscapePageIsPairedAloneAndItsNeighboursAgain)
{
    Model::Settings::Instance().PageMode = PageMode::TwoPages;
    // The last argument lists the pages drawn wide, here page 3 of 8.
    Open(MakeBook(WriteComic(QStringLiteral("Wide"), 8, {3})));
    // Read forward from the start: page 3 stood on the right of (2, 3).
    const std::vector<App::Mvvm::SpreadRow> rows = vm->Rows();
    // The four pairs become (0,1) (2,-) (3) (4,5) (6,7), so the count rises from 4 to 5.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1].First, 2);
    EXPECT_FALSE(rows[1].Second.has_value());
    EXPECT_TRUE(rows[1].ContinuesOnNextPage);
    EXPECT_EQ(rows[2].First, 3);
    EXPECT_TRUE(rows[2].IsTwoPageSpread);
    EXPECT_FALSE(vm->ForceReloadComicBook());
    // The pages keep their images when they move.
    EXPECT_TRUE(vm->PageItems()->At(2)->IsLoaded());
    EXPECT_TRUE(vm->PageItems()->At(1)->IsLoaded());

    // Smart mode off, or one page per screen: nothing moves.
    vm.reset();
    Model::Settings::Instance().SmartMode = false;
    Open(MakeBook(WriteComic(QStringLiteral("Wide"), 8, {3})));
    // Four screens for eight pages: the wide page 3 stays paired with 2.
    EXPECT_EQ(vm->PageItems()->Count(), 4);
}

TEST_F(ReadViewModelTest, ReloadingKeepsThePageAndModesAreSavedAndCycled)
{
    Open(MakeBook(WriteComic(QStringLiteral("Modes"), 9)));
    vm->SetCurrentPage(5);
    ASSERT_TRUE(Settle());
    QStringList names;
    QObject::connect(vm.get(), &App::Mvvm::ViewModelBase::PropertyChanged, [&](const QString& n) { names << n; });
    // Opening a book saves settings too, so the modes are counted from here.
    const int saves = services->settingsSaves;
    vm->CyclePageMode();
    EXPECT_EQ(Model::Settings::Instance().PageMode, PageMode::TwoPages);
    EXPECT_TRUE(names.contains(QStringLiteral("PageMode")));
    vm->ReloadPages(); // the page does this on "PageMode"
    EXPECT_EQ(vm->CurrentPage(), 5);
    // Nine pages in pairs need five screens. Page 5 is now in (4,5), which is row 2, the row
    // checked below.
    EXPECT_EQ(vm->PageItems()->Count(), 5);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(vm->PageItems()->At(2)->IsLoaded());
    vm->CyclePageMode();
    // The third step closes the circle: one page, two pages, two pages with cover, and back to one
    // page. Each step saves once, hence three saves more.
    vm->CyclePageMode();
    EXPECT_EQ(Model::Settings::Instance().PageMode, PageMode::OnePage);
    EXPECT_EQ(services->settingsSaves, saves + 3);
    vm->CycleFitMode();
    EXPECT_EQ(Model::Settings::Instance().FitMode, FitMode::FitHeight);

    // The dimmer climbs by tenths and falls back to nothing after full.
    App::Mvvm::ReadViewModel::SetDimmerOpacityForTesting(0.0);
    for (int i = 0; i < 10; ++i)
        vm->CycleDimmerOpacity();
    // A tenth has no exact binary form, and ten of them added up give slightly less than 1.0,
    // hence the tolerance. The next step must still treat that value as full and return to exactly
    // 0.
    EXPECT_NEAR(vm->DimmerOpacity(), 1.0, 1e-9);
    vm->CycleDimmerOpacity();
    EXPECT_EQ(vm->DimmerOpacity(), 0.0);
}

TEST_F(ReadViewModelTest, TheScreenStaysOnWhileReadingWhenTheSettingAsks)
{
    Model::Settings::Instance().KeepScreenActiveWhileReading = true;
    Open(MakeBook(WriteComic(QStringLiteral("Awake"), 2)));
    // Counts the requests still held, so a release brings it back to 0.
    EXPECT_EQ(*services->displayRequests, 1);
    vm->Dispose();
    EXPECT_EQ(*services->displayRequests, 0);
}

TEST_F(ReadViewModelTest, AnOpenThatFailsSaysWhy)
{
    Make();
    // OpenBook is awaited directly, since the exception it ends with is what is being tested.
    EXPECT_THROW(VellixTest::Await(vm->OpenBook(MakeBook(VellixTest::DataRoot() + QStringLiteral("/gone.cbz")))),
                 Framework::Utils::FileNotFoundException);
    EXPECT_TRUE(vm->IsLoading());
    const QString empty = VellixTest::DataRoot() + QStringLiteral("/books/Empty.cbz");
    // The archive itself is valid and opens. It only has no picture in it, so the open must fail
    // for want of pages and not for a damaged file.
    VellixFixtures::WriteArchive(empty, VellixFixtures::Kind::ZipStore,
                                 {{QStringLiteral("readme.txt"), QByteArray("no pictures")}});
    try {
        VellixTest::Await(vm->OpenBook(MakeBook(empty)));
        // Reached only when nothing was thrown. EXPECT_THROW would not let the message be
        // compared.
        ADD_FAILURE() << "a book without pages opened";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "book does not contain any pages or failed to open it.");
    }
}

// ---- mended faults --------------------------------------------------------------------------

TEST_F(ReadViewModelTest, StepsAfterTheBookIsShownNeverFailTheOpen)
{
    services->failSettings = true;
    services->failThumbnail = true;
    const BookPtr book = MakeBook(WriteComic(QStringLiteral("Courtesy"), 3));
    Open(book);
    // The save is counted although it fails, which shows that the failure did happen and was
    // swallowed, not that the step was skipped.
    EXPECT_EQ(services->settingsSaves, 1) << "the reading context was tried";
    EXPECT_TRUE(vm->PageItems()->At(0)->IsLoaded());
}

TEST_F(ReadViewModelTest, AnIsolatedFileSavesNoReadingContext)
{
    const QString path = WriteComic(QStringLiteral("Loose"), 2);
    // Set to Shelf beforehand, so that a switch to another context during the open would show.
    Model::Settings::Instance().Context = Model::AppContext::Shelf;
    Open(Model::Book::CreateIsolatedFromFile(path));
    EXPECT_EQ(Model::Settings::Instance().Context, Model::AppContext::Shelf);
    EXPECT_EQ(services->settingsSaves, 0);
    EXPECT_FALSE(vm->HasNextBook());
}

TEST_F(ReadViewModelTest, TheParserOutlivesTheViewWhilePagesAreStillBeingRead)
{
    // The state is held apart from the parser, so the test can open the gate and read the flags
    // without keeping the parser itself alive. The parser is watched through a weak pointer for
    // the same reason.
    auto state = std::make_shared<GatedParser::State>();
    std::weak_ptr<Model::Parsers::IBookParser> parser;
    services->parserFactory = [&](const Model::Book&) {
        auto made = std::make_shared<GatedParser>(6, state);
        parser = made;
        return made;
    };
    Make();
    // Awaits OpenBook alone, not Open: tests that use Open expect the current page to be decoded
    // afterwards, and here no page can finish until the gate is released.
    VellixTest::Await(vm->OpenBook(MakeBook(QStringLiteral("/virtual/Gated.cbz"))));
    // Without a read already under way, leaving the page would have nothing to outlive and the
    // test would prove nothing.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return state->requests > 0; }));
    vm.reset(); // the page is left while page 0 is being read
    EXPECT_FALSE(parser.expired()) << "the running page load still holds the parser";
    // Disposing and destroying are separate: the reader has disposed the parser on leaving, yet
    // the object must live until the running read returns.
    EXPECT_TRUE(state->disposed);
    state->released = true;
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return parser.expired(); })) << "the last user let it go";
}

TEST_F(ReadViewModelTest, PreloadingResumesWhenTheWindowIsShownAgain)
{
    auto state = std::make_shared<GatedParser::State>();
    services->parserFactory = [&](const Model::Book&) { return std::make_shared<GatedParser>(6, state); };
    Make();
    VellixTest::Await(vm->OpenBook(MakeBook(QStringLiteral("/virtual/Hidden.cbz"))));
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return state->requests > 0; }));
    vm->SetIsPreloadingSuspended(true); // hidden while page 0 is read
    state->released = true;
    // Only gives the held read time to end; the check that matters is the next one.
    VellixTest::SpinUntil([&] { return !vm->IsPreloadingAnything(); });
    EXPECT_FALSE(vm->IsPageDecoded(0)) << "nothing is placed while hidden";
    vm->SetIsPreloadingSuspended(false); // shown again
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(vm->PageItems()->At(0)->IsLoaded());
    // At the start of the book there is nothing behind, so the window is page 0 and the three
    // pages ahead.
    EXPECT_EQ(vm->PreloadedPages(), Range(0, 3));
}

TEST_F(ReadViewModelTest, QuickTurnsLeaveTheNewestRunInCharge)
{
    const BookPtr book = MakeBook(WriteComic(QStringLiteral("Quick"), 30));
    Open(book);
    // No wait between the turns, so later ones arrive while the preloading for earlier ones may
    // still be running.
    for (int page : {1, 2, 3, 12, 13})
        vm->SetCurrentPage(page);
    ASSERT_TRUE(Settle());
    // The window of the last page, nothing of the older runs.
    EXPECT_EQ(vm->PreloadedPages(), Range(11, 16));
    EXPECT_TRUE(vm->PageItems()->At(13)->IsLoaded());
    EXPECT_EQ(services->savedPages.back(), 13);
}

TEST_F(ReadViewModelTest, PagesCachedInNightModeAreNotServedWithoutIt)
{
    const QString path = WriteComic(QStringLiteral("Night"), 3, {}, QColor(250, 250, 250));
    const BookPtr book = MakeBook(path);
    Make();
    vm->SetNightMode(true);
    Open(book);
    // Taken while night mode is on. The cache is asked with this processing, so the question is
    // whether the night version of the page is stored.
    Model::Parsers::PageProcessing nightProcessing = vm->CacheProcessing();
    ASSERT_TRUE(nightProcessing.NightMode);
    EXPECT_EQ(nightProcessing.Whites, App::Common::PagePipeline::NightWhites);
    // The second half means something only if a night page really lies in the cache; otherwise the
    // day reader would have nothing wrong to pick up.
    ASSERT_TRUE(VellixTest::SpinUntil([&] {
        return VellixTest::Await(Model::Parsers::ReadCacheManager::IsPageInCache(book->Id, nightProcessing, 0));
    })) << "the filler stores the shown page";
    const QColor night = vm->DecodedPage(0).pixelColor(30, 45);
    EXPECT_LT(night.blue(), 200) << "night mode tints white";
    vm.reset();

    Make();
    vm->SetNightMode(false);
    Open(book);
    const QColor day = vm->DecodedPage(0).pixelColor(30, 45);
    // The page was drawn with blue at 250 and its night version stays below 200, so a limit of 230
    // separates the two and leaves room for small colour shifts.
    EXPECT_GT(day.blue(), 230) << "the night page of the cache was not served by day";
}

TEST_F(ReadViewModelTest, APageOfThePreviousBookNeverLandsInTheNextBooksCache)
{
    const BookPtr red = MakeBook(WriteComic(QStringLiteral("Red"), 12, {}, QColor(220, 20, 20)));
    const BookPtr blue = MakeBook(WriteComic(QStringLiteral("Blue"), 12, {}, QColor(20, 20, 220)));
    // Shortens the wait before the cache filler starts, so that it is likely to be at work when
    // the red book is left.
    ReadViewModel::CacheFillDelayMs = 20;
    Open(red);
    vm.reset(); // left while the filler runs
    Open(blue);
    ASSERT_TRUE(VellixTest::SpinUntil([&] {
        // Page 5 lies outside the preload window of page 0, which ends at page 3, so its presence
        // shows that the filler has gone further into the blue book.
        return VellixTest::Await(Model::Parsers::ReadCacheManager::IsPageInCache(blue->Id, vm->CacheProcessing(), 5));
    }));
    QDirIterator pages(Model::Parsers::ReadCacheManager::BookCacheFolder(blue->Id), QDir::Files);
    int checked = 0;
    while (pages.hasNext()) {
        const QString file = pages.next();
        // This entry lies beside the page images but is not a picture, so loading it as one would
        // fail the test.
        if (pages.fileName() == QLatin1String("processing"))
            continue;
        const QImage image(file);
        ASSERT_FALSE(image.isNull()) << file.toStdString();
        const QColor colour = image.pixelColor(image.width() / 2, image.height() / 2);
        // The red book's pages have red at 220 and blue at 20, the blue book's the reverse, so a
        // single comparison at the centre tells whose page it is.
        EXPECT_GT(colour.blue(), colour.red()) << file.toStdString();
        ++checked;
    }
    // Guards against an empty folder, where the loop would pass without looking at any page.
    EXPECT_GT(checked, 0);
}

TEST_F(ReadViewModelTest, AZoomedScreenIsDecodedAgainSharperOnce)
{
    // Pages larger than the screen: decoded at 300 wide first.
    Make();
    vm->SetScreenBounds(300, 450, 1.0);
    Open(MakeBook(WriteComic(QStringLiteral("Zoom"), 3, {}, QColor(90, 140, 200), QSize(1200, 1800))));
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return vm->DecodedPage(0).width() == 300 && !vm->IsPreloadingAnything(); }));
    vm->SharpenScreen(0, 1.2);
    // Uses up to 300 ms to let an unwanted decode show itself; the result of the wait is ignored
    // on purpose.
    VellixTest::SpinUntil([&] { return vm->IsIdle(); }, std::chrono::milliseconds(300));
    EXPECT_EQ(vm->DecodedPage(0).width(), 300) << "not past 1.5x: no new decode";
    vm->SharpenScreen(0, 2.0);
    // 300 wide at a zoom of 2.0 asks for 600, which the stored width of 1200 can supply.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return vm->DecodedPage(0).width() == 600; }));
    EXPECT_EQ(vm->PageItems()->At(0)->ImageSize1().width(), 600);
    vm->SharpenScreen(0, 3.0);
    VellixTest::SpinUntil([&] { return vm->IsIdle(); }, std::chrono::milliseconds(300));
    // A zoom of 3.0 would ask for 900, still within the stored 1200, so it is the earlier
    // sharpening and not the page's size that keeps it at 600.
    EXPECT_EQ(vm->DecodedPage(0).width(), 600) << "once per page";
}

TEST_F(ReadViewModelTest, AScreenOfOnePageNamesThatPage)
{
    Model::Settings::Instance().PageMode = PageMode::TwoPages;
    Open(MakeBook(WriteComic(QStringLiteral("Named"), 8, {3})));
    vm->SetCurrentPage(3);
    // The opening window reaches page 3, so the spread is already known and the text is "4", not
    // "3-4".
    EXPECT_EQ(vm->DisplayCurrentPage(), QStringLiteral("4")) << "the spread alone";
    ASSERT_TRUE(Settle());
}

TEST_F(ReadViewModelTest, TextsAndTheSavedPositionFollowPairsMovedByASpread)
{
    Model::Settings::Instance().PageMode = PageMode::TwoPages;
    // Page 4 is wide: the screens become (0,1) (2,3) (4) (5,6) (7).
    Open(MakeBook(WriteComic(QStringLiteral("Shifted"), 8, {4})));
    // Page 4 is outside the window of page 0. Only moving there gets it decoded and found to be
    // wide.
    vm->SetCurrentPage(4);
    ASSERT_TRUE(Settle());
    // The plain pairs of 8 pages make 4 screens, so a count of 5 shows that the split has
    // happened.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return vm->PageItems()->Count() == 5; }));
    struct Case
    {
        int page;
        const char* text;
        int saved;
    };
    // Page 5 was the right page of (4,5) and would have saved 4. After the split it leads (5,6),
    // so both 5 and 6 save 5, and page 7, now alone, reads "8".
    const Case cases[] = {{5, "6-7", 5}, {6, "6-7", 5}, {4, "5", 4}, {7, "8", 7}, {2, "3-4", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        vm->SetCurrentPage(c.page);
        EXPECT_EQ(vm->DisplayCurrentPage(), QString::fromLatin1(c.text));
        ASSERT_TRUE(VellixTest::SpinUntil([&] { return vm->IsIdle(); }));
        EXPECT_EQ(services->savedPages.back(), c.saved);
    }
}

TEST_F(ReadViewModelTest, ASpreadFoundFirstStaysAloneWhenAWidePageBehindItArrives)
{
    // Opened at the wide page 4; the preloader then places 5 to 7, then 3 and the wide 2.
    Model::Settings::Instance().PageMode = PageMode::TwoPages;
    const BookPtr book = MakeBook(WriteComic(QStringLiteral("TwoWide"), 8, {2, 4}));
    book->CurrentPage = 4;
    Open(book);
    // Page 2 comes last in the window, so until it is decoded the second spread has not been
    // applied.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return vm->IsPageDecoded(2); }));
    ASSERT_TRUE(Settle());
    const std::vector<App::Mvvm::SpreadRow> rows = vm->Rows();
    const int row = App::Mvvm::ReadSpreads::RowOf(rows, 4);
    // Stops here if the page has no row: a negative value cast to size_t would index far past the
    // end.
    ASSERT_GE(row, 0);
    EXPECT_TRUE(rows[size_t(row)].IsTwoPageSpread);
    EXPECT_FALSE(rows[size_t(row)].Second.has_value()) << "the current spread is not squeezed into a pair";
    EXPECT_TRUE(rows[size_t(App::Mvvm::ReadSpreads::RowOf(rows, 2))].IsTwoPageSpread);
    EXPECT_TRUE(App::Mvvm::ReadSpreads::IsValid(rows, 8));
    EXPECT_FALSE(vm->ForceReloadComicBook());
    EXPECT_EQ(vm->DisplayCurrentPage(), QStringLiteral("5"));
}

TEST_F(ReadViewModelTest, TheReadCacheServesPagesOnlyAtTheSizeTheyAreShown)
{
    const BookPtr book = MakeBook(WriteComic(QStringLiteral("Sizes"), 3, {}, QColor(90, 140, 200), QSize(1200, 1800)));
    // Looks up vm and its processing at the time of each call, so after a change of size or of
    // reader the same lambda asks for the version that is valid then.
    const auto cached = [&](int page) {
        return VellixTest::Await(Model::Parsers::ReadCacheManager::IsPageInCache(book->Id, vm->CacheProcessing(), page));
    };
    Make();
    vm->SetScreenBounds(300, 450, 1.0);
    Open(book);
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return cached(0) && vm->IsIdle(); })) << "the small page is cached";
    EXPECT_EQ(vm->DecodedPage(0).width(), 300);

    // The window grows: the pages are decoded again at the new size, not taken small from the cache.
    vm->SetScreenBounds(600, 900, 1.0);
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return vm->IsPageDecoded(0) && vm->IsIdle(); }));
    EXPECT_EQ(vm->DecodedPage(0).width(), 600);
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return cached(0) && vm->IsIdle(); })) << "and cached at that size";

    // A restart on a denser screen of the same size.
    vm.reset();
    // The cache manager is used through static calls and so outlives the reader; resetting it
    // plays the part of a restarted program.
    Model::Parsers::ReadCacheManager::ResetForTesting();
    Make();
    vm->SetScreenBounds(600, 900, 2.0);
    Open(book);
    // 600 units at a scale of 2.0 need 1200 pixels, so the copy cached at 600 is too small and
    // must not be used.
    EXPECT_EQ(vm->DecodedPage(0).width(), 1200);
    vm.reset();

    // And back at the size of the cache: its pages are served.
    Model::Parsers::ReadCacheManager::ResetForTesting();
    // No Make here, so Open builds a reader with the fixture's own screen, which is 600 wide
    // again.
    Open(book);
    EXPECT_EQ(vm->DecodedPage(0).width(), 600);
}

TEST_F(ReadViewModelTest, ALeftViewNeverTakesTheCacheBackFromTheNextBook)
{
    const BookPtr first = MakeBook(WriteComic(QStringLiteral("First"), 4));
    const BookPtr second = MakeBook(WriteComic(QStringLiteral("Second"), 4));
    Open(first);
    // Not waited for: the reload must still be running when the reader goes, since its late step
    // of taking the cache again is the danger.
    vm->ReloadPages(); // empties the cache, then takes it again
    vm.reset();        // left before that finished
    Open(second);
    // If the first book took the cache back after the second one opened, page 0 of the second
    // would not turn up here and the wait would run out.
    EXPECT_TRUE(VellixTest::SpinUntil([&] {
        return VellixTest::Await(Model::Parsers::ReadCacheManager::IsPageInCache(second->Id, vm->CacheProcessing(), 0));
    })) << "the cache belongs to the book on screen";
}

TEST_F(ReadViewModelTest, TheModeButtonsNameTheSavedModesFromTheStart)
{
    Model::Settings::Instance().PageMode = PageMode::TwoPages;
    Model::Settings::Instance().FitMode = FitMode::FitBoth;
    Make();
    // What the bars read when they are made, before the book opens.
    EXPECT_EQ(vm->PageModeLabel(), App::Common::Strings::Get("Read_PageModeTwoPages"));
    EXPECT_EQ(vm->FitModeLabel(), App::Common::Strings::Get("Read_FitModeBoth"));
    Open(MakeBook(WriteComic(QStringLiteral("First"), 4)));
    vm.reset();

    // Another book after the modes changed elsewhere: the labels are raised again.
    Model::Settings::Instance().PageMode = PageMode::TwoPagesWithCover;
    Model::Settings::Instance().FitMode = FitMode::FitHeight;
    Make();
    // Changed between Make and Open, so the labels read at construction are out of date and
    // opening has to announce new ones.
    Model::Settings::Instance().PageMode = PageMode::OnePage;
    Model::Settings::Instance().FitMode = FitMode::FitWidth;
    QStringList names;
    // Connected before Open, since the notifications to be caught are raised while the book opens.
    QObject::connect(vm.get(), &App::Mvvm::ViewModelBase::PropertyChanged, [&](const QString& n) { names << n; });
    Open(MakeBook(WriteComic(QStringLiteral("Second"), 4)));
    EXPECT_TRUE(names.contains(QStringLiteral("PageModeLabel")));
    EXPECT_TRUE(names.contains(QStringLiteral("FitModeLabel")));
    EXPECT_EQ(vm->PageModeLabel(), App::Common::Strings::Get("Read_PageModeOnePage"));
    EXPECT_EQ(vm->FitModeLabel(), App::Common::Strings::Get("Read_FitModeWidth"));
}

TEST_F(ReadViewModelTest, TheScreenMayBlankWhileTheWindowIsHidden)
{
    Model::Settings::Instance().KeepScreenActiveWhileReading = true;
    Open(MakeBook(WriteComic(QStringLiteral("Hidden"), 3)));
    EXPECT_EQ(*services->displayRequests, 1);
    vm->SetIsPreloadingSuspended(true);
    EXPECT_EQ(*services->displayRequests, 0) << "released on hide or suspension";
    vm->SetIsPreloadingSuspended(false);
    EXPECT_EQ(*services->displayRequests, 1) << "taken again on resume";
    vm->SetIsPreloadingSuspended(true);
    // Left while hidden. The resume that follows must not take a new request, because nothing
    // would release it any more.
    vm->Dispose();
    vm->SetIsPreloadingSuspended(false);
    EXPECT_EQ(*services->displayRequests, 0) << "not after the book was left";

    Model::Settings::Instance().KeepScreenActiveWhileReading = false;
    vm.reset();
    Open(MakeBook(WriteComic(QStringLiteral("Hidden"), 3)));
    vm->SetIsPreloadingSuspended(true);
    vm->SetIsPreloadingSuspended(false);
    EXPECT_EQ(*services->displayRequests, 0) << "only when the setting asks";
}

TEST_F(ReadViewModelTest, AScreenThatOutlivesItsViewAsksNothingOfIt)
{
    Open(MakeBook(WriteComic(QStringLiteral("Outlived"), 2)));
    // Set to true so that the two answers differ: true can only come from the living view model,
    // and false is what the item falls back to without one.
    vm->SetIsManga(true);
    PageViewModel item(vm.get(), 0, std::nullopt);
    EXPECT_TRUE(item.IsManga());
    vm.reset();
    EXPECT_FALSE(item.IsManga());
}

TEST_F(ReadViewModelTest, TheDimmerNamesTheBrightnessItLeaves)
{
    Make();
    // The percentage is what remains of full brightness: 0.25 leaves 75. An opacity of 0.125
    // leaves 87.5, an exact tie in binary, which must round up to 88.
    const struct
    {
        double opacity;
        int percent;
    } cases[] = {{0.0, 100}, {0.25, 75}, {0.125, 88}, {1.0, 0}};
    for (const auto& c : cases) {
        vm->SetDimmerOpacity(c.opacity);
        EXPECT_EQ(vm->DimmerPercent(), c.percent) << c.opacity;
        // The converter works out the percentage on its own path, so it is checked with the same
        // values to keep both texts rounding alike.
        EXPECT_EQ(App::Common::DimmerOpacityConverter::Convert(c.opacity), QString::number(c.percent) + " %");
    }
}
