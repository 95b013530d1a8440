/*
 * Checks that marking tiles as hidden, favourite, read or available in the kids corner reaches the
 * books behind them, and that the buttons offered for a selection follow from the state of its
 * items. Tests build shelves and books in the fixture's library, wrap them in view models through
 * Tile, then drive a view model or the static BottomAppbarHelper functions. The data folder starts
 * empty, so a test that needs saves to succeed must call CreateTable first, while others rely on
 * the failure. Errors, dialogs and banner calls are read back from the shared context.
 */
#include "TilesFixture.h"

#include "Model/Storage/BooksDatabase.h"
#include "Mvvm/AsyncRelayCommand.h"
#include "Mvvm/BottomAppbarHelper.h"
#include "Mvvm/CommandBarButtonsStatus.h"

using namespace TilesTest;
using Mvvm::BottomAppbarHelper;
using Mvvm::CommandBarButtonsStatus;
using Mvvm::LibraryItemViewModel;

namespace {

class Marking : public TilesTestBase
{
protected:
    // A fresh data folder without a books table: saves fail until CreateTable.
    void SetUp() override
    {
        TilesTestBase::SetUp();
        // Work still pending from the base set-up has to finish before the folder is deleted, or
        // it could write into a half-removed folder.
        Drain();
        QDir(Local()).removeRecursively();
        // The removal takes the folder itself away too, so it is made again, empty.
        QDir().mkpath(Local());
    }
    void TearDown() override
    {
        // The fixture owns the tiles. They go before the base tear-down because each was given a
        // pointer to the base's library.
        for (auto* tile : tiles)
            delete tile;
        Drain();
        TilesTestBase::TearDown();
    }
    static QString Local() { return Model::Storage::StorageManager::LocalFolderPath(); }
    static void Drain()
    {
        // The condition is never true, so this just runs the event loop for the full 20 ms and
        // lets queued work start. Taking storage ownership afterwards waits for whoever holds it
        // at that point.
        VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(20));
        auto lock = VellixTest::Await(Model::Storage::StorageManager::TakeOwnership());
        lock.Release();
    }
    static void CreateTable() { Model::Storage::BooksDatabase(Model::Storage::StorageManager::DatabasePath()).CreateTable(); }
    // The returned pointer stays owned by the list, so callers must not delete it. Each call makes
    // a new view model, even for a book that already has one.
    LibraryItemViewModel* Tile(const BookPtr& book)
    {
        tiles << LibraryItemViewModel::CreateFromBook(book, nullptr, &library);
        return tiles.last();
    }
    LibraryItemViewModel* Tile(const ShelfPtr& shelf)
    {
        tiles << LibraryItemViewModel::CreateFromShelf(shelf, nullptr, &library);
        return tiles.last();
    }
    QList<LibraryItemViewModel*> tiles;
};

TEST_F(Marking, AShelfMarksEveryBookAtEveryLevelThenRaisesOnce)
{
    CreateTable();
    // The tree puts a book on three levels: "a" directly in Top, "b" in First, "c" in Deep below
    // First, and "d" in the sibling shelf Second. A walk that stops at the first level or follows
    // one branch misses at least one of them.
    auto top = AddShelf(library.Shelf, QStringLiteral("Top"));
    QList<BookPtr> books{AddBook(top, QStringLiteral("a"))};
    auto first = AddShelf(top, QStringLiteral("First"));
    books << AddBook(first, QStringLiteral("b"));
    books << AddBook(AddShelf(first, QStringLiteral("Deep")), QStringLiteral("c"));
    books << AddBook(AddShelf(top, QStringLiteral("Second")), QStringLiteral("d"));
    auto* tile = Tile(top);
    Names names(tile);
    VellixTest::Await(tile->MarkAsHidden(true));
    for (const auto& book : books)
        EXPECT_TRUE(book->IsHidden) << book->FriendlyName.toStdString();
    EXPECT_TRUE(tile->IsHidden());
    // Four books changed, yet the tile raises a single notification; one per book would give a
    // longer list.
    EXPECT_EQ(names.list, QStringList{"IsHidden"});

    // Drops the IsHidden entry so that the favourite step is judged on its own notifications.
    names.list.clear();
    VellixTest::Await(tile->MarkAsFavorite(true));
    for (const auto& book : books)
        EXPECT_TRUE(book->IsFavorite);
    EXPECT_TRUE(names.list.isEmpty()) << "a favourite raises nothing on the tile";
    VellixTest::Await(tile->MarkAsAvailableInKidsCorner(true));
    EXPECT_TRUE(tile->IsAvailableInKidsCorner());
}

TEST_F(Marking, AnEmptyShelfSavesNothingAndSucceeds)
{
    // No books table: any save would fail.
    auto empty = AddShelf(library.Shelf, QStringLiteral("Empty"));
    EXPECT_NO_THROW(VellixTest::Await(Tile(empty)->MarkAsRead(true)));
    // A null shelf is accepted by the static form and handled like an empty one.
    EXPECT_NO_THROW(VellixTest::Await(LibraryItemViewModel::MarkHidden(Model::ShelfPtr(), true)));
}

TEST_F(Marking, UnreadForgetsThePositionAndReadCompletesIt)
{
    CreateTable();
    auto book = AddBook(library.Shelf, QStringLiteral("Book"), 4, 10);
    book->DateLastRead = QDateTime::currentDateTime();
    auto* tile = Tile(book);
    // Marking as unread resets more than the status: the read date, page count and current page go
    // too, which brings the subtitle and progress back to their starting values.
    VellixTest::Await(tile->MarkAsRead(false));
    EXPECT_EQ(book->StoredStatus(), Model::BookStatus::NotRead);
    EXPECT_FALSE(book->DateLastRead.has_value());
    EXPECT_EQ(book->PageCount, 0);
    EXPECT_EQ(book->CurrentPage, 0);
    EXPECT_EQ(tile->Subtitle(), QStringLiteral("Not read"));
    EXPECT_DOUBLE_EQ(tile->Progress(), 0);

    // Without pages the current page stays; the status is stored.
    book->CurrentPage = 3;
    // The page count is still 0 from the unread step, so there is no last page to move to and page
    // 3 is kept.
    VellixTest::Await(tile->MarkAsRead(true));
    EXPECT_EQ(book->StoredStatus(), Model::BookStatus::Completed);
    EXPECT_EQ(book->CurrentPage, 3);
    EXPECT_TRUE(tile->IsCompleted());

    book->PageCount = 12;
    VellixTest::Await(tile->MarkAsRead(true));
    // Pages count from zero, so the last of 12 is 11, and being there gives a progress of exactly
    // 1.
    EXPECT_EQ(book->CurrentPage, 11);
    EXPECT_DOUBLE_EQ(tile->Progress(), 1);
}

TEST_F(Marking, FailingSavesShowOneSummaryAndAlwaysTakeTheBannerDown)
{
    // No books table: every save fails. Before, the failure escaped into the event loop and
    // the banner stayed up; then each failing tile had a dialog of its own.
    auto first = Tile(AddBook(library.Shelf, QStringLiteral("One")));
    auto second = Tile(AddBook(library.Shelf, QStringLiteral("Two")));
    const QList<LibraryItemViewModel*> selection{first, second};
    struct Case
    {
        const char* name;
        // The lambdas are not coroutines themselves; they return the helper's task. Nothing starts
        // until the loop calls run, after the records have been cleared.
        std::function<QCoro::Task<void>()> run;
    };
    const Case cases[] = {
        {"read", [&] { return BottomAppbarHelper::MarkAsRead(selection, true, context); }},
        {"unread", [&] { return BottomAppbarHelper::MarkAsRead(selection, false, context); }},
        {"favourite", [&] { return BottomAppbarHelper::MarkAsFavorite(selection, true, context); }},
        {"hide", [&] { return BottomAppbarHelper::MarkAsHidden(selection, true, context); }},
        {"kids corner", [&] { return BottomAppbarHelper::SetAvailableInKidsCorner(selection, true, context); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both records are emptied for each case, so an error or banner call left by the previous
        // one cannot satisfy the checks.
        context->errors.clear();
        context->notifier.clear();
        EXPECT_NO_THROW(VellixTest::Await(c.run()));
        // Two tiles fail to save but one error is reported, which is the summary for the whole
        // selection.
        EXPECT_EQ(context->errors.size(), 1);
        // This must stop the test when it fails, because first and last below need a non-empty
        // list.
        ASSERT_FALSE(context->notifier.isEmpty());
        EXPECT_TRUE(context->notifier.first().startsWith(QStringLiteral("show")));
        EXPECT_EQ(context->notifier.last(), QStringLiteral("hide"));
    }
}

TEST_F(Marking, ABackgroundChoiceGoesToTheLibrarysOwnShelf)
{
    auto shelf = AddShelf(library.Shelf, QStringLiteral("Series"));
    auto book = AddBook(shelf, QStringLiteral("Cover"));
    // The page shows a filtered copy of the shelf with the same id.
    auto copy = std::make_shared<Model::Shelf>();
    // Only the id links the copy to the library's shelf; they are separate objects. The choice has
    // to be looked up by id and written to the original, leaving the copy's BackgroundSourceId
    // null.
    copy->Id = shelf->Id;
    context->errors.clear();
    VellixTest::Await(BottomAppbarHelper::SetAsBackground(copy, Tile(book), context));
    EXPECT_EQ(shelf->BackgroundSourceId, book->Id);
    EXPECT_TRUE(copy->BackgroundSourceId.isNull());
    EXPECT_EQ(context->notifier.last(), QStringLiteral("hide"));
}

TEST_F(Marking, TheCommandBarFollowsTheSelection)
{
    auto favourite = AddBook(library.Shelf, QStringLiteral("Favourite"));
    favourite->IsFavorite = true;
    auto hidden = AddBook(library.Shelf, QStringLiteral("Hidden"));
    hidden->IsHidden = true;
    auto remote = std::make_shared<Book>(QStringLiteral("remote://r.cbz"), QStringLiteral("Remote"));
    remote->IsRemote = true;

    // With nothing selected every button is off and the pin label is a null string, not merely an
    // empty one.
    const CommandBarButtonsStatus none({}, *context);
    EXPECT_FALSE(none.MarkRead || none.MarkUnread || none.Favorite || none.FavoriteChecked || none.SetAsBackground
                 || none.Pin || none.PinChecked || none.Online || none.Offline || none.Hide || none.Show);
    EXPECT_TRUE(none.PinLabel.isNull());

    // The key must match the form the status looks up: "tile-" followed by the book's id without
    // braces.
    context->pinnedTiles.insert(QStringLiteral("tile-") + favourite->Id.toString(QUuid::WithoutBraces));
    const CommandBarButtonsStatus pinned({Tile(favourite)}, *context);
    EXPECT_TRUE(pinned.Pin && pinned.PinChecked && pinned.FavoriteChecked && pinned.SetAsBackground);
    EXPECT_EQ(pinned.PinLabel, QStringLiteral("Unpin from Start"));

    // A mixed pair: Favorite is offered but not checked, since only one of the two is a favourite.
    // Hide and Show appear together because one book is visible and the other hidden, while Pin
    // and SetAsBackground are off for two items.
    const CommandBarButtonsStatus two({Tile(favourite), Tile(hidden)}, *context);
    EXPECT_TRUE(two.Favorite);
    EXPECT_FALSE(two.FavoriteChecked);
    EXPECT_TRUE(two.Hide && two.Show);
    EXPECT_FALSE(two.Pin || two.SetAsBackground);

    const CommandBarButtonsStatus download({Tile(remote)}, *context);
    EXPECT_TRUE(download.Offline);
    EXPECT_FALSE(download.Online);
    remote->IsDownloaded = true;
    // A new status is built after the flag changes; the one made before the download keeps its own
    // values.
    const CommandBarButtonsStatus downloaded({Tile(remote)}, *context);
    EXPECT_TRUE(downloaded.Online);

    context->kidsCorner = true;
    // The same pair as above, so the loss of Hide and Show comes from the kids corner flag alone.
    const CommandBarButtonsStatus kids({Tile(favourite), Tile(hidden)}, *context);
    EXPECT_FALSE(kids.Hide || kids.Show || kids.Pin || kids.SetAsBackground);
    EXPECT_TRUE(kids.MarkRead);
}

TEST_F(Marking, AnUnavailableNetworkBookCannotBeTakenOffline)
{
    auto folder = std::make_shared<Model::Folder>(QStringLiteral("\\\\server\\comics"), Model::FolderType::Local);
    folder->Id = QUuid::createUuid();
    folder->Available = false;
    // The book refers to its folder by id only, so the folder has to be in the library for its
    // availability to be found.
    library.Folders.push_back(folder);
    auto book = std::make_shared<Book>(QStringLiteral("\\\\server\\comics\\a.cbz"), QStringLiteral("a"));
    book->FolderId = folder->Id;
    // Both start as true, so the false results prove that the function writes its outputs even
    // when neither button applies.
    bool online = true, offline = true;
    const QList<LibraryItemViewModel*> items{Tile(book)};
    BottomAppbarHelper::ShowOnlineOfflineButtons(&items, online, offline);
    EXPECT_FALSE(online);
    EXPECT_FALSE(offline);
    folder->Available = true;
    BottomAppbarHelper::ShowOnlineOfflineButtons(&items, online, offline);
    EXPECT_TRUE(offline);
}

TEST_F(Marking, TheKidsCornerButton)
{
    auto in = AddBook(library.Shelf, QStringLiteral("In"));
    in->IsAvailableInKidsCorner = true;
    auto out = AddBook(library.Shelf, QStringLiteral("Out"));
    EXPECT_FALSE(BottomAppbarHelper::KidsCornerButtonStatus({}, *context).Visible);
    const auto hide = BottomAppbarHelper::KidsCornerButtonStatus({Tile(in)}, *context);
    EXPECT_TRUE(hide.Visible);
    EXPECT_EQ(hide.Tag, QStringLiteral("hide"));
    EXPECT_EQ(hide.Label, QStringLiteral("Hide in Kid's Corner"));
    // One book outside the kids corner is enough to turn the button from "hide" to "show".
    const auto show = BottomAppbarHelper::KidsCornerButtonStatus({Tile(in), Tile(out)}, *context);
    EXPECT_EQ(show.Tag, QStringLiteral("show"));
    EXPECT_EQ(show.Label, QStringLiteral("Show in Kid's Corner"));
    context->kidsCorner = true;
    // Inside the kids corner the button disappears, even for a book that got one above.
    EXPECT_FALSE(BottomAppbarHelper::KidsCornerButtonStatus({Tile(in)}, *context).Visible);
}

TEST_F(Marking, CancellingADownloadAsksFirst)
{
    auto book = std::make_shared<Book>(QStringLiteral("remote://r.cbz"), QStringLiteral("Remote"));
    book->IsRemote = true;
    auto* tile = Tile(book);
    VellixTest::Await(BottomAppbarHelper::CancelDownload(tile, context));
    EXPECT_TRUE(context->dialogs.isEmpty()) << "nothing runs: nothing to cancel";
    book->IsDownloading = true;
    // This answer dismisses the question, not the download, which is why IsDownloading is still
    // true at the end.
    context->dialogAnswer = QStringLiteral("cancel");
    VellixTest::Await(BottomAppbarHelper::CancelDownload(tile, context));
    ASSERT_EQ(context->dialogs.size(), 1);
    EXPECT_EQ(context->dialogs.first(), QStringLiteral("Cancel download: Do you want to cancel this download?"));
    EXPECT_TRUE(book->IsDownloading);
}

} // namespace
