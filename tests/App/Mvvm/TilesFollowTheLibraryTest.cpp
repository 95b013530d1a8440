// What the library's loops and refreshes change on the tiles while a page shows them: the
// progress bar, pictures made later, books the loop gave up on; the being-read shelf under a
// smart view; the search page's view model.
#include "TilesFixture.h"

#include "Model/Folder.h"
#include "Model/SmartViews/SmartView.h"
#include "Mvvm/LibraryViewModel.h"
#include "Mvvm/SearchViewModel.h"
#include "Mvvm/ShelfViewModel.h"
#include "Mvvm/TileListBuilder.h"

using namespace TilesTest;
using Mvvm::LibraryItemViewModel;
using Mvvm::LibraryViewModel;
using Mvvm::SearchViewModel;
using Mvvm::ShelfViewModel;
using Size = Model::Helpers::ImageHelper::ThumbnailSize;

namespace {

// The search may end before the caller waits (the pool can answer at once).
void Search(Mvvm::SearchViewModel& vm, QSignalSpy& finished, const QString& text)
{
    // The count is taken before the text is set, so one spy serves several searches: with one
    // finish already recorded, the second search is done when the spy holds two.
    const auto before = finished.size();
    vm.SetSearchText(text);
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return finished.size() > before; }));
}

class TilesFollow : public TilesTestBase
{
protected:
    template <typename Vm>
    static void WaitLoaded(Vm& vm, const std::function<void()>& action)
    {
        // The spy is attached before the action runs, so a load that completes inside the action
        // is caught. The size check then skips wait(), which would look for a further signal and
        // give up after 5 seconds.
        QSignalSpy loaded(&vm, &Mvvm::BookListViewModel::ItemsLoaded);
        action();
        ASSERT_TRUE(loaded.size() > 0 || loaded.wait(5000));
    }
    BookPtr Reading(const ShelfPtr& shelf, const QString& name)
    {
        // Page 2 of 10 together with a read date of now puts the book in the state of one that is
        // being read; books made with plain AddBook() have neither.
        auto book = AddBook(shelf, name, 2, 10);
        book->DateLastRead = QDateTime::currentDateTime();
        return book;
    }
};

TEST_F(TilesFollow, TheProgressBarFollowsTheLoopAndTheBackgroundRefresh)
{
    ShelfViewModel vm(context);
    ASSERT_FALSE(vm.IsBackgroundRefreshing());
    struct Step
    {
        Model::LibraryEvent* event;
        bool expected;
    };
    // Three events without arguments share one table. EndBackgroundRefresh is raised apart below
    // because it takes event arguments, and it ends the refresh that the last step began.
    const Step steps[] = {{&library.BeginGenerateThumbnails, true},
                          {&library.EndGenerateThumbnails, false},
                          {&library.BeginBackgroundRefresh, true}};
    for (const auto& step : steps) {
        step.event->Raise(&library);
        EXPECT_EQ(vm.IsBackgroundRefreshing(), step.expected);
    }
    library.EndBackgroundRefresh.Raise(&library, Model::LibraryRefreshEndEventArgs(false));
    EXPECT_FALSE(vm.IsBackgroundRefreshing());
}

TEST_F(TilesFollow, BigTilesShowTheSmallPictureWhenThereIsNoLargeOne)
{
    // The shelf is handed straight to the view model and is not part of the library's tree. Its
    // being-read flag goes with the big tile asserted below.
    auto reading = std::make_shared<Shelf>();
    reading->IsCurrentlyReadingShelf = true;
    auto book = Reading(reading, QStringLiteral("Being read"));
    WriteThumbnail(book);
    ShelfViewModel vm(context);
    WaitLoaded(vm, [&] { vm.LoadShelf(reading, false); });
    auto* tile = vm.Tiles().first();
    ASSERT_TRUE(tile->IsBig());
    VellixTest::Await(tile->GetImage());
    EXPECT_EQ(tile->Image(), Common::ThumbnailSource::Url(book->Id, Size::Small));

    // Just the flag changes and no large file is written, so the second GetImage() has to choose
    // the large address from the flag and replace the small one already set.
    book->HasLargeThumbnail = true;
    VellixTest::Await(tile->GetImage());
    EXPECT_EQ(tile->Image(), Common::ThumbnailSource::Url(book->Id, Size::Large));
}

TEST_F(TilesFollow, ABookTheLoopGaveUpOnSaysSo)
{
    auto shelf = AddShelf(library.Shelf, QStringLiteral("Series"));
    auto failed = AddBook(shelf, QStringLiteral("Broken"));
    // The limit itself already counts as given up, while the single failure of the next book stays
    // below it.
    failed->FailedThumbnailCount = Model::Library::MaxFailedThumbnailCount;
    auto tried = AddBook(shelf, QStringLiteral("Tried once"));
    tried->FailedThumbnailCount = 1;
    auto fine = AddBook(shelf, QStringLiteral("Fine"));
    WriteThumbnail(fine);
    ShelfViewModel vm(context);
    WaitLoaded(vm, [&] { vm.LoadShelf(shelf, false); });
    auto tileOf = [&](const BookPtr& book) { return vm.FindTile(book->Id); };
    EXPECT_TRUE(tileOf(failed)->IsThumbnailFailed());
    EXPECT_FALSE(tileOf(tried)->IsThumbnailFailed());
    EXPECT_FALSE(tileOf(fine)->IsThumbnailFailed());

    // The loop gives up on the second one during the visit.
    QSignalSpy changed(tileOf(tried), &LibraryItemViewModel::IsThumbnailFailedChanged);
    // Changing the counter notifies nobody. The tile reads it again when the loop's events are
    // raised, and although both a begin and an end event arrive, the change is signalled once.
    tried->FailedThumbnailCount = Model::Library::MaxFailedThumbnailCount;
    library.BeginGenerateThumbnails.Raise(&library);
    library.EndGenerateThumbnails.Raise(&library);
    EXPECT_TRUE(tileOf(tried)->IsThumbnailFailed());
    EXPECT_EQ(changed.size(), 1);

    // A shelf whose picture book failed can still be read.
    auto parent = std::make_shared<Shelf>();
    parent->Shelves.push_back(shelf);
    // This tile is made without a view model around it, so the test owns it and has to refresh it
    // by hand.
    std::unique_ptr<LibraryItemViewModel> shelfTile(LibraryItemViewModel::CreateFromShelf(shelf, nullptr, &library));
    // The failed book is now the sole book of the shelf, so the tile has no other picture to fall
    // back on and still must not carry the failure mark.
    shelf->Books = {failed};
    shelfTile->RefreshThumbnailFailed();
    EXPECT_FALSE(shelfTile->IsThumbnailFailed());
}

TEST_F(TilesFollow, TheRecentStripGetsPicturesMadeLater)
{
    // AddBook() places its books under /library, so this folder covers their paths.
    library.Folders.push_back(std::make_shared<Model::Folder>(QStringLiteral("/library"), Model::FolderType::Local));
    auto book = Reading(library.Shelf, QStringLiteral("Being read"));
    LibraryViewModel vm(context);
    WaitLoaded(vm, [&] { vm.LoadLibrary(false); });
    ASSERT_EQ(vm.RecentTiles().size(), 1);
    // The tile is held across the event on purpose: the checks below prove that this same object
    // is updated in place.
    auto* recent = vm.RecentTiles().first();
    ASSERT_FALSE(recent->HasThumbnail());

    // The file and the book's flag change silently. The tiles learn of them through the
    // ThumbnailGenerated event raised next.
    WriteThumbnail(book);
    library.ThumbnailGenerated.Raise(&library, Model::ThumbnailEventArgs(book));
    EXPECT_TRUE(recent->HasThumbnail());
    EXPECT_FALSE(recent->Image().isEmpty());
    EXPECT_TRUE(vm.FindTile(book->Id)->HasThumbnail()) << "the root's tile too";
}

TEST_F(TilesFollow, ASmartViewOnTheBeingReadShelfKeepsThatShelf)
{
    auto series = AddShelf(library.Shelf, QStringLiteral("Series"));
    // Three books tell the cases apart: read and favourite, read but not favourite, favourite but
    // not read. The shelf filtered by favourites gives one tile, while favourites from the whole
    // library would give two.
    auto reading = Reading(series, QStringLiteral("Being read"));
    reading->IsFavorite = true;
    Reading(series, QStringLiteral("Also read"));
    AddBook(series, QStringLiteral("Favourite not read"))->IsFavorite = true;
    auto shelf = std::make_shared<Shelf>();
    shelf->IsCurrentlyReadingShelf = true;
    shelf->Name = QStringLiteral("Being read");
    // The shelf is filled from the library's last read books, which leaves out the favourite that
    // was never opened, hence two tiles before the smart view is set.
    shelf->Books = library.GetLastReadBooks();
    ShelfViewModel vm(context);
    WaitLoaded(vm, [&] { vm.Load(shelf, false); });
    ASSERT_EQ(vm.Tiles().size(), 2);

    Model::Settings::Instance().CurrentSmartView = Model::SmartViews::SmartView(Model::SmartViews::SmartViewType::Favorite);
    // Setting the smart view alone does not change the list here; the reload makes the view model
    // apply it to the shelf it already shows.
    WaitLoaded(vm, [&] { vm.Reload(); });
    ASSERT_EQ(vm.Tiles().size(), 1) << "not the whole library";
    EXPECT_EQ(vm.Tiles().first()->Title(), QStringLiteral("Being read"));
    EXPECT_EQ(vm.Name(), QStringLiteral("Being read"));
    EXPECT_EQ(Model::Settings::Instance().ShelfId, shelf->Id) << "the root is not the shelf to reopen";
}

TEST_F(TilesFollow, TitlesOfSeparatorsOnlyKeepTheirName)
{
    using Mvvm::TileListBuilder;
    // Smart renaming turns "-Named-" into "Named". Stripping "---" or "_" the same way would leave
    // an empty title, so these two stay as they are.
    std::vector<TileListBuilder::Seed> seeds{{QStringLiteral("---"), true, 0},
                                             {QStringLiteral("_"), true, 1},
                                             {QStringLiteral("-Named-"), true, 2}};
    TileListBuilder::Options options;
    options.SmartRename = true;
    const auto arranged = TileListBuilder::Arrange(seeds, options);
    QStringList titles;
    for (const auto& seed : arranged)
        titles << seed.Title;
    // Sorting makes the check independent of the arranged order. By character code the hyphen
    // comes before N and N before the underscore, which gives the expected sequence.
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"---", "Named", "_"}));
}

TEST_F(TilesFollow, AShelfTileShowsTheUnavailabilityOfItsOwnPicture)
{
    auto folder = std::make_shared<Model::Folder>(QStringLiteral("/unplugged"), Model::FolderType::Local);
    folder->Available = false;
    library.Folders.push_back(folder);
    auto shelf = AddShelf(library.Shelf, QStringLiteral("Series"));
    auto away = std::make_shared<Book>(QStringLiteral("/unplugged/a.cbz"), QStringLiteral("a"));
    shelf->Books.push_back(away);
    std::unique_ptr<LibraryItemViewModel> tile(LibraryItemViewModel::CreateFromShelf(shelf, nullptr, &library));
    // The tile takes its picture from the shelf's single book, whose path lies in the unavailable
    // folder.
    ASSERT_EQ(tile->BackgroundBook(), away);
    EXPECT_TRUE(tile->IsUnavailableBool());
    // A book added later does not change what the tile's picture stands for.
    shelf->Books.insert(shelf->Books.begin(), std::make_shared<Book>(QStringLiteral("/here/b.cbz"), QStringLiteral("b")));
    // The book from /here now stands first in the shelf, yet the tile still answers for the one
    // under /unplugged that it took when it was created.
    EXPECT_TRUE(tile->IsUnavailableBool());
    EXPECT_FALSE(tile->IsUnavailable().isEmpty());
}

TEST_F(TilesFollow, TheSearchRaisesEachChangeOnceAndAsksForMissingPictures)
{
    auto with = AddBook(library.Shelf, QStringLiteral("Match with"));
    WriteThumbnail(with);
    // One match has a picture, one has none and one is remote. Just the second is expected in the
    // list given to the thumbnail loop.
    auto without = AddBook(library.Shelf, QStringLiteral("Match without"));
    auto remote = AddBook(library.Shelf, QStringLiteral("Match remote"));
    remote->IsRemote = true;
    SearchViewModel vm(context);
    Names names(&vm);
    QSignalSpy text(&vm, &SearchViewModel::SearchTextChanged);
    QSignalSpy results(&vm, &SearchViewModel::SearchResultsChanged);
    QSignalSpy finished(&vm, &SearchViewModel::SearchFinished);
    Search(vm, finished, QStringLiteral("Match"));
    EXPECT_EQ(text.size(), 1);
    EXPECT_EQ(results.size(), 1);
    EXPECT_EQ(names.list.count(QStringLiteral("SearchText")), 1);
    ASSERT_EQ(context->thumbnailRuns.size(), 1);
    EXPECT_EQ(context->thumbnailRuns.first(), std::vector<BookPtr>{without});

    // A new search stops the loop of the old one; so does leaving.
    Search(vm, finished, QStringLiteral("Match w"));
    // The count of one shows that the first search had nothing to stop. The new text still matches
    // "Match without", so there is again a picture to ask for, and Dispose() adds the second stop.
    EXPECT_EQ(context->thumbnailStops, 1);
    vm.Dispose();
    EXPECT_EQ(context->thumbnailStops, 2);
}

TEST_F(TilesFollow, TheSearchPageHasABackgroundOnlyWhenItShowsOne)
{
    auto book = AddBook(library.Shelf, QStringLiteral("Cover"));
    WriteThumbnail(book);
    SearchViewModel vm(context);
    // Switched off before Load(), since loading is what would otherwise start the background.
    vm.SetShowsBackground(false);
    vm.Load();
    // The condition is always false, so this runs the event loop for the full 50 ms. Something
    // that must not happen has no signal to wait for.
    VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(context->rendered.isEmpty()) << "no page decoded for a background nobody draws";
    // Turning the background on has to start it without another Load().
    vm.SetShowsBackground(true);
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return !vm.BackgroundImage().isEmpty(); }));
    EXPECT_EQ(context->rendered.size(), 1);
}

TEST_F(TilesFollow, TheContentPageGetsARandomBackground)
{
    library.Folders.push_back(std::make_shared<Model::Folder>(QStringLiteral("/library"), Model::FolderType::Local));
    // The library's own background choice leads to a shelf without pictures: none.
    auto bare = AddShelf(library.Shelf, QStringLiteral("No pictures"));
    AddBook(bare, QStringLiteral("Plain"));
    // The chosen shelf holds one book without a thumbnail, so following this choice gives no
    // picture.
    library.Shelf->BackgroundSourceId = bare->Id;
    auto cover = AddBook(AddShelf(library.Shelf, QStringLiteral("Covers")), QStringLiteral("Cover"));
    WriteThumbnail(cover);
    LibraryViewModel vm(context);
    WaitLoaded(vm, [&] { vm.LoadLibrary(false); });
    vm.Load();
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return !vm.BackgroundImage().isEmpty(); }));
    // "Cover" is the single book with a thumbnail, which makes the random choice predictable.
    EXPECT_EQ(context->rendered, QList<BookPtr>{cover});
}

} // namespace
