/*
 * Checks library search at two levels: the search view model alone, on a library built in memory,
 * and the search page inside a launched application window with book files on disk. Searches
 * finish some time after the text is set, so the tests wait on a signal, on the results or on the
 * view model's counters of started and published searches before they compare titles. The settings
 * and the library are process-wide singletons, which the tests also write to directly, so such
 * writes come before the search or navigation that has to see them. The page tests type, navigate
 * and right-click, then read the same view model behind the page.
 */
#include "AppWindow.h"
#include "Common/FolderPickerNavigationData.h"
#include "Common/NavigationParameters.h"
#include "Controls/SearchPage.h"
#include "Mvvm/LibraryItemViewModel.h"
#include "Mvvm/LibraryViewModel.h"
#include "Mvvm/SearchViewModel.h"
#include "PagesFixture.h"

namespace PagesTest {

using Controls::SearchPage;
using Mvvm::LibraryItemViewModel;
using Mvvm::SearchViewModel;

namespace {

// Keeps the order of the tiles, so comparing the returned list checks the sorting as well as the
// content.
QStringList Titles(const QList<LibraryItemViewModel*>& tiles)
{
    QStringList titles;
    for (auto* tile : tiles)
        titles << tile->Title();
    return titles;
}

} // namespace

// The search view model on an in-memory library.
class SearchViewModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Common::Strings::LoadTranslations();
        // The settings singleton outlives a test, so a smart view or hidden-books flag set by an
        // earlier one is wiped here.
        Model::Settings::Instance().SetFields(Model::Settings{});
        Mvvm::LibraryViewModel::ResetInstance();
        Model::Library::ResetInstance();
        auto& library = Model::Library::Instance();
        library.Shelf = std::make_shared<Model::Shelf>();
        auto saga = std::make_shared<Model::Shelf>();
        saga->Name = QStringLiteral("Saga");
        // Books are added in descending order, so index i holds Saga 150 - i: Books[0] is Saga 150
        // and Books[10] is Saga 140. The tests below pick books by these positions.
        for (int i = 150; i >= 1; --i)
            saga->Books.push_back(Book(QStringLiteral("Saga %1").arg(i)));
        library.Shelf->Shelves.push_back(saga);
        library.Shelf->Books.push_back(Book(QStringLiteral("Other story")));
        // Made last, once both singletons are fresh and the tree is filled.
        viewModel = std::make_unique<SearchViewModel>(Mvvm::LibraryContext::Default());
    }
    void TearDown() override
    {
        // The view model goes before the singletons it was built on are reset.
        viewModel.reset();
        Mvvm::LibraryViewModel::ResetInstance();
        Model::Library::ResetInstance();
    }
    static Model::BookPtr Book(const QString& name)
    {
        // The path is just a label here; no file is written. "Saga 7" gets /books/Saga 7.cbz.
        auto book = std::make_shared<Model::Book>(QStringLiteral("/books/") + name + QStringLiteral(".cbz"), name);
        book->Id = QUuid::createUuid();
        return book;
    }
    // Sets the text and returns when the search has reported its end. Use it just for a text that
    // starts a search: the current text or an empty one starts none, and the wait would then fail.
    void Search(const QString& text)
    {
        bool done = false;
        // Connected before the text is set, so that the signal cannot be missed.
        auto c = QObject::connect(viewModel.get(), &SearchViewModel::SearchFinished, [&done] { done = true; });
        viewModel->SetSearchText(text);
        ASSERT_TRUE(VellixTest::SpinUntil([&] { return done; }));
        // The lambda refers to a local of this call, so it must not stay connected for the next
        // search.
        QObject::disconnect(c);
    }

    std::unique_ptr<SearchViewModel> viewModel;
};

TEST_F(SearchViewModelTest, AtMost99ResultsInNaturalOrder)
{
    // The lower-case text matches the capitalised names, so 150 books qualify and the limit of 99
    // decides how many are shown.
    Search(QStringLiteral("saga"));
    const auto titles = Titles(viewModel->Results());
    ASSERT_EQ(titles.size(), 99);
    // The first 99 of the tree (Saga 150 down to Saga 52), then sorted: 52 first, 150 last.
    EXPECT_EQ(titles.first(), QStringLiteral("Saga 52"));
    // Compared as plain text, "Saga 100" would come first and "Saga 99" last; the numbers have to
    // be compared as numbers.
    EXPECT_EQ(titles.last(), QStringLiteral("Saga 150"));
    EXPECT_FALSE(viewModel->NoResults());
    for (auto* tile : viewModel->Results())
        EXPECT_TRUE(tile->IsSearchResult());

    // The same text runs nothing; an empty one keeps the results and the flag.
    const int started = viewModel->SearchesStarted();
    viewModel->SetSearchText(QStringLiteral("saga"));
    viewModel->SetSearchText(QString());
    // Gives queued work a turn, so that a search wrongly queued by the two calls could still show
    // up in the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(viewModel->SearchesStarted(), started);
    EXPECT_EQ(viewModel->Results().size(), 99);

    // Unlike an empty text, a text without a match does clear the old results.
    Search(QStringLiteral("zebra"));
    EXPECT_TRUE(viewModel->Results().isEmpty());
    EXPECT_TRUE(viewModel->NoResults());
}

TEST_F(SearchViewModelTest, HiddenBooksNeitherShownNorCounted)
{
    auto saga = Model::Library::Instance().Shelf->Shelves.front();
    // The first 60 of the tree are hidden: the 99 come from the rest.
    for (int i = 0; i < 60; ++i)
        saga->Books[size_t(i)]->IsHidden = true;
    Search(QStringLiteral("saga"));
    const auto titles = Titles(viewModel->Results());
    // 150 less the 60 hidden gives 90, which is under the limit. If hidden books used up places
    // among the 99, just 39 would be left.
    EXPECT_EQ(titles.size(), 90);
    EXPECT_FALSE(titles.contains(QStringLiteral("Saga 150")));
    Model::Settings::Instance().ShowHiddenElements = true;
    // Setting the same text again would run nothing, so a changed setting needs this explicit
    // rerun. With 150 books eligible again, the limit brings the count to 99.
    viewModel->RefreshResults();
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return viewModel->Results().size() == 99; }));
}

TEST_F(SearchViewModelTest, ASmartViewNarrowsTheResults)
{
    auto saga = Model::Library::Instance().Shelf->Shelves.front();
    saga->Books[3]->IsFavorite = true;  // Saga 147
    saga->Books[10]->IsFavorite = true; // Saga 140
    // Set before the search, which takes the view into account when it picks its results.
    viewModel->SmartView = Model::SmartViews::SmartView(Model::SmartViews::SmartViewType::Favorite);
    Search(QStringLiteral("saga"));
    // The tree holds 147 before 140, so this order also shows that the narrowed results are
    // sorted.
    EXPECT_EQ(Titles(viewModel->Results()), QStringList({"Saga 140", "Saga 147"}));
}

TEST_F(SearchViewModelTest, OnlyTheNewestOfOverlappingSearchesPublishes)
{
    int finished = 0;
    QObject::connect(viewModel.get(), &SearchViewModel::SearchFinished, [&finished] { ++finished; });
    viewModel->SetSearchText(QStringLiteral("saga"));
    // Follows the first call with no event handling between them, so the two searches overlap.
    viewModel->SetSearchText(QStringLiteral("other"));
    // The overtaken search reports its end as well. Waiting for both gives the older one its
    // chance to overwrite the newer results before they are checked.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return finished == 2; }));
    EXPECT_EQ(viewModel->SearchesStarted(), 2);
    EXPECT_EQ(viewModel->SearchesPublished(), 1);
    EXPECT_EQ(Titles(viewModel->Results()), QStringList{"Other story"});
    // The shown tiles are the only ones alive.
    EXPECT_EQ(viewModel->SearchResults()->Count(), 1);
}

// The search page in the window.
class SearchPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PrepareLibrary({QStringLiteral("Saga/Saga 1.cbz"), QStringLiteral("Saga/Saga 2.cbz"),
                        QStringLiteral("Abyss.cbz"), QStringLiteral("Cabin.cbz")});
    }
    void TearDown() override
    {
        // The grab needs the window, so it comes before the reset. The pointer is empty when a
        // test failed before Start made the application.
        if (HasFailure() && app)
            app->SaveGrab(QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        app.reset();
    }
    void Start()
    {
        // ASSERT_TRUE leaves Start when there is no window, so Launch is not reached without one.
        app = std::make_unique<AppWindow>();
        ASSERT_TRUE(app->window);
        app->Launch();
    }
    // Null while the frame shows some other page, which is why the waits below test Page() before
    // using it.
    SearchPage* Page() const { return qobject_cast<SearchPage*>(app->Frame()->Content()); }

    std::unique_ptr<AppWindow> app;
    // TearDown destroys the application first, so this object is still there while the window
    // closes.
    UserDouble user;
};

TEST_F(SearchPageTest, TypingQuicklyGivesOneSearch)
{
    Start();
    app->Frame()->Navigate(Common::PageNames::Search, QVariant::fromValue(Common::SearchParameters{}));
    QQuickItem* box = app->WaitFor(QStringLiteral("SearchBox"));
    ASSERT_TRUE(box && Page());
    // Key clicks go to the window, and the focus decides which item gets them.
    box->forceActiveFocus();
    QTest::keyClick(app->window, Qt::Key_A);
    // A gap of 100 ms between two keys must be too short to start a search for "a" alone.
    QTest::qWait(100);
    QTest::keyClick(app->window, Qt::Key_B);
    auto* vm = Page()->ViewModel();
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return vm->SearchesPublished() == 1; }));
    QTest::qWait(700); // long enough for a second search, if one were coming
    EXPECT_EQ(vm->SearchesStarted(), 1);
    EXPECT_EQ(vm->SearchText(), QStringLiteral("ab"));
    // The text matches inside a word and in either case: "ab" is at the start of Abyss and in the
    // middle of Cabin.
    EXPECT_EQ(Titles(vm->Results()), QStringList({"Abyss", "Cabin"}));
}

TEST_F(SearchPageTest, ArrivingWithATextSearchesItOnceThroughTheSavedSmartView)
{
    Start();
    // The saved view is applied, not only named.
    for (const auto& book : Model::Library::Instance().GetAllBooks())
        book->IsFavorite = book->FriendlyName == QLatin1String("Saga 2");
    // Both the favourites and the saved view are in place before the navigation, because the page
    // applies them on arrival.
    Model::Settings::Instance().CurrentSmartView =
        Model::SmartViews::SmartView(Model::SmartViews::SmartViewType::Favorite);
    app->Frame()->Navigate(Common::PageNames::Search, QVariant::fromValue(Common::SearchParameters{"saga", {}}));
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return Page() && Page()->ViewModel()->SearchesPublished() == 1; }));
    // Time for a second search to start, for instance one set off by the text being put into the
    // box.
    QTest::qWait(700);
    auto* vm = Page()->ViewModel();
    EXPECT_EQ(vm->SearchesStarted(), 1);
    EXPECT_EQ(Titles(vm->Results()), QStringList{"Saga 2"});
    EXPECT_EQ(Page()->SmartViewCurrentName(),
              Model::SmartViews::SmartView::GetSmartViewName(Model::SmartViews::SmartViewType::Favorite));

    // Another view on the page runs the search again and leaves the saved one alone.
    Page()->SmartViewChosen(int(Model::SmartViews::SmartViewType::Library));
    // Both Saga books match the text, so dropping the favourite filter raises the count from 1 to
    // 2.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return vm->Results().size() == 2; }));
    EXPECT_EQ(Model::Settings::Instance().CurrentSmartView->ViewType, Model::SmartViews::SmartViewType::Favorite);

    // "Open its shelf" with one tile selected leads to the shelf of that book.
    auto* tile = vm->Results().first();
    // The right click makes this tile the target, and the menu entries read next are those for it.
    Page()->RightClick(tile, 10, 10);
    QStringList keys;
    for (const QVariant& entry : Page()->ContextMenuCommands())
        keys << entry.toMap().value("key").toString();
    // Checked before the command is run, so that the test does not run one which the menu does not
    // offer.
    ASSERT_TRUE(keys.contains(QStringLiteral("Search_OpenFolder")));
    Page()->ContextCommandChosen(QStringLiteral("Search_OpenFolder"));
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return app->Frame()->CurrentSourcePageType() == Common::PageNames::Shelf; }));
    const auto shelf = Common::ShelfParameter(app->Frame()->CurrentParameter());
    ASSERT_TRUE(shelf);
    // Both result tiles are books of the Saga folder, so it does not matter which one came first.
    EXPECT_EQ(shelf->Name, QStringLiteral("Saga"));
}

} // namespace PagesTest

namespace PagesTest {

TEST_F(SearchPageTest, NoResultsStaysUntilANewSearchRuns)
{
    Start();
    app->Frame()->Navigate(Common::PageNames::Search, QVariant::fromValue(Common::SearchParameters{"zzz", {}}));
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return Page() && Page()->ViewModel()->NoResults(); }));
    auto* vm = Page()->ViewModel();
    QTest::qWait(1000); // the box's own echo of the text has long been handled
    EXPECT_TRUE(vm->NoResults());
    EXPECT_EQ(vm->SearchesStarted(), 1);

    QQuickItem* box = app->WaitFor(QStringLiteral("SearchBox"));
    ASSERT_TRUE(box);
    box->forceActiveFocus();
    // Three presses for the three letters of "zzz"; the text passes through empty, which starts no
    // search, before "aby" is typed.
    QTest::keyClick(app->window, Qt::Key_Backspace);
    QTest::keyClick(app->window, Qt::Key_Backspace);
    QTest::keyClick(app->window, Qt::Key_Backspace);
    for (const Qt::Key key : {Qt::Key_A, Qt::Key_B, Qt::Key_Y})
        QTest::keyClick(app->window, key);
    // The text can be up to date before the results are, so the wait asks for both.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return vm->SearchText() == QStringLiteral("aby") && !vm->Results().isEmpty(); }));
    EXPECT_FALSE(vm->NoResults());
}

TEST_F(SearchPageTest, BackToTheSearchPageShowsTheLastSearch)
{
    Start();
    app->Frame()->Navigate(Common::PageNames::Search, QVariant::fromValue(Common::SearchParameters{"saga", {}}));
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return Page() && Page()->ViewModel()->SearchesPublished() == 1; }));
    // Changes the text on the page itself, while the navigation parameter still says "saga".
    // Coming back must show the later text, not the parameter.
    Page()->SetSearchText(QStringLiteral("cabin"), false);
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return Titles(Page()->ViewModel()->Results()) == QStringList{"Cabin"}; }));

    Model::ShelfPtr saga;
    for (const auto& shelf : Model::Library::Instance().Shelf->Shelves)
        if (shelf->Name == QLatin1String("Saga"))
            saga = shelf;
    ASSERT_TRUE(saga);
    app->Frame()->Navigate(Common::PageNames::Shelf, QVariant::fromValue(saga));
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return app->Frame()->CurrentSourcePageType() == Common::PageNames::Shelf; }));
    ASSERT_TRUE(app->Frame()->GoBack());
    // At least one rather than exactly one, so the test does not depend on whether the counter
    // starts anew when the page comes back.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return Page() && Page()->ViewModel()->SearchesPublished() >= 1; }));
    EXPECT_EQ(Page()->ViewModel()->SearchText(), QStringLiteral("cabin"));
    EXPECT_EQ(Titles(Page()->ViewModel()->Results()), QStringList{"Cabin"});
    QQuickItem* box = app->WaitFor(QStringLiteral("SearchBox"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->property("text").toString(), QStringLiteral("cabin"));
}

TEST_F(SearchPageTest, ABookPageShowsBehindTheResults)
{
    Start();
    app->Frame()->Navigate(Common::PageNames::Search, QVariant::fromValue(Common::SearchParameters{"saga", {}}));
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return Page() && Page()->ViewModel()->SearchesPublished() == 1; }));
    auto* vm = Page()->ViewModel();
    // A second after arriving, from a book of the library, drawn by the page itself.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return !vm->BackgroundImage().isEmpty(); }, std::chrono::seconds(10)));
    QQuickItem* background = AppWindow::FindIn(Page(), QStringLiteral("PageBackground"));
    ASSERT_TRUE(background);
    EXPECT_EQ(background->property("source").toUrl(), vm->BackgroundImage());
    // The image can have its source before it counts as shown, so this is waited for rather than
    // read once.
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return background->property("shown").toBool(); }));
}

} // namespace PagesTest
