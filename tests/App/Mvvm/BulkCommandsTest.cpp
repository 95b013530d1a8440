// Bulk commands on the tiles of a grid while the grid changes under them: the page left, a
// new search, hiding; one summary of failures; a shelf tile of a smart view; selection.
#include "TilesFixture.h"

#include "Framework/Utils/ThreadHelper.h"
#include "Model/SmartViews/SmartView.h"
#include "Model/Storage/BooksDatabase.h"
#include "Mvvm/BottomAppbarHelper.h"
#include "Mvvm/SearchViewModel.h"
#include "Mvvm/ShelfViewModel.h"

#include <QAbstractItemModelTester>

using namespace TilesTest;
using Mvvm::BottomAppbarHelper;
using Mvvm::LibraryItemViewModel;
using Mvvm::SearchViewModel;
using Mvvm::ShelfViewModel;

namespace {

// The search may end before the caller waits (the pool can answer at once).
void Search(Mvvm::SearchViewModel& vm, QSignalSpy& finished, const QString& text)
{
    // The spy gathers signals over several searches, so the wait is for one more than before and
    // not for any signal at all.
    const auto before = finished.size();
    vm.SetSearchText(text);
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return finished.size() > before; }));
}

// Every test starts with an empty local folder and therefore without a database: those that need
// saves to succeed call CreateTable, and one relies on their failing.
class BulkCommands : public TilesTestBase
{
protected:
    void SetUp() override
    {
        TilesTestBase::SetUp();
        // Work left over from before may still hold the storage, so it is let finish before the
        // folder is deleted under it.
        Drain();
        QDir(Local()).removeRecursively();
        QDir().mkpath(Local());
    }
    void TearDown() override
    {
        Drain();
        TilesTestBase::TearDown();
    }
    static QString Local() { return Model::Storage::StorageManager::LocalFolderPath(); }
    static void Drain()
    {
        // Lets queued work start and ask for the storage, so that taking ownership next has
        // something to wait behind.
        VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(20));
        // Ownership is granted only when the current holder lets go, so getting it and giving it
        // back at once shows that the storage is idle.
        auto lock = VellixTest::Await(Model::Storage::StorageManager::TakeOwnership());
        lock.Release();
    }
    static void CreateTable() { Model::Storage::BooksDatabase(Model::Storage::StorageManager::DatabasePath()).CreateTable(); }
    static void FreeDeletedObjects()
    {
        // Deferred deletions are sent explicitly, because processEvents alone may leave them for
        // an outer event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    std::unique_ptr<ShelfViewModel> Shown(const ShelfPtr& shelf)
    {
        auto vm = std::make_unique<ShelfViewModel>(context);
        QSignalSpy loaded(vm.get(), &Mvvm::BookListViewModel::ItemsLoaded);
        // Passing true applies the current smart view, so a test must set that view before calling
        // this.
        vm->LoadShelf(shelf, true);
        // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot stand in a
        // function that returns one.
        EXPECT_TRUE(loaded.size() > 0 || loaded.wait(5000));
        return vm;
    }
    static void Wait(bool& done)
    {
        ASSERT_TRUE(VellixTest::SpinUntil([&] { return done; }));
    }
};

// Lets a test watch a command without awaiting it, so that it can change the page while the
// command hangs. The task is taken by value so that the coroutine's frame owns it, and done must
// outlive it. If the task throws, done stays false and Wait fails.
QCoro::Task<void> Flagging(QCoro::Task<void> task, bool& done)
{
    co_await std::move(task);
    done = true;
}

TEST_F(BulkCommands, TilesFreedWhileACommandWaitsAreLeftAlone)
{
    CreateTable();
    auto shelf = AddShelf(library.Shelf, QStringLiteral("Series"));
    QList<BookPtr> books;
    for (int i = 0; i < 4; ++i)
        books << AddBook(shelf, QStringLiteral("Volume %1").arg(i));

    // The tiles are passed as a list of bare pointers, which does not keep them alive; that is the
    // situation being tested.
    struct Case
    {
        const char* name;
        std::function<QCoro::Task<void>(QList<LibraryItemViewModel*>)> run;
    };
    const Case cases[] = {
        {"favourite", [&](QList<LibraryItemViewModel*> t) { return BottomAppbarHelper::MarkAsFavorite(t, true, context); }},
        {"read", [&](QList<LibraryItemViewModel*> t) { return BottomAppbarHelper::MarkAsRead(t, true, context); }},
        {"kids corner",
         [&](QList<LibraryItemViewModel*> t) { return BottomAppbarHelper::SetAvailableInKidsCorner(t, true, context); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The three cases share the same books, so the marks of the previous case are removed
        // before the next count.
        for (const auto& book : books) {
            book->IsFavorite = false;
            book->IsAvailableInKidsCorner = false;
            book->SetStatus(Model::BookStatus::NotRead);
        }
        auto vm = Shown(shelf);
        ASSERT_EQ(vm->Tiles().size(), 4);
        // The storage is busy: the first tile's save waits, and the page is left meanwhile.
        auto lock = VellixTest::Await(Model::Storage::StorageManager::TakeOwnership());
        bool done = false;
        // The command runs at once as far as the first save, which waits for the lock held here.
        auto task = Flagging(c.run(vm->Tiles()), done);
        vm->Dispose();
        vm.reset();
        // The tiles must really be gone before the lock is released; otherwise the command would
        // go on with objects that still exist and the test would show nothing.
        FreeDeletedObjects();
        lock.Release();
        Wait(done);
        int changed = 0;
        // Counts a book once if it carries any of the three marks, so one expression serves all
        // cases. The result must be 1: the first tile's save was already waiting, and the other
        // three tiles were freed.
        for (const auto& book : books)
            changed += book->IsFavorite || book->IsAvailableInKidsCorner || book->StoredStatus() == Model::BookStatus::Completed;
        EXPECT_EQ(changed, 1) << "only the tile already under way";
    }
}

TEST_F(BulkCommands, ANewSearchDuringTheConfirmationLeavesTheOldResultsAlone)
{
    for (int i = 0; i < 3; ++i) {
        auto book = AddBook(library.Shelf, QStringLiteral("Match %1").arg(i));
        book->IsRemote = true;
        book->IsDownloaded = true;
        book->FolderType = Model::FolderType::Dropbox;
    }
    SearchViewModel vm(context);
    QSignalSpy finished(&vm, &SearchViewModel::SearchFinished);
    Search(vm, finished, QStringLiteral("Match"));
    ASSERT_EQ(vm.Results().size(), 3);

    // The confirmation is open while the user searches again.
    struct Pausing : FakeContext
    {
        using FakeContext::FakeContext;
        bool answered = false;
        // Stands for a dialog the user leaves open: it looks every 5 ms whether the test has
        // answered, and the event loop runs on in between.
        QCoro::Task<QString> ShowDialog(QString, QString, QList<Mvvm::DialogChoice>, QString) override
        {
            while (!answered)
                co_await Quillbeck::Framework::Utils::ThreadHelper::Sleep(5);
            co_return QStringLiteral("ok");
        }
    };
    auto pausing = std::make_shared<Pausing>(library, Model::Settings::Instance());
    bool done = false;
    // Starts the command, which then waits for the confirmation while holding the first results.
    auto task = Flagging(BottomAppbarHelper::SetOnline(vm.Results(), pausing), done);
    // Matches nothing, so the new search replaces all three results; their deletion follows before
    // the dialog is answered.
    Search(vm, finished, QStringLiteral("Nothing like it"));
    FreeDeletedObjects();
    pausing->answered = true;
    Wait(done);
    // The user agreed, but the tiles were gone by then, so no book may lose its downloaded state.
    for (const auto& book : library.Shelf->Books)
        EXPECT_TRUE(book->IsDownloaded) << "a freed result was given up: " << book->FriendlyName.toStdString();
}

TEST_F(BulkCommands, FailuresEndInOneSummaryAndTheTilesShowTheirStoredState)
{
    // No books table: every save fails.
    auto shelf = AddShelf(library.Shelf, QStringLiteral("Series"));
    QList<BookPtr> books;
    // Page 2 of 10 puts the books in progress, so a failed "mark as read" has a state to fall back
    // to that differs from both unread and completed.
    for (int i = 0; i < 3; ++i)
        books << AddBook(shelf, QStringLiteral("Volume %1").arg(i), 2, 10);
    auto vm = Shown(shelf);
    const auto tiles = vm->Tiles();
    QSignalSpy favourite(tiles.first(), &LibraryItemViewModel::IsFavoriteChanged);

    VellixTest::Await(BottomAppbarHelper::MarkAsFavorite(tiles, true, context));
    // Three saves fail, yet the user gets one message, and it contains the number of failures.
    ASSERT_EQ(context->errors.size(), 1) << context->errors.join(" | ").toStdString();
    EXPECT_TRUE(context->errors.first().contains(QStringLiteral("3"))) << context->errors.first().toStdString();
    for (const auto& book : books)
        EXPECT_FALSE(book->IsFavorite) << "the record keeps what storage holds";
    EXPECT_FALSE(tiles.first()->IsFavorite());
    // The value ends where it began, so without a signal the view would have no reason to read it
    // again.
    EXPECT_GE(favourite.size(), 1) << "the mark is drawn again";

    // Emptied so that the next count belongs to the second command alone.
    context->errors.clear();
    VellixTest::Await(BottomAppbarHelper::MarkAsRead(tiles, true, context));
    EXPECT_EQ(context->errors.size(), 1);
    for (const auto& book : books) {
        EXPECT_EQ(book->CurrentPage, 2);
        EXPECT_EQ(book->Status(), Model::BookStatus::InProgress);
    }
    EXPECT_TRUE(tiles.first()->IsInProgress());
}

TEST_F(BulkCommands, AShelfTileOfASmartViewActsOnTheWholeShelf)
{
    CreateTable();
    auto shelf = AddShelf(library.Shelf, QStringLiteral("Series"));
    auto read = AddBook(shelf, QStringLiteral("Read"), 9, 10);
    read->SetStatus(Model::BookStatus::Completed);
    auto unread = AddBook(shelf, QStringLiteral("Unread"));
    // The unread view shows a filtered copy of the shelf holding only the unread book.
    Model::Settings::Instance().CurrentSmartView = Model::SmartViews::SmartView(Model::SmartViews::SmartViewType::Unread);
    auto vm = Shown(library.Shelf);
    LibraryItemViewModel* tile = nullptr;
    // Picks the shelf tile by kind; the library holds a single shelf here, so there is only one to
    // find.
    for (auto* t : vm->Tiles())
        if (t->IsShelf())
            tile = t;
    ASSERT_TRUE(tile);
    ASSERT_NE(tile->SourceShelf(), shelf) << "the tile holds the filtered copy";

    // The copy in the tile holds just the unread book, so marking the read one needs the way back
    // to the library's shelf.
    VellixTest::Await(tile->MarkAsFavorite(true));
    EXPECT_TRUE(read->IsFavorite) << "a book the filter does not show is marked too";
    EXPECT_TRUE(unread->IsFavorite);

    EXPECT_EQ(tile->LibraryShelf(), shelf);
    // The filtered copy is handed over on purpose: the shelf it was made from has to leave the
    // tree.
    VellixTest::Await(library.RemoveShelf(tile->SourceShelf(), false));
    EXPECT_TRUE(library.Shelf->Shelves.empty()) << "the library's own shelf left the tree";
}

TEST_F(BulkCommands, HiddenBooksLeaveTheGridAtOnceAndTheSelectionFollows)
{
    CreateTable();
    auto shelf = AddShelf(library.Shelf, QStringLiteral("Series"));
    for (int i = 0; i < 4; ++i)
        AddBook(shelf, QStringLiteral("Volume %1").arg(i));
    auto vm = Shown(shelf);
    QAbstractItemModelTester tester(vm->Items(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // A copy of the list, which keeps its indexes while the model loses rows.
    auto tiles = vm->Tiles();
    ASSERT_EQ(tiles.size(), 4);
    tiles[0]->SetIsSelected(true);
    tiles[1]->SetIsSelected(true);
    EXPECT_EQ(vm->SelectedCount(), 2);
    QSignalSpy selection(vm.get(), &Mvvm::BookListViewModel::SelectionChanged);

    VellixTest::Await(BottomAppbarHelper::MarkAsHidden({tiles[0], tiles[1]}, true, context));
    // The rows may leave a little after the command has ended, so the count is awaited and not
    // read once.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return vm->Items()->Count() == 2; }))
        << "hidden books stay until the page is opened again";
    // Nobody deselected the two tiles: leaving the grid is what takes the count from 2 to 0.
    EXPECT_EQ(vm->SelectedCount(), 0);
    EXPECT_GE(selection.size(), 1);

    // Shown hidden elements stay, with their mark.
    Model::Settings::Instance().ShowHiddenElements = true;
    // A second page is opened so that it is built with the new setting; it starts with all four
    // books, the two hidden ones included.
    auto all = Shown(shelf);
    ASSERT_EQ(all->Tiles().size(), 4);
    VellixTest::Await(BottomAppbarHelper::MarkAsHidden({all->Tiles()[2]}, true, context));
    // Gives a wrong removal 50 ms to happen before the count is checked.
    VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(all->Tiles().size(), 4);
}

TEST_F(BulkCommands, SelectAllNotifiesOnceAndTheCountStaysRight)
{
    auto shelf = AddShelf(library.Shelf, QStringLiteral("Series"));
    for (int i = 0; i < 5; ++i)
        AddBook(shelf, QStringLiteral("Volume %1").arg(i));
    auto vm = Shown(shelf);
    Names names(vm.get());
    QSignalSpy selection(vm.get(), &Mvvm::BookListViewModel::SelectionChanged);
    vm->SelectAll(true);
    EXPECT_EQ(vm->SelectedCount(), 5);
    EXPECT_EQ(vm->SelectedTiles().size(), 5);
    // Five tiles change but the count is announced once, not once per tile.
    EXPECT_EQ(names.list.count(QStringLiteral("SelectedCount")), 1);
    EXPECT_EQ(selection.size(), 1);
    for (auto* tile : vm->Tiles())
        EXPECT_TRUE(tile->IsSelected());

    // Selected tiles that leave (a refresh without them) leave the count.
    shelf->Books.erase(shelf->Books.begin(), shelf->Books.begin() + 2);
    QSignalSpy loaded(vm.get(), &Mvvm::BookListViewModel::ItemsLoaded);
    vm->UpdateShelf(shelf);
    ASSERT_TRUE(loaded.size() > 0 || loaded.wait(5000));
    EXPECT_EQ(vm->SelectedCount(), 3);

    vm->SelectAll(false);
    EXPECT_EQ(vm->SelectedCount(), 0);
    // Starting again from zero, one selection must give exactly 1, which shows that the departed
    // tiles left nothing behind in the count.
    vm->Tiles().first()->SetIsSelected(true);
    EXPECT_EQ(vm->SelectedCount(), 1);
}

} // namespace
