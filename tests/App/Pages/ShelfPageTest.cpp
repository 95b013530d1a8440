/*
 * Drives the shelf page in a launched window: moving between shelves, selecting tiles, running
 * commands, reloading, saving that fails, keyboard use and how tiles and menu entries are drawn.
 * The fixture writes book files, starts the application on them and hands each test a loaded root
 * shelf. Tests act through clicks and keys or call the page directly, then wait for a counter, a
 * signal or the frame's current page, because the effects come later. A navigation can replace the
 * page and its tiles, so the page is fetched again after one and the models needed later are taken
 * beforehand. Dialog and picker answers are queued before the action that asks for them.
 */
#include "AppWindow.h"
#include "Common/FolderPickerNavigationData.h"
#include "Common/NavigationParameters.h"
#include "Common/StartScreenManager.h"
#include "Controls/SearchPage.h"
#include "Controls/ShelfPage.h"
#include "Mvvm/LibraryItemViewModel.h"
#include "Mvvm/LibraryViewModel.h"
#include "PagesFixture.h"

#include <QQuickItem>
#include <QSignalSpy>

namespace PagesTest {

using Controls::CommandBarLayout;
using Controls::ShelfPage;
using Mvvm::LibraryItemViewModel;

// The application on a library of one folder: a shelf "Saga" of three books, and two books
// at the root.
class ShelfPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The files have to exist before Launch, which loads the library from them.
        PrepareLibrary({QStringLiteral("Saga/Saga 1.cbz"), QStringLiteral("Saga/Saga 2.cbz"),
                        QStringLiteral("Saga/Saga 10.cbz"), QStringLiteral("Alpha.cbz"), QStringLiteral("Beta.cbz")});
        app = std::make_unique<AppWindow>();
        ASSERT_TRUE(app->window);
        app->Launch();
        // Each test therefore starts with the root's tiles loaded, and can look them up by title
        // without waiting for them first.
        ASSERT_TRUE(WaitForShelf());
    }
    void TearDown() override
    {
        if (HasFailure() && app)
            app->SaveGrab(QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        app.reset();
    }

    ShelfPage* Page() const { return qobject_cast<ShelfPage*>(app->Frame()->Content()); }
    // The shelf page shown with its tiles.
    bool WaitForShelf(int tiles = -1)
    {
        // The page is fetched anew on each round, since a navigation may swap it during the wait.
        // At least one tile is required even without a given count, so an empty library cannot be
        // awaited this way.
        return VellixTest::SpinUntil([&] {
            auto* page = Page();
            return page && page->ArrivalsFinished > 0 && !page->AllTiles().isEmpty()
                   && (tiles < 0 || page->AllTiles().size() == tiles);
        }, std::chrono::seconds(20));
    }
    // Looks through the tiles drawn in the grid, which can appear later than their view models. A
    // null result may just mean "not yet", so callers repeat the call in a wait.
    QQuickItem* Tile(const QString& title) const
    {
        for (QQuickItem* tile : TileItems())
            if (auto* vm = qvariant_cast<LibraryItemViewModel*>(tile->property("vm")); vm && vm->Title() == title)
                return tile;
        return nullptr;
    }
    QList<QQuickItem*> TileItems() const
    {
        QList<QQuickItem*> found;
        Collect(AppWindow::FindIn(Page(), QStringLiteral("ItemsGridView")), found);
        return found;
    }
    // Walks the item tree depth first. A visible tile is taken and not searched further, so tiles
    // are not counted twice; anything else, including a hidden tile, is searched through its
    // children. A null item adds nothing.
    static void Collect(QQuickItem* item, QList<QQuickItem*>& found)
    {
        if (!item)
            return;
        for (QQuickItem* child : item->childItems()) {
            if (child->objectName() == QLatin1String("LibraryTile") && child->isVisible())
                found.append(child);
            else
                Collect(child, found);
        }
    }
    // Asks the page's own list, so it also finds tiles that are not drawn yet. The shelf page must
    // be the current one, and the pointer should not be kept across a navigation or a reload that
    // drops the tile.
    LibraryItemViewModel* TileVm(const QString& title) const
    {
        for (auto* vm : Page()->AllTiles())
            if (vm->Title() == title)
                return vm;
        return nullptr;
    }

    std::unique_ptr<AppWindow> app;
    // Plays the person at the dialogs: tests queue replies in dialogAnswers and pickerAnswers, and
    // read from dialogs which ones were shown.
    UserDouble user;
};

TEST_F(ShelfPageTest, IntoAShelfAndBackOut)
{
    EXPECT_TRUE(Page()->IsRootShelf());
    // The start page leaves no history entry behind it.
    EXPECT_FALSE(app->Frame()->CanGoBack());
    QQuickItem* saga = nullptr;
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return (saga = Tile(QStringLiteral("Saga"))) != nullptr; }));
    app->Click(saga);
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return Page() && !Page()->IsRootShelf(); }));
    // The count of 3 tells the tiles of Saga from those of the root, which also has three but is
    // already ruled out by the wait above.
    ASSERT_TRUE(WaitForShelf(3));
    EXPECT_EQ(Page()->ShelfTitle(), QStringLiteral("Saga"));
    // Natural order: 2 before 10.
    QStringList titles;
    for (auto* vm : Page()->AllTiles())
        titles << vm->Title();
    // Plain text order would give Saga 1, Saga 10, Saga 2. The joined titles are printed when the
    // check fails.
    EXPECT_EQ(titles.indexOf(QStringLiteral("Saga 2")) < titles.indexOf(QStringLiteral("Saga 10")), true)
        << titles.join(", ").toStdString();

    // Escape goes back up to the library.
    QTest::keyClick(app->window, Qt::Key_Escape);
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return Page() && Page()->IsRootShelf(); }));
    EXPECT_TRUE(WaitForShelf());
}

TEST_F(ShelfPageTest, TappingABookOpensTheReadingPage)
{
    QQuickItem* alpha = nullptr;
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return (alpha = Tile(QStringLiteral("Alpha"))) != nullptr; }));
    // Outside selection mode a tap opens the book; in selection mode the same tap adds the tile to
    // the selection.
    app->Click(alpha);
    ASSERT_TRUE(VellixTest::SpinUntil(
        [&] { return app->Frame()->CurrentSourcePageType() == Common::PageNames::Read; }));
    const auto book = Common::BookParameter(app->Frame()->CurrentParameter());
    ASSERT_TRUE(book);
    EXPECT_EQ(book->FriendlyName, QStringLiteral("Alpha"));
}

TEST_F(ShelfPageTest, SelectThreeTilesAndMarkThemRead)
{
    QQuickItem* saga = nullptr;
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return (saga = Tile(QStringLiteral("Saga"))) != nullptr; }));
    app->Click(saga);
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return Page() && !Page()->IsRootShelf(); }));
    ASSERT_TRUE(WaitForShelf(3));
    QList<QQuickItem*> tiles;
    // The three view models are loaded by now, but the clicks need the drawn tiles, which may
    // follow a little later.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return (tiles = TileItems()).size() == 3; }));

    // A long press enters selection mode; taps then add tiles.
    QSignalSpy longPresses(tiles[0], SIGNAL(longPressed()));
    QSignalSpy taps(tiles[0], SIGNAL(tapped(int)));
    app->LongPress(tiles[0]);
    ASSERT_TRUE(Page()->IsSelectionMode()) << "long presses " << longPresses.count() << " taps " << taps.count();
    app->Click(tiles[1]);
    app->Click(tiles[2]);
    // The long press has selected its own tile, and the two taps add one each: 1 + 2 = 3.
    ASSERT_EQ(Page()->SelectedCount(), 3);
    EXPECT_EQ(app->Frame()->CurrentSourcePageType(), Common::PageNames::Shelf);

    QQuickItem* markRead = app->WaitFor(QStringLiteral("MarkReadButton"));
    ASSERT_TRUE(markRead);
    // Read before the click, so that a command which finishes quickly is still seen as an
    // increase. The tests below use the counter in the same way.
    const int before = Page()->CommandsRun();
    app->Click(markRead);
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return Page()->CommandsRun() > before; }));
    for (auto* vm : Page()->AllTiles()) {
        // A tile can stand for a shelf and then has no book, so this is checked before the pointer
        // is used. Saga holds nothing but books.
        ASSERT_TRUE(vm->SourceBook());
        EXPECT_EQ(vm->SourceBook()->Status(), Model::BookStatus::Completed) << vm->Title().toStdString();
        // The book's status and the tile's own mark are checked apart: the tile has to follow the
        // change in the model.
        EXPECT_TRUE(vm->IsCompleted());
    }
    // The shelf page stays in selection mode; Escape leaves it before it would go back.
    EXPECT_TRUE(Page()->IsSelectionMode());
    QTest::keyClick(app->window, Qt::Key_Escape);
    EXPECT_FALSE(Page()->IsSelectionMode());
    EXPECT_EQ(Page()->SelectedCount(), 0);
    // One Escape did one thing: the selection ended, but the page did not go up to the root.
    EXPECT_FALSE(Page()->IsRootShelf());
}

TEST_F(ShelfPageTest, TheCommandBarFollowsTheWidthBands)
{
    ShelfPage* page = Page();
    const QStringList moved{"FavoriteButton", "PinButton", "HideButton", "ShowButton"};
    // One width and what the bar must look like there: whether the two select buttons, and the
    // four buttons in the list above, are among the primary commands.
    struct Band
    {
        double width;
        CommandBarLayout::Layout layout;
        bool selectPrimary;
        bool movedPrimary;
    };
    // The widths sit on both sides of each limit: 719 is narrow, 720 and 800 are medium, 801 is
    // wide. The first step drops from wide straight to narrow, crossing both limits at once, and
    // the last one returns to wide to show that the moves are undone.
    for (const Band& band : {Band{801, CommandBarLayout::Wide, true, true}, Band{719, CommandBarLayout::Narrow, false, false},
                             Band{720, CommandBarLayout::Medium, false, true}, Band{800, CommandBarLayout::Medium, false, true},
                             Band{801, CommandBarLayout::Wide, true, true}}) {
        // Called directly, so the layout logic sees the width while the window itself keeps its
        // size.
        page->Page_SizeChanged(band.width);
        EXPECT_EQ(page->CurrentLayout(), int(band.layout)) << band.width;
        for (const QString& select : {QStringLiteral("SelectAllButton"), QStringLiteral("SelectNoneButton")})
            EXPECT_EQ(page->PrimaryCommands().contains(select), band.selectPrimary) << band.width;
        // These four need just the medium width, while the select buttons stay in the overflow
        // until the bar is wide.
        for (const QString& element : moved)
            EXPECT_EQ(page->PrimaryCommands().contains(element), band.movedPrimary) << band.width;
        // Nothing is lost or doubled by the moves, and a button comes back where it was.
        EXPECT_EQ(page->PrimaryCommands().size() + page->SecondaryCommands().size(), 20) << band.width;
        if (band.movedPrimary) {
            // A button that comes back must not simply be put at the end; its place before
            // HideButton has to be kept.
            EXPECT_LT(page->PrimaryCommands().indexOf("FavoriteButton"), page->PrimaryCommands().indexOf("HideButton"));
        }
    }
    // In selection mode with a selection, narrow hides every separator, medium shows the
    // mark-read one; the select buttons wait in the overflow.
    page->LeftTapToSelect(TileVm(QStringLiteral("Alpha")));
    page->Page_SizeChanged(719);
    for (const char* separator : {"SelectSeparator", "MarkReadSeparator", "OnlineSeparator"})
        EXPECT_FALSE(page->Bar().IsShown(QString::fromLatin1(separator))) << separator;
    // 760 lies inside the medium band of 720 to 800.
    page->Page_SizeChanged(760);
    EXPECT_TRUE(page->Bar().IsShown("MarkReadSeparator"));
    EXPECT_FALSE(page->Bar().IsShown("SelectSeparator"));
    EXPECT_TRUE(page->SecondaryCommands().contains("SelectAllButton"));
    page->Page_SizeChanged(1000);
    EXPECT_TRUE(page->Bar().IsShown("SelectSeparator"));
    // The window: 1280 wide shows the mark-read button in the bar.
    EXPECT_TRUE(app->WaitFor(QStringLiteral("MarkReadButton")));
}

TEST_F(ShelfPageTest, ContextMenuActsOnTheRightTappedTile)
{
    ShelfPage* page = Page();
    auto* alpha = TileVm(QStringLiteral("Alpha"));
    auto* beta = TileVm(QStringLiteral("Beta"));
    ASSERT_TRUE(alpha && beta);
    page->LeftTapToSelect(alpha);
    page->LeftTapToSelect(alpha); // the only tile deselected: selection mode ends
    EXPECT_FALSE(page->IsSelectionMode());
    // Nothing is selected at this point, so the right click itself has to make beta the target,
    // without entering selection mode.
    page->RightClick(beta, 10, 10);
    EXPECT_EQ(page->GetSelectedItems(), QList<LibraryItemViewModel*>{beta});
    // The bar offers the commands of the highlighted tile, as the menu does.
    EXPECT_TRUE(page->Bar().IsShown(QStringLiteral("MarkReadButton")));
    EXPECT_TRUE(page->Bar().IsShown(QStringLiteral("PinButton")));
    QStringList keys;
    for (const QVariant& entry : page->ContextMenuCommands())
        keys << entry.toMap().value("key").toString();
    // The whole list is compared, so an entry too many or a different order fails as well.
    EXPECT_EQ(keys, QStringList({"Appbar_MarkRead/Label", "Appbar_MarkUnread/Label", "Shelf_AddToFavorites"}));
    const int before = page->CommandsRun();
    page->ContextCommandChosen(QStringLiteral("Shelf_AddToFavorites"));
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return page->CommandsRun() > before; }));
    EXPECT_TRUE(beta->SourceBook()->IsFavorite);
    // Alpha was selected and deselected earlier; the command must not reach it through a leftover
    // of that selection.
    EXPECT_FALSE(alpha->SourceBook()->IsFavorite);
}

// Covers two kinds of shelf: one of the tree, which a reload has to find again, and one that is
// made on the fly and is not in the tree.
TEST_F(ShelfPageTest, ReloadFindsTheShelfAgainOrTheNearestOneAbove)
{
    QQuickItem* saga = nullptr;
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return (saga = Tile(QStringLiteral("Saga"))) != nullptr; }));
    app->Click(saga);
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return Page() && !Page()->IsRootShelf(); }));
    ASSERT_TRUE(WaitForShelf(3));

    // The shelf's folder goes away; a refresh removes the shelf. The page falls back to the
    // root instead of an empty grid of a shelf that is no longer there.
    QDir(ComicsFolder() + QStringLiteral("/Saga")).removeRecursively();
    // The library has to drop the shelf before the page reloads; otherwise the page would still
    // find it.
    VellixTest::Await(Model::Library::Instance().Refresh());
    VellixTest::Await(Page()->Reload());
    EXPECT_TRUE(Page()->IsRootShelf());
    // With Saga gone, Alpha and Beta are what is left at the root.
    EXPECT_TRUE(WaitForShelf(2));

    // The books being read: a virtual shelf, built again rather than looked up by path.
    auto reading = std::make_shared<Model::Shelf>();
    reading->Name = QStringLiteral("Being read");
    reading->IsCurrentlyReadingShelf = true;
    // This shelf was made here and not added to the library, so falling back as above would
    // wrongly end at the root.
    app->Frame()->Navigate(Common::PageNames::Shelf, QVariant::fromValue(reading));
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return Page() && Page()->ShelfTitle() == QStringLiteral("Being read"); }));
    VellixTest::Await(Page()->Reload());
    EXPECT_EQ(Page()->ShelfTitle(), QStringLiteral("Being read"));
    EXPECT_FALSE(Page()->IsRootShelf());
}

TEST_F(ShelfPageTest, ARefreshChangesOnlyTheRowsItChanged)
{
    ShelfPage* page = Page();
    auto* alpha = TileVm(QStringLiteral("Alpha"));
    ASSERT_TRUE(alpha);
    page->LeftTapToSelect(alpha);
    ASSERT_EQ(page->SelectedCount(), 1);
    auto* grid = AppWindow::FindIn(page, QStringLiteral("ItemsGridView"));
    ASSERT_TRUE(grid);
    // The list holds pointers, so comparing it later shows that the very same tiles are still
    // there. Tiles rebuilt with equal titles would fail.
    const QList<LibraryItemViewModel*> before = page->AllTiles();
    auto* rows = page->ViewModel()->Items();
    // Together the four spies cover a full reset as well as single rows removed, inserted or
    // moved, so a rebuild cannot pass unseen.
    QSignalSpy resets(rows, &QAbstractItemModel::modelReset);
    QSignalSpy removes(rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserts(rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy moves(rows, &QAbstractItemModel::rowsMoved);

    // What the main page does after a background refresh: nothing changed, nothing moves.
    VellixTest::Await(Model::Library::Instance().Refresh());
    // ReloadCurrentShelf is not awaited like Reload; this signal tells when it is done, so the spy
    // has to be in place before the call.
    QSignalSpy loaded(page->ViewModel(), &Mvvm::BookListViewModel::ItemsLoaded);
    page->ReloadCurrentShelf();
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return loaded.count() > 0; }));
    EXPECT_EQ(resets.count() + removes.count() + inserts.count() + moves.count(), 0);
    EXPECT_EQ(page->AllTiles(), before);
    EXPECT_EQ(page->SelectedCount(), 1);
    EXPECT_TRUE(alpha->IsSelected());

    // A new book: one insert, the other tiles and the selection stay.
    WriteBook(QStringLiteral("Gamma.cbz"), 2);
    VellixTest::Await(Model::Library::Instance().Refresh());
    page->ReloadCurrentShelf();
    // Saga, Alpha and Beta were there; Gamma makes four.
    ASSERT_TRUE(WaitForShelf(4));
    EXPECT_EQ(resets.count() + removes.count() + moves.count(), 0);
    // The check allows the new row to be announced in more than one step, as long as nothing is
    // removed, moved or reset.
    EXPECT_GE(inserts.count(), 1);
    for (auto* vm : before)
        EXPECT_TRUE(page->AllTiles().contains(vm));
    EXPECT_EQ(page->GetSelectedItems(), QList<LibraryItemViewModel*>{alpha});
}

TEST_F(ShelfPageTest, PinningASelectedBookAndUnpinningIt)
{
    ShelfPage* page = Page();
    auto* alpha = TileVm(QStringLiteral("Alpha"));
    ASSERT_TRUE(alpha && alpha->SourceBook());
    const Model::Book& book = *alpha->SourceBook();
    // The button toggles, so a book that is already pinned would turn the first click into an
    // unpin and invert the rest of the test.
    ASSERT_FALSE(Common::StartScreenManager::IsBookPinned(book));
    page->LeftTapToSelect(alpha);
    ASSERT_TRUE(page->Bar().IsShown(QStringLiteral("PinButton")));
    EXPECT_FALSE(page->Bar().IsChecked(QStringLiteral("PinButton")));

    int before = page->CommandsRun();
    page->CommandClicked(QStringLiteral("PinButton"));
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return page->CommandsRun() > before; }, std::chrono::seconds(20)));
    EXPECT_TRUE(Common::StartScreenManager::IsBookPinned(book));
    EXPECT_TRUE(page->Bar().IsChecked(QStringLiteral("PinButton")));
    // The same button does both jobs, so its label has to name the action that the next click
    // performs.
    EXPECT_EQ(page->Bar().Label(QStringLiteral("PinButton")), Common::Strings::Get("Read_UnpinFromStart"));

    before = page->CommandsRun();
    page->CommandClicked(QStringLiteral("PinButton"));
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return page->CommandsRun() > before; }, std::chrono::seconds(20)));
    EXPECT_FALSE(Common::StartScreenManager::IsBookPinned(book));
    EXPECT_FALSE(page->Bar().IsChecked(QStringLiteral("PinButton")));
}

// Three tiles are removed in one command with the failing one selected between the two good ones,
// so stopping at the failure would leave Saga behind.
TEST_F(ShelfPageTest, RemovingTilesGoesOnAfterOneFails)
{
    ShelfPage* page = Page();
    auto* alpha = TileVm(QStringLiteral("Alpha"));
    auto* beta = TileVm(QStringLiteral("Beta"));
    auto* saga = TileVm(QStringLiteral("Saga"));
    ASSERT_TRUE(alpha && beta && saga);
    page->LeftTapToSelect(alpha);
    page->LeftTapToSelect(beta);
    page->LeftTapToSelect(saga);
    // Beta leaves the library behind the page's back: removing its tile fails.
    VellixTest::Await(Model::Library::Instance().RemoveBook(beta->SourceBook(), false));
    // Two answers for the two dialogs checked below, used in this order.
    user.dialogAnswers << "remove" << "0";
    const int before = page->CommandsRun();
    page->CommandClicked(QStringLiteral("HideButton"));
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return page->CommandsRun() > before; }, std::chrono::seconds(20)));
    EXPECT_EQ(user.dialogs, QStringList({Common::Strings::Get("Read_HideTitle"), Common::Strings::Get("Read_HideTitle")}));
    // Alpha goes with its tile, the three Saga books go with their shelf, and Beta was already
    // gone: none of the five is left.
    EXPECT_TRUE(Model::Library::Instance().GetAllBooks().empty());
    EXPECT_EQ(page->SelectedCount(), 0);
}

TEST_F(ShelfPageTest, TheEmptyLibraryLeadsToAddingAFolder)
{
    // SetUp has started the application on a filled library; that one has to end before the files
    // under it are replaced.
    app.reset();
    PrepareLibrary({});
    // Written after the library was prepared as empty, so the file is on disk but the library
    // learns of it when the folder is added.
    WriteBook(QStringLiteral("New/New 1.cbz"), 2);
    app = std::make_unique<AppWindow>();
    app->Launch();
    // WaitForShelf would not do here: it insists on at least one tile, and there is none.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return Page() && Page()->ArrivalsFinished > 0; }));
    EXPECT_TRUE(Page()->ShowEmptyLibrary());
    QQuickItem* add = app->WaitFor(QStringLiteral("AddLocalFolderButton"));
    ASSERT_TRUE(add);
    EXPECT_FALSE(app->Find(QStringLiteral("SelectionButton")));
    // Queued before the click, because the click brings up the folder picker.
    user.pickerAnswers << QUrl::fromLocalFile(ComicsFolder());
    app->Click(add);
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return Page() && !Page()->ShowEmptyLibrary() && !Page()->AllTiles().isEmpty(); },
                                      std::chrono::seconds(20)));
    // Either the drawn tile or its view model will do, since drawing may lag behind loading.
    EXPECT_TRUE(Tile(QStringLiteral("New")) || TileVm(QStringLiteral("New")));
}

} // namespace PagesTest

namespace PagesTest {

TEST_F(ShelfPageTest, ReturningToAShelfRestoresItsScrollPosition)
{
    // Taken from the tile now and used for both visits, because the root's tiles do not outlast
    // the navigation.
    auto sagaShelf = TileVm(QStringLiteral("Saga"))->SourceShelf();
    ASSERT_TRUE(sagaShelf);
    app->Frame()->Navigate(Common::PageNames::Shelf, QVariant::fromValue(sagaShelf));
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return Page() && Page()->ShelfTitle() == QStringLiteral("Saga"); }));
    ASSERT_TRUE(WaitForShelf(3));
    // Set on the page itself, so the test does not depend on three tiles being tall enough to
    // scroll.
    Page()->SetScrollOffset(120); // as the grid reports a scroll
    app->Frame()->GoBack();
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return Page() && Page()->IsRootShelf(); }));
    // The root was never scrolled: it opens at the top.
    QSignalSpy rootRestores(Page(), &ShelfPage::RestoreScrollOffsetRequested);
    ASSERT_TRUE(WaitForShelf());
    QCoreApplication::processEvents();
    // The root may ask for no restore at all, and the loop then has nothing to check; if it does
    // ask, the offset has to be 0 and not the 120 of the shelf just left.
    for (const auto& restore : rootRestores)
        EXPECT_DOUBLE_EQ(restore.first().toDouble(), 0);

    app->Frame()->Navigate(Common::PageNames::Shelf, QVariant::fromValue(sagaShelf));
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return Page() && Page()->ShelfTitle() == QStringLiteral("Saga"); }));
    // The title is set before the page asks for its offset, which leaves time to attach the spy
    // here.
    QSignalSpy restores(Page(), &ShelfPage::RestoreScrollOffsetRequested);
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return restores.count() > 0; }));
    EXPECT_DOUBLE_EQ(restores.first().first().toDouble(), 120);
}

} // namespace PagesTest

namespace PagesTest {

namespace {

// A folder where a data file belongs: every save of that file fails until it goes.
class BlockedFile
{
public:
    explicit BlockedFile(const QString& name)
        : _path(Model::Storage::StorageManager::LocalFolderPath() + QLatin1Char('/') + name)
    {
        // A folder cannot be created where a file of that name stands, so an existing file is
        // removed first.
        QFile::remove(_path);
        // The inner folder keeps the outer one from being empty, so it cannot be removed like an
        // empty folder to make way for the file.
        QDir().mkpath(_path + QStringLiteral("/blocker"));
    }
    // Saving works again from here on. The file that stood there before is not brought back.
    ~BlockedFile() { QDir(_path).removeRecursively(); }

private:
    QString _path;
};

} // namespace

TEST_F(ShelfPageTest, ABookOpensAtOnceWhenTheSettingsCannotBeSaved)
{
    // Saves still under way from the start have to end before the path is blocked, or they would
    // fail and disturb the test.
    VellixTest::Await(Model::Library::Instance().WaitForPendingSaves());
    // Lives to the end of the test body and is therefore gone before TearDown closes the
    // application.
    BlockedFile settings(QStringLiteral("_settings.xml"));
    QQuickItem* alpha = nullptr;
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return (alpha = Tile(QStringLiteral("Alpha"))) != nullptr; }));
    app->Click(alpha);
    ASSERT_TRUE(VellixTest::SpinUntil(
        [&] { return app->Frame()->CurrentSourcePageType() == Common::PageNames::Read; }));
    EXPECT_EQ(Common::BookParameter(app->Frame()->CurrentParameter())->FriendlyName, QStringLiteral("Alpha"));
    // Leaves a failed save the time to bring up a dialog, so that the empty list below means
    // something.
    QTest::qWait(200);
    EXPECT_TRUE(user.dialogs.isEmpty()) << user.dialogs.join(", ").toStdString();
}

TEST_F(ShelfPageTest, SelectAllIsOneChangeAndDeletedTilesLeaveTheSelection)
{
    ShelfPage* page = Page();
    page->SwitchSelectionMode(true);
    // Attached after the switch to selection mode, so that a signal from the switch itself is not
    // counted.
    QSignalSpy changes(page, &ShelfPage::SelectionChanged);
    // The shelf's view model counts the batch once too, and agrees with the page.
    QSignalSpy counted(page->ViewModel(), &Mvvm::BookListViewModel::SelectedCountChanged);
    int before = page->CommandsRun();
    page->CommandClicked(QStringLiteral("SelectAllButton"));
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return page->CommandsRun() > before; }));
    // One signal for the whole batch. Selecting the root's three tiles one at a time would give
    // three.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(counted.count(), 1);
    EXPECT_EQ(page->SelectedCount(), page->AllTiles().size());
    EXPECT_EQ(page->ViewModel()->SelectedCount(), page->AllTiles().size());
    // The selection is recorded both in the tile and in the page, and the two must agree for each
    // tile.
    for (auto* vm : page->AllTiles())
        EXPECT_TRUE(vm->IsSelected() && page->IsItemSelected(vm)) << vm->Title().toStdString();

    // Alpha leaves the library; the reload frees its tile and the count follows, notified.
    const int all = page->SelectedCount();
    VellixTest::Await(Model::Library::Instance().RemoveBook(TileVm(QStringLiteral("Alpha"))->SourceBook(), false));
    // Cleared after the removal, so what is counted next comes from the reload.
    changes.clear();
    VellixTest::Await(page->Reload());
    // The reload hands the removed tile to deleteLater.
    ASSERT_TRUE(VellixTest::SpinUntil([&] {
        // Deferred deletes are sent explicitly, since processing events inside a test body, with
        // no event loop running around it, can leave them waiting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return changes.count() > 0;
    }));
    // The removed tile was selected too, so the count drops by one, from 3 to 2; the other
    // selected tiles keep their state.
    EXPECT_EQ(page->SelectedCount(), all - 1);
    EXPECT_FALSE(TileVm(QStringLiteral("Alpha")));

    changes.clear();
    before = page->CommandsRun();
    // The view model's spy has also seen the reload, so it starts from zero again for the next
    // batch.
    counted.clear();
    page->CommandClicked(QStringLiteral("SelectNoneButton"));
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return page->CommandsRun() > before; }));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(counted.count(), 1);
    EXPECT_EQ(page->SelectedCount(), 0);
    EXPECT_EQ(page->ViewModel()->SelectedCount(), 0);
}

// Makes the save fail in two places, first the settings and then the library file. In both the
// command has to finish, show one dialog and leave the old state in memory.
TEST_F(ShelfPageTest, AChoiceThatFailsToSaveLeavesTheShelfAsItWas)
{
    VellixTest::Await(Model::Library::Instance().WaitForPendingSaves());
    // The smart view: the settings file cannot be written.
    {
        ShelfPage* page = Page();
        const QString shownName = page->SmartViewCurrentName();
        const int tiles = int(page->AllTiles().size());
        // Bound to this inner block, so the settings can be saved again before the second half
        // starts.
        BlockedFile settings(QStringLiteral("_settings.xml"));
        // One answer for the one dialog that the failure brings up.
        user.dialogAnswers << QString();
        const int before = page->CommandsRun();
        page->SmartViewChosen(int(Model::SmartViews::SmartViewType::Favorite));
        ASSERT_TRUE(VellixTest::SpinUntil([&] { return page->CommandsRun() > before; }, std::chrono::seconds(20)));
        EXPECT_EQ(user.dialogs.size(), 1);
        // The saved view may be unset, so that is tested before its type is read. Unset or any
        // other view is fine; Favorite would mean that the failed choice stuck.
        EXPECT_FALSE(Model::Settings::Instance().CurrentSmartView
                     && Model::Settings::Instance().CurrentSmartView->ViewType == Model::SmartViews::SmartViewType::Favorite);
        EXPECT_EQ(page->SmartViewCurrentName(), shownName);
        // A later reload still shows the view the shelf had.
        VellixTest::Await(page->Reload());
        // Had the choice survived inside the page, the reload would apply it and the number of
        // tiles could change.
        EXPECT_EQ(int(page->AllTiles().size()), tiles);
    }
    // The background: the library file cannot be written.
    auto sagaShelf = TileVm(QStringLiteral("Saga"))->SourceShelf();
    app->Frame()->Navigate(Common::PageNames::Shelf, QVariant::fromValue(sagaShelf));
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return Page() && Page()->ShelfTitle() == QStringLiteral("Saga"); }));
    ASSERT_TRUE(WaitForShelf(3));
    ShelfPage* page = Page();
    // Blocked after the shelf has opened, so the command below is the step that meets the failure.
    BlockedFile library(QStringLiteral("_library.xml"));
    page->SwitchSelectionMode(true);
    page->SetItemSelected(page->AllTiles().first(), true);
    // The first half has logged a dialog already; without this the count below would be 2.
    user.dialogs.clear();
    user.dialogAnswers << QString();
    const int before = page->CommandsRun();
    page->CommandClicked(QStringLiteral("SetAsBackgroundButton"));
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return page->CommandsRun() > before; }, std::chrono::seconds(20)));
    EXPECT_EQ(user.dialogs.size(), 1);
    // The shelf is looked up again by its id, so the check is made on what the library holds now.
    EXPECT_TRUE(Model::Library::Instance().FindShelf(sagaShelf->Id)->BackgroundSourceId.isNull());
    EXPECT_FALSE(page->Bar().IsShown(QStringLiteral("UnsetBackgroundButton")));
}

// Starts a command and leaves at once, so that the page is destroyed while the command is still
// outstanding.
TEST_F(ShelfPageTest, LeavingThePageDuringMarkReadTouchesNothingOfIt)
{
    // A QPointer turns null when its object is destroyed, which is what the wait below watches
    // for. A plain pointer would dangle.
    QPointer<ShelfPage> page(Page());
    page->SwitchSelectionMode(true);
    page->SetItemSelected(TileVm(QStringLiteral("Alpha")), true);
    page->CommandClicked(QStringLiteral("MarkReadButton"));
    // No events are handled between the command and this navigation, so the command has no chance
    // to finish first.
    app->Frame()->Navigate(Common::PageNames::Search, QVariant::fromValue(Common::SearchParameters{}));
    ASSERT_TRUE(VellixTest::SpinUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !page;
    }));
    // Time for whatever remains of the command to run after its page is gone, before the books are
    // checked.
    QTest::qWait(600);
    // The page went before its command marked anything.
    for (const auto& book : Model::Library::Instance().GetAllBooks())
        EXPECT_NE(book->Status(), Model::BookStatus::Completed) << book->FriendlyName.toStdString();
}

} // namespace PagesTest

namespace PagesTest {

namespace {

// Searches depth first from the item itself and returns the first match, or null. With visibleOnly
// a hidden match is passed over, though its children are still searched, so a mark that exists but
// is hidden counts as not shown.
QQuickItem* FindNamed(QQuickItem* item, const QString& name, bool visibleOnly = true)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name && (!visibleOnly || item->isVisible()))
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = FindNamed(child, name, visibleOnly))
            return found;
    return nullptr;
}

} // namespace

TEST_F(ShelfPageTest, TheRootShowsTheBooksBeingReadAboveItsTiles)
{
    // Alpha is half read: back at the root, it leads the strip.
    const auto alpha = TileVm(QStringLiteral("Alpha"))->SourceBook();
    // Page 4 of 10 with a reading date makes the book one that is being read: begun, but not
    // completed.
    alpha->PageCount = 10;
    alpha->CurrentPage = 4;
    alpha->DateLastRead = QDateTime::currentDateTimeUtc();
    auto sagaShelf = TileVm(QStringLiteral("Saga"))->SourceShelf();
    // Going away and back makes the root show the changed book; the tiles on screen were made
    // before the change.
    app->Frame()->Navigate(Common::PageNames::Shelf, QVariant::fromValue(sagaShelf));
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return Page() && !Page()->IsRootShelf(); }));
    // A shelf of the tree has no strip.
    EXPECT_FALSE(app->Find(QStringLiteral("RecentTile")));
    app->Frame()->GoBack();
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return Page() && Page()->IsRootShelf(); }));
    QQuickItem* recent = app->WaitFor(QStringLiteral("RecentTile"));
    ASSERT_TRUE(recent);
    auto* vm = qvariant_cast<LibraryItemViewModel*>(recent->property("vm"));
    ASSERT_TRUE(vm);
    EXPECT_EQ(vm->Title(), QStringLiteral("Alpha"));
    EXPECT_TRUE(vm->IsBig());
    // Larger than the grid's tiles, and above them.
    QQuickItem* gridTile = nullptr;
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return (gridTile = Tile(QStringLiteral("Beta"))) != nullptr; }));
    EXPECT_GT(recent->height(), gridTile->height());
    // The two tiles have different parents, so their positions are compared in scene coordinates.
    // There y grows downwards, so the smaller value is higher up.
    EXPECT_LT(recent->mapToScene(QPointF()).y(), gridTile->mapToScene(QPointF()).y());
    // A tap opens it.
    app->Click(recent);
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return app->Frame()->CurrentSourcePageType() == Common::PageNames::Read; }));
    // Compares the book pointers, so it has to be the library's own book and not another with the
    // same title.
    EXPECT_EQ(Common::BookParameter(app->Frame()->CurrentParameter()), alpha);
}

TEST_F(ShelfPageTest, TilesShowTheirMarksAndTitlesAsText)
{
    // A book whose name looks like markup; a favourite, shown again so the tiles read it.
    app.reset();
    // The application is started a second time because the library of SetUp has no book with such
    // a name.
    PrepareLibrary({QStringLiteral("Saga/Saga 1.cbz"), QStringLiteral("<i>x<b>y.cbz"), QStringLiteral("Alpha.cbz")});
    app = std::make_unique<AppWindow>();
    app->Launch();
    ASSERT_TRUE(WaitForShelf());
    ASSERT_TRUE(TileVm(QStringLiteral("<i>x<b>y")));
    TileVm(QStringLiteral("<i>x<b>y"))->SourceBook()->IsFavorite = true;
    auto sagaShelf = TileVm(QStringLiteral("Saga"))->SourceShelf();
    app->Frame()->Navigate(Common::PageNames::Shelf, QVariant::fromValue(sagaShelf));
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return Page() && !Page()->IsRootShelf(); }));
    app->Frame()->GoBack();
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return Page() && Page()->IsRootShelf(); }));
    ASSERT_TRUE(WaitForShelf());
    QQuickItem* marked = nullptr;
    // The outcome is kept instead of asserted at once, so that the titles the page does have can
    // be printed on failure.
    const bool found = VellixTest::SpinUntil([&] { return (marked = Tile(QStringLiteral("<i>x<b>y"))) != nullptr; });
    QStringList titles;
    for (auto* vm : Page()->AllTiles())
        titles << vm->Title();
    ASSERT_TRUE(found) << titles.join(" | ").toStdString();
    EXPECT_TRUE(FindNamed(marked, QStringLiteral("TileFavorite")));
    QQuickItem* title = FindNamed(marked, QStringLiteral("TileTitle"));
    ASSERT_TRUE(title);
    // By default a Qt Quick text guesses its format and could take these tags as markup, hiding
    // them from the title.
    EXPECT_EQ(title->property("textFormat").toInt(), int(Qt::PlainText));
    QQuickItem* plain = Tile(QStringLiteral("Alpha"));
    ASSERT_TRUE(plain);
    // Passes whether the tile lacks the mark altogether or merely hides it.
    EXPECT_FALSE(FindNamed(plain, QStringLiteral("TileFavorite")));
    EXPECT_FALSE(FindNamed(plain, QStringLiteral("TileHidden")));
}

TEST_F(ShelfPageTest, ArrowsMoveThroughTheGridAndReturnOpensTheCurrentTile)
{
    QQuickItem* grid = AppWindow::FindIn(Page(), QStringLiteral("ItemsGridView"));
    ASSERT_TRUE(grid);
    // The grid has the focus without a click, so the arrow keys work as soon as the page is shown.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return grid->hasActiveFocus(); }));
    const QList<LibraryItemViewModel*> tiles = Page()->AllTiles();
    ASSERT_GE(tiles.size(), 3);
    // Gives the keys a known start: two steps right lead from 0 to 2, one step left to 1.
    grid->setProperty("currentIndex", 0);
    QTest::keyClick(app->window, Qt::Key_Right);
    QTest::keyClick(app->window, Qt::Key_Right);
    EXPECT_EQ(grid->property("currentIndex").toInt(), 2);
    QTest::keyClick(app->window, Qt::Key_Left);
    ASSERT_EQ(grid->property("currentIndex").toInt(), 1);
    // The columns share the grid's width: no empty band on the right.
    const double cell = grid->property("cellWidth").toDouble();
    const int columns = grid->property("columns").toInt();
    // Allows each column to lose less than one pixel to rounding. At a width of 1000 with 3
    // columns, cells of 333 make 999, which is above 997 and passes; cells of 332 make 996 and
    // fail.
    EXPECT_GT(cell * columns, grid->width() - columns);
    // Cells wider than this would no longer fit side by side, and the last column would wrap.
    EXPECT_LE(cell * columns, grid->width());

    // The tiles go with the page: what the current one shows is taken first.
    const auto shelf = tiles[1]->SourceShelf();
    const auto book = tiles[1]->SourceBook();
    QTest::keyClick(app->window, Qt::Key_Return);
    // Whether the second tile is a shelf or a book depends on how the root is sorted, so both
    // outcomes are followed.
    if (shelf) {
        ASSERT_TRUE(VellixTest::SpinUntil([&] { return Page() && !Page()->IsRootShelf(); }));
        EXPECT_EQ(Page()->ShelfTitle(), shelf->Name);
    } else {
        ASSERT_TRUE(VellixTest::SpinUntil([&] { return app->Frame()->CurrentSourcePageType() == Common::PageNames::Read; }));
        EXPECT_EQ(Common::BookParameter(app->Frame()->CurrentParameter()), book);
    }
}

namespace {

// Mean brightness (0..1) of a window region, and its brightest pixel.
std::pair<double, double> Brightness(const QImage& image, const QRect& region)
{
    double sum = 0;
    double brightest = 0;
    int count = 0;
    // QRect's bottom and right are the last row and column inside it, hence the inclusive loops.
    // The region must lie within the image; the callers clip it first.
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
            // This is the HSV value, the largest of the three colour channels, so pure red counts
            // as 1.0 just like white.
            const double value = QColor(image.pixel(x, y)).valueF();
            sum += value;
            brightest = std::max(brightest, value);
            ++count;
        }
    // An empty region gives 0 for both numbers instead of a division by zero.
    return {count ? sum / count : 0, brightest};
}

} // namespace

TEST_F(ShelfPageTest, MenuEntriesAreDarkWithTheirIconsShowing)
{
    struct Case
    {
        QString page;
        QStringList entries;
    };
    // The shelf case has to come first: the fixture starts on that page, and the loop navigates
    // for the search case alone.
    const Case cases[] = {
        {Common::PageNames::Shelf, {"SearchButton", "DownloadsButton", "ManageButton", "SettingsButton"}},
        {Common::PageNames::Search, {"LibraryButton", "DownloadsButton", "ManageButton"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page.toStdString());
        if (c.page == Common::PageNames::Search)
            app->Frame()->Navigate(Common::PageNames::Search, QVariant::fromValue(Common::SearchParameters{}));
        ASSERT_TRUE(VellixTest::SpinUntil([&] { return app->Frame()->CurrentSourcePageType() == c.page; }));
        // The frame names the new page before it has been drawn, so the window gets a moment to
        // paint before the grab.
        QTest::qWait(100);
        const QImage image = app->window->grabWindow().convertToFormat(QImage::Format_RGB32);
        // The grab is in device pixels and items are in logical ones. A window 1280 wide grabbed
        // as 2560 gives a ratio of 2, and positions are scaled by it.
        const double ratio = image.width() / double(app->window->width());
        for (const QString& name : c.entries) {
            SCOPED_TRACE(name.toStdString());
            QQuickItem* entry = app->Find(name);
            ASSERT_TRUE(entry);
            const QRectF inScene = entry->mapRectToScene(QRectF(0, 0, entry->width(), entry->height()));
            // Rounded outwards to whole pixels, then clipped to the image so that Brightness reads
            // no pixel outside it.
            const QRect whole = QRectF(inScene.topLeft() * ratio, inScene.size() * ratio).toAlignedRect() & image.rect();
            const auto [mean, brightest] = Brightness(image, whole);
            EXPECT_LT(mean, 0.4) << "the entry is drawn on the dark pane";
            // The icon sits in the first 48 pixels: white strokes on the dark entry.
            const QRect icon = QRect(whole.left(), whole.top(), int(48 * ratio), whole.height()) & image.rect();
            const auto [iconMean, iconBrightest] = Brightness(image, icon);
            // The brightest pixel is compared with the mean, so an even area fails whatever its
            // colour: white strokes at 1.0 over a mean of 0.2 differ by 0.8, a blank area by about
            // 0.
            EXPECT_GT(iconBrightest - iconMean, 0.4) << "the icon shows";
        }
    }
}

} // namespace PagesTest
