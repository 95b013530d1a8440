/*
 * Tests the library page: the strip of recent books, the shelf's tiles, the folder rows, the
 * refresh texts and the background picture. Each test fills the fixture's library, makes a view
 * model and loads it, then either raises the library's refresh events itself or calls the view
 * model again. Tiles arrive later, so the tests wait for ItemsLoaded before they read them, while
 * the strip and the folder rows are also read straight after a call. Pointers to tiles are
 * compared before and after a refresh to tell an update in place from a rebuild.
 */
#include "TilesFixture.h"

#include "Model/Folder.h"
#include "Mvvm/FolderViewModel.h"
#include "Mvvm/LibraryViewModel.h"

#include <QAbstractItemModelTester>

using namespace TilesTest;
using Mvvm::LibraryViewModel;

namespace {

// The testers are members of the fixture and the view models are local to the tests, so the models
// are watched for as long as they exist.
class LibraryView : public TilesTestBase
{
protected:
    // The testers are attached before anything is loaded, so the first filling of both models is
    // checked as well as later changes.
    std::unique_ptr<LibraryViewModel> MakeViewModel()
    {
        auto vm = std::make_unique<LibraryViewModel>(context);
        testers.push_back(std::make_unique<QAbstractItemModelTester>(vm->Items()));
        testers.push_back(std::make_unique<QAbstractItemModelTester>(vm->Folders()));
        return vm;
    }
    // Adds the folder to the library's list and nothing more: no scan runs and no event is raised,
    // so a view model learns of it only at its next load or refresh.
    std::shared_ptr<Model::Folder> AddFolder(const QString& path, Model::FolderType type = Model::FolderType::Local)
    {
        auto folder = std::make_shared<Model::Folder>(path, type);
        folder->Id = QUuid::createUuid();
        library.Folders.push_back(folder);
        return folder;
    }
    // Page 2 of 10 makes the book count as being read. A smaller minutesAgo means a more recent
    // book, which decides its place in the strip.
    BookPtr Reading(const ShelfPtr& shelf, const QString& name, int minutesAgo)
    {
        auto book = AddBook(shelf, name, 2, 10);
        book->DateLastRead = QDateTime::currentDateTime().addSecs(-60 * minutesAgo);
        return book;
    }
    static void WaitLoaded(Mvvm::BookListViewModel& vm, const std::function<void()>& action)
    {
        // The spy must exist before the action, because the signal may already be sent inside it;
        // wait() alone would miss that one and time out. A failed ASSERT leaves only this helper,
        // and the test goes on.
        QSignalSpy loaded(&vm, &Mvvm::BookListViewModel::ItemsLoaded);
        action();
        ASSERT_TRUE(loaded.size() > 0 || loaded.wait(5000));
    }
    // Stands in for a finished refresh. The two events are separate, so background chooses which
    // of the library's handlers run.
    void End(bool hasChanges, bool background = false)
    {
        const Model::LibraryRefreshEndEventArgs e(hasChanges);
        (background ? library.EndBackgroundRefresh : library.EndRefresh).Raise(&library, e);
    }

    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

TEST_F(LibraryView, AnEmptyLibrary)
{
    auto vm = MakeViewModel();
    Names names(vm.get());
    vm->LoadLibrary(false);
    EXPECT_TRUE(vm->IsLibraryEmpty());
    EXPECT_FALSE(vm->CanSearch());
    // True although there are no books: the message about a view without books must not show on
    // top of the empty-library screen.
    EXPECT_TRUE(vm->CurrentViewHasComicBooks());
    EXPECT_FALSE(vm->ShowRecentList());
    EXPECT_FALSE(vm->HasFolders());
    EXPECT_EQ(vm->Folders()->Count(), 0);
    // The empty-view message is cleared before the empty-library screen shows.
    EXPECT_LT(names.list.indexOf(QStringLiteral("CurrentViewHasComicBooks")), names.list.indexOf(QStringLiteral("IsLibraryEmpty")));
    const int folders = int(names.list.lastIndexOf(QStringLiteral("Folders")));
    // HasFolders has to follow the folder list directly, so that it is read again once the rows
    // are in place.
    EXPECT_EQ(names.list.value(folders + 1), QStringLiteral("HasFolders"));
}

TEST_F(LibraryView, TheRecentStripHoldsTheLastThreeBooksReadTheFirstOneBig)
{
    AddFolder(QStringLiteral("/library"));
    auto shelf = AddShelf(library.Shelf, QStringLiteral("Series"));
    auto older = Reading(shelf, QStringLiteral("Older"), 30);
    auto newest = Reading(shelf, QStringLiteral("Newest"), 1);
    auto vm = MakeViewModel();
    WaitLoaded(*vm, [&] { vm->LoadLibrary(false); });
    EXPECT_FALSE(vm->IsLibraryEmpty());
    EXPECT_TRUE(vm->CanSearch());
    ASSERT_TRUE(vm->ShowRecentList());
    // Both books are being read, so the strip has two tiles, the later one first. Only the first
    // tile is big.
    ASSERT_EQ(vm->RecentTiles().size(), 2);
    EXPECT_EQ(vm->RecentTiles()[0]->SourceBook(), newest);
    EXPECT_TRUE(vm->RecentTiles()[0]->IsBig());
    EXPECT_FALSE(vm->RecentTiles()[1]->IsBig());
    EXPECT_EQ(vm->Tiles().size(), 1); // the root shelf is loaded too

    // Now five books are being read, from 1, 10, 11, 12 and 30 minutes ago. The strip stops at
    // three and still starts with the newest.
    for (int i = 0; i < 3; ++i)
        Reading(shelf, QStringLiteral("More %1").arg(i), 10 + i);
    vm->ReloadLibrary();
    // Read without waiting, so the strip has to be rebuilt before ReloadLibrary returns.
    EXPECT_EQ(vm->RecentTiles().size(), 3);
    EXPECT_EQ(vm->RecentTiles()[0]->SourceBook(), newest);
    Q_UNUSED(older);
}

TEST_F(LibraryView, WithNothingBeingReadThereIsNoStripButTheShelfIsShown)
{
    AddFolder(QStringLiteral("/library"));
    AddBook(library.Shelf, QStringLiteral("Unread"));
    auto vm = MakeViewModel();
    WaitLoaded(*vm, [&] { vm->LoadLibrary(false); });
    // Without a book being read there is no list at all, not an empty one, so code that uses
    // RecentList has to allow for null.
    EXPECT_EQ(vm->RecentList(), nullptr);
    EXPECT_FALSE(vm->ShowRecentList());
    EXPECT_EQ(vm->Tiles().size(), 1);
}

TEST_F(LibraryView, RefreshProgressAccumulatesUntilTheEnd)
{
    auto vm = MakeViewModel();
    Names names(vm.get());
    EXPECT_EQ(vm->LoadingTextSubtitle(), QStringLiteral("Looking for books…"));
    // The events carry what was found since the last one, books first and then shelves: 3 + 4 = 7
    // books and 1 + 2 = 3 shelves.
    library.UpdateRefresh.Raise(&library, {Model::LibraryRefreshStatus::Discovering, 3, 1});
    library.UpdateRefresh.Raise(&library, {Model::LibraryRefreshStatus::Discovering, 4, 2});
    EXPECT_EQ(vm->TotalBooksDiscovered(), 7);
    EXPECT_EQ(vm->LoadingTextSubtitle(), QStringLiteral("3 shelves and 7 books found"));
    // The title is announced before the subtitle at each step.
    EXPECT_EQ(names.list.mid(0, 2), (QStringList{"LoadingTextTitle", "LoadingTextSubtitle"}));
    library.UpdateRefresh.Raise(&library, {Model::LibraryRefreshStatus::Merging, 0, 0});
    EXPECT_EQ(vm->LoadingTextSubtitle(), QStringLiteral("Putting the books on their shelves…"));
    // The end clears the totals and the status, so the next refresh starts from the first text and
    // from zero.
    End(false);
    EXPECT_EQ(vm->TotalBooksDiscovered(), 0);
    EXPECT_EQ(vm->LoadingTextSubtitle(), QStringLiteral("Looking for books…"));
}

TEST_F(LibraryView, TheEndOfARefreshLeavesTheReopenedPageAlone)
{
    AddFolder(QStringLiteral("/library"));
    AddBook(library.Shelf, QStringLiteral("First"));
    auto vm = MakeViewModel();
    WaitLoaded(*vm, [&] { vm->LoadLibrary(false); });
    // The user went on reading: a refresh ending meanwhile must not make the library the
    // page of the next launch.
    auto& settings = Model::Settings::Instance();
    // Set after the loading, so that only the end of the refresh could change it.
    settings.Context = Model::AppContext::Read;
    AddBook(library.Shelf, QStringLiteral("Second"));
    // A background refresh with changes must still load the second book, which shows that the
    // event was handled and not just ignored.
    WaitLoaded(*vm, [&] { End(true, true); });
    EXPECT_EQ(settings.Context, Model::AppContext::Read);
    EXPECT_EQ(vm->Tiles().size(), 2);
}

TEST_F(LibraryView, AnEndWithoutChangesKeepsTheTilesButUpdatesTheFolders)
{
    AddFolder(QStringLiteral("/library"));
    auto shelf = AddShelf(library.Shelf, QStringLiteral("Series"));
    Reading(shelf, QStringLiteral("Reading"), 1);
    auto vm = MakeViewModel();
    WaitLoaded(*vm, [&] { vm->LoadLibrary(false); });
    // The lists hold pointers, so equality below means the very same tiles and not new ones with
    // the same content.
    const auto tiles = vm->Tiles();
    const auto recent = vm->RecentTiles();
    AddFolder(QStringLiteral("/more"));
    // Set by hand because no real refresh runs; the end event has to clear it.
    vm->SetIsBackgroundRefreshing(true);
    End(false, true);
    EXPECT_EQ(vm->Tiles(), tiles);
    EXPECT_EQ(vm->RecentTiles(), recent);
    // The folder was added after the loading, and the rows show it even though the refresh
    // reported no changes.
    EXPECT_EQ(vm->FolderRows().size(), 2);
    EXPECT_FALSE(vm->IsBackgroundRefreshing());
}

TEST_F(LibraryView, ARefreshWithChangesUpdatesTheStripInPlace)
{
    AddFolder(QStringLiteral("/library"));
    auto shelf = AddShelf(library.Shelf, QStringLiteral("Series"));
    auto first = Reading(shelf, QStringLiteral("First"), 10);
    auto vm = MakeViewModel();
    WaitLoaded(*vm, [&] { vm->LoadLibrary(false); });
    // Kept to check that this very tile is still used after the refresh.
    auto* firstTile = vm->RecentTiles().constFirst();
    auto second = Reading(shelf, QStringLiteral("Second"), 1);
    WaitLoaded(*vm, [&] { End(true); });
    ASSERT_EQ(vm->RecentTiles().size(), 2);
    EXPECT_EQ(vm->RecentTiles()[0]->SourceBook(), second);
    EXPECT_TRUE(vm->RecentTiles()[0]->IsBig());
    // The newer book takes the big first place, and the old tile moves to second and loses its
    // size instead of being made again.
    EXPECT_EQ(vm->RecentTiles()[1], firstTile);
    EXPECT_FALSE(firstTile->IsBig());
    Q_UNUSED(first);
}

TEST_F(LibraryView, TheKidsCornerFiltersTheStripAndTheBackground)
{
    AddFolder(QStringLiteral("/library"));
    auto shelf = AddShelf(library.Shelf, QStringLiteral("Series"));
    auto kids = Reading(shelf, QStringLiteral("Kids book"), 5);
    kids->IsAvailableInKidsCorner = true;
    kids->HasThumbnail = true;
    // Read more recently than the kids' book and also with a thumbnail, so without the filter it
    // would lead the strip and could be the background.
    auto grownUp = Reading(shelf, QStringLiteral("Grown-up book"), 1);
    grownUp->HasThumbnail = true;
    context->kidsCorner = true;
    auto vm = MakeViewModel();
    WaitLoaded(*vm, [&] { vm->LoadLibrary(true); });
    ASSERT_EQ(vm->RecentTiles().size(), 1);
    EXPECT_EQ(vm->RecentTiles()[0]->SourceBook(), kids);
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return !vm->BackgroundImage().isEmpty(); }));
    // Looks at each book handed to the renderer, not just the last one, so a picture of the wrong
    // book made on the way would be caught too.
    for (const auto& book : context->rendered)
        EXPECT_EQ(book, kids);
}

TEST_F(LibraryView, TheChosenBackgroundMustBeEligible)
{
    AddFolder(QStringLiteral("/library"));
    auto shelf = AddShelf(library.Shelf, QStringLiteral("Series"));
    auto hidden = AddBook(shelf, QStringLiteral("Hidden"));
    // Both books get a thumbnail, so its absence cannot be the reason why they are refused.
    hidden->HasThumbnail = true;
    hidden->IsHidden = true;
    auto remote = AddBook(shelf, QStringLiteral("Remote"));
    remote->HasThumbnail = true;
    remote->IsRemote = true;
    auto vm = MakeViewModel();

    struct Case
    {
        const char* name;
        QUuid source;
        bool shown;
    };
    const Case cases[] = {
        {"a hidden book", hidden->Id, false},
        {"a remote book without its copy", remote->Id, false},
        // The shelf's first book with a thumbnail is hidden, the next one remote.
        {"a shelf of such books", shelf->Id, false},
        {"an id that is gone", QUuid::createUuid(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The chosen source may be the id of a book or of a shelf; for a shelf the picture comes
        // from one of its books.
        library.Shelf->BackgroundSourceId = c.source;
        // Emptied in each round, so a picture made for one case is not counted for the next.
        context->rendered.clear();
        VellixTest::Await(vm->ReloadBackgroundImage());
        EXPECT_EQ(!context->rendered.isEmpty(), c.shown);
    }
    // The shelf now holds a hidden, a remote and an eligible book in that order. The search has to
    // pass over the first two instead of giving up at the first thumbnail.
    auto shown = AddBook(shelf, QStringLiteral("Shown"));
    shown->HasThumbnail = true;
    library.Shelf->BackgroundSourceId = shelf->Id;
    VellixTest::Await(vm->ReloadBackgroundImage());
    ASSERT_EQ(context->rendered.size(), 1);
    EXPECT_EQ(context->rendered.first(), shown);
    EXPECT_FALSE(vm->BackgroundImage().isEmpty());
}

TEST_F(LibraryView, LeavingBeforeTheBackgroundArrivesKeepsItAway)
{
    AddFolder(QStringLiteral("/library"));
    AddBook(library.Shelf, QStringLiteral("Cover"))->HasThumbnail = true;
    // The delay opens a gap between the loading and the picture, in which the page is left.
    context->LibraryBackgroundDelayMs = 50;
    auto vm = MakeViewModel();
    vm->LoadLibrary(true);
    vm->Dispose();
    // Waits three times the delay, so a picture that was still coming would have arrived.
    VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(150));
    EXPECT_TRUE(context->rendered.isEmpty());
    EXPECT_TRUE(vm->BackgroundImage().isEmpty());
    // The next visit serves again.
    WaitLoaded(*vm, [&] { vm->LoadLibrary(false); });
    EXPECT_EQ(vm->Tiles().size(), 1);
    // Disposal is not final for this view model: loading again attaches it to the library's events
    // once more.
    EXPECT_TRUE(library.EndRefresh.HasHandlers());
}

TEST_F(LibraryView, RemovingAFolderShowsTheRemovalTitleUntilItEnds)
{
    auto vm = MakeViewModel();
    // The folder is not among the library's folders, and its removal ends in an exception.
    auto folder = std::make_shared<Model::Folder>(QStringLiteral("/nowhere"), Model::FolderType::Local);
    folder->Id = QUuid::createUuid();
    QStringList titles;
    // The title is read at the moment of each notice, which keeps the removal title that is gone
    // once the call ends.
    QObject::connect(vm.get(), &LibraryViewModel::LoadingTextTitleChanged, vm.get(),
                     [&] { titles << vm->LoadingTextTitle(); });
    EXPECT_THROW(VellixTest::Await(vm->RemoveFolder(folder)), std::exception);
    // The second title shows that the normal text comes back even when the removal fails.
    EXPECT_EQ(titles, (QStringList{"Removing the folder", "Updating your library"}));
}

// A local row splits its path into name and parent. A cloud row shows the friendly path, with the
// service's name below it. An unavailable folder shows the error title and icon whatever its type.
TEST_F(LibraryView, FolderRows)
{
    auto local = std::make_shared<Model::Folder>(QStringLiteral("/home/me/Comics.2020"), Model::FolderType::Local);
    auto drive = std::make_shared<Model::Folder>(QStringLiteral("drive://abc"), Model::FolderType::GoogleDrive);
    drive->FriendlyPath = QStringLiteral("My Drive/Comics");
    auto dropbox = std::make_shared<Model::Folder>(QStringLiteral("/Comics"), Model::FolderType::Dropbox);
    dropbox->Available = false;
    struct Case
    {
        std::shared_ptr<Model::Folder> folder;
        QString title, folderPath, icon, count;
    };
    const Case cases[] = {
        // A dot in a folder name is part of the name.
        {local, QStringLiteral("Comics.2020"), QStringLiteral("/home/me"), QStringLiteral("Local"), QStringLiteral("Books: 0")},
        {drive, QStringLiteral("My Drive/Comics"), QStringLiteral("Google Drive"), QStringLiteral("GoogleDrive"), QStringLiteral("-")},
        {dropbox, QStringLiteral("Folder not found"), QString(), QStringLiteral("Error"), QStringLiteral("-")},
    };
    for (const auto& c : cases) {
        Mvvm::FolderViewModel row(c.folder, &library);
        EXPECT_EQ(row.Title(), c.title);
        // A null text in the table means that the path is not checked for that row.
        if (!c.folderPath.isNull()) {
            EXPECT_EQ(row.FolderPath(), c.folderPath);
        }
        EXPECT_EQ(row.FolderIcon(), c.icon);
        EXPECT_EQ(row.BooksCount(), c.count);
    }
}

} // namespace
