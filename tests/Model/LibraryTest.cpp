/*
 * Runs the library against real directories under a temporary folder, and against a scripted drive
 * folder, and checks the shelf tree, the raised events, the access grants and the stored files.
 * Nearly all tests follow one path: make files, add a folder, change the disk or the script,
 * refresh, then compare book ids, pointers and event words. The library instance, the database,
 * the grants and the registered folder kinds are shared by the whole process, so the fixtures
 * reset them before and after a test. The subscriptions belong to one library instance, and a test
 * that resets it has to subscribe again.
 */
#include "Model/Helpers/CustomPath.h"
#include "Model/Library.h"
#include "Model/Settings.h"
#include "Model/Storage/BooksDatabase.h"
#include "Model/Storage/LocalFolder.h"
#include "Model/Storage/StorageManager.h"
#include "Platform/FutureAccessListManager.h"
#include "common/TestSupport.h"
#include "Model/LibraryFixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::Model;
using namespace Quillbeck::Vellix::Model::Storage;
using namespace LibraryFixtures;
using Quillbeck::Framework::Utils::EventSubscription;
using Quillbeck::Vellix::Model::Storage::BaseFolder;
using Quillbeck::Vellix::Platform::FutureAccessListManager;
using VellixTest::Await;

namespace {

// The library under test and the events it raises, as short words in order.
class LibraryTest : public ::testing::Test
{
protected:
    // The database and the library file lie in the storage folder and not in the temporary one, so
    // what an earlier test left there is cleared here. Listen comes last: it has to subscribe to
    // the instance made after the reset, and with an empty event list.
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on paths below
        // a directory that could not be made.
        ASSERT_TRUE(_dir.isValid());
        Library::ResetInstance();
        BooksDatabase(StorageManager::DatabasePath()).CreateTable();
        Await(StorageManager::ClearAllBooks());
        QFile::remove(StorageManager::LocalFolderPath() + "/_library.xml");
        FutureAccessListManager::Clear();
        Listen();
    }

    // The handlers go first because they capture this fixture and belong to the instance about to
    // be reset. Waiting for the saves before the reset keeps a late write from landing in the
    // storage of the next test.
    void TearDown() override
    {
        _subscriptions.clear();
        Await(Lib().WaitForPendingSaves());
        Library::ResetInstance();
    }

    // Looked up on each call because some tests reset the library midway; a reference kept from
    // before the reset would not follow to the new instance.
    static Library& Lib() { return Library::Instance(); }

    // Has to be called again after each ResetInstance. It empties the event words but leaves
    // _discovered and _lastError as they are, so a test that measures one refresh sets the counter
    // to zero itself.
    void Listen()
    {
        Library& lib = Lib();
        _subscriptions.clear();
        _events.clear();
        _subscriptions.emplace_back(lib.BeginAddFolder, [this](Library*) { _events << "add"; });
        _subscriptions.emplace_back(lib.BeginRefresh, [this](Library*) { _events << "begin"; });
        // The merging update becomes a word, while the others only add to a sum. How many progress
        // updates a scan sends therefore does not affect the expected event lists.
        _subscriptions.emplace_back(lib.UpdateRefresh, [this](Library*, const LibraryRefreshUpdatedEventArgs& a) {
            if (a.Status == LibraryRefreshStatus::Merging)
                _events << "merging";
            else
                _discovered += a.BooksDiscoveredCount;
        });
        // A foreground end overwrites the last error even when it carries none, so _lastError
        // speaks of the latest foreground refresh. The background end below does not touch it.
        _subscriptions.emplace_back(lib.EndRefresh, [this](Library*, const LibraryRefreshEndEventArgs& a) {
            _events << (a.HasChanges ? "end:changed" : "end:same");
            _lastError = a.Error;
        });
        // Background refreshes get their own word, so a test can tell which kind of refresh ended
        // when several were queued.
        _subscriptions.emplace_back(lib.EndBackgroundRefresh,
                                    [this](Library*, const LibraryRefreshEndEventArgs& a) {
                                        _events << (a.HasChanges ? "bgend:changed" : "bgend:same");
                                    });
    }

    QString Dir(const QString& name) const { return _dir.path() + QLatin1Char('/') + name; }

    // The exception of the awaited task comes out of Await, which is what lets the tests wrap this
    // call in EXPECT_THROW.
    void AddFolder(const QString& path) { Await(Lib().AddFolderToLibrary(std::make_shared<LocalFolder>(path))); }

    // Compares the full path as plain text and gives null if no library folder has it.
    FolderPtr FolderAt(const QString& path) const
    {
        for (const auto& f : Lib().Folders)
            if (f->FullPath == path)
                return f;
        return nullptr;
    }

    // Declared first and so destroyed last: the directory is still there while the other members
    // of the fixture go.
    QTemporaryDir _dir;
    QStringList _events;
    // Sum of the discovered counts over the refreshes since it was last set to zero.
    int _discovered = 0;
    QString _lastError;
    // Owns the subscriptions; clearing the vector is how the fixture stops listening.
    std::vector<EventSubscription> _subscriptions;
};

TEST_F(LibraryTest, AddingAFolderScansItWithEventsInOrder)
{
    const QString comics = Dir("Comics");
    Make(comics, {"a.cbz", "Series/v1.cbz", "Series/v2.cbz", "Series/Deep/d.cbz"});
    AddFolder(comics);

    // "begin" comes after "add": adding a folder runs an ordinary foreground refresh inside it.
    EXPECT_EQ(_events, (QStringList{"add", "begin", "merging", "end:changed"}));
    // One file in the root, two in Series and one in Deep: the count covers nested folders.
    EXPECT_EQ(_discovered, 4);
    const ShelfPtr root = Lib().Shelf;
    // The added folder gets no shelf of its own. Its direct files land on the root shelf, and its
    // sub-folders become shelves below that.
    EXPECT_EQ(BookNames(*root), QStringList{"a.cbz"});
    const ShelfPtr series = Child(*root, "Series");
    ASSERT_TRUE(series);
    EXPECT_EQ(BookNames(*series), (QStringList{"v1.cbz", "v2.cbz"}));
    const QUuid folderId = Lib().Folders.front()->Id;
    // Books at every depth have to carry the id of the library folder they came from and the
    // colour of the shelf that holds them. Later removals and merges tell books of different
    // folders apart by that id.
    for (const auto& book : Lib().GetAllBooks()) {
        EXPECT_EQ(book->FolderId, folderId);
        EXPECT_EQ(book->Color, Lib().FindShelf(book)->Color);
    }
    EXPECT_TRUE(FutureAccessListManager::Entries().values().contains(comics));
}

TEST_F(LibraryTest, FolderInsideALibraryFolderIsRefusedBeforeAnyEvent)
{
    const QString comics = Dir("Comics");
    Make(comics, {"a.cbz", "Sub/b.cbz"});
    AddFolder(comics);
    // Drops the words of the successful add, so that the check below sees just what the two
    // refused calls raised.
    _events.clear();
    // The folder itself counts as inside itself, so adding it twice is refused in the same way as
    // adding its sub-folder.
    EXPECT_THROW(AddFolder(comics), FolderAlreadyPresentException);
    EXPECT_THROW(AddFolder(comics + "/Sub"), FolderAlreadyPresentException);
    EXPECT_TRUE(_events.isEmpty());
    // "Comics 2" is not inside "Comics".
    Make(Dir("Comics 2"), {"c.cbz"});
    // A plain text prefix test would refuse this one, since "Comics 2" starts with "Comics"; the
    // comparison has to go by whole path components.
    AddFolder(Dir("Comics 2"));
    EXPECT_EQ(Lib().Folders.size(), 2u);
}

TEST_F(LibraryTest, RefreshesFollowTheDiskAndKeepReadingState)
{
    const QString comics = Dir("Comics");
    Make(comics, {"a.cbz", "gone.cbz", "Series/v1.cbz", "Series/v2.cbz", "Old/o.cbz"});
    AddFolder(comics);
    const BookPtr a = BookNamed(*Lib().Shelf, "a.cbz");
    // Set in memory and not saved here, so the page can survive the refresh only if the merge
    // keeps the existing book object.
    a->CurrentPage = 5;
    a->PageCount = 10;
    const QUuid aId = a->Id;
    const QUuid seriesId = Child(*Lib().Shelf, "Series")->Id;

    // Full foreground refresh: a deleted file, a deleted folder, a new file, a rename.
    QFile::remove(comics + "/gone.cbz");
    QDir(comics + "/Old").removeRecursively();
    Make(comics, {"new.cbz"});
    // The old name has to leave the shelf and the new one has to appear, without a second entry
    // for the same file.
    QFile::rename(comics + "/Series/v2.cbz", comics + "/Series/v2 renamed.cbz");
    _events.clear();
    Await(Lib().Refresh());
    EXPECT_EQ(_events, (QStringList{"begin", "merging", "end:changed"}));
    EXPECT_EQ(BookNames(*Lib().Shelf), (QStringList{"a.cbz", "new.cbz"}));
    EXPECT_EQ(ShelfNames(*Lib().Shelf), QStringList{"Series"});
    EXPECT_EQ(Child(*Lib().Shelf, "Series")->Id, seriesId);
    EXPECT_EQ(BookNames(*Child(*Lib().Shelf, "Series")), (QStringList{"v1.cbz", "v2 renamed.cbz"}));
    // Compares pointers: the refresh has to keep the very object, since views may hold it, and not
    // replace it by one with the same id.
    EXPECT_EQ(Lib().FindBook(aId), a);
    EXPECT_EQ(a->CurrentPage, 5);

    // Background refresh with nothing changed.
    _events.clear();
    Await(Lib().BackgroundRefresh());
    // A background refresh raises no "begin", and finding nothing new is reported as "same".
    EXPECT_EQ(_events, (QStringList{"merging", "bgend:same"}));

    // Partial refresh of one shelf: its own books and its set of sub-shelves only.
    Make(comics, {"Series/v3.cbz", "Series/Extra/e1.cbz", "Series/Extra/e2.cbz", "other.cbz"});
    _events.clear();
    // The counter still holds the sums of the add and of two refreshes, which would satisfy the
    // lower bound below by themselves.
    _discovered = 0;
    // The path is a shelf path starting at the library root, not a path on disk.
    Await(Lib().Refresh("/Series"));
    EXPECT_EQ(_events, (QStringList{"begin", "merging", "end:changed"}));
    const ShelfPtr series = Child(*Lib().Shelf, "Series");
    EXPECT_EQ(BookNames(*series), (QStringList{"v1.cbz", "v2 renamed.cbz", "v3.cbz"}));
    ASSERT_TRUE(Child(*series, "Extra"));
    EXPECT_EQ(BookNames(*Child(*series, "Extra")), (QStringList{"e1.cbz", "e2.cbz"}));
    EXPECT_FALSE(BookNamed(*Lib().Shelf, "other.cbz")); // outside the refreshed shelf
    // The new files below the shelf are v3, e1 and e2, hence three. It is a lower bound, so the
    // test does not settle whether books already known are counted as well.
    EXPECT_GE(_discovered, 3);
}

TEST_F(LibraryTest, AnOfflineFolderKeepsItsBooksAndTheEndEventComes)
{
    const QString comics = Dir("Comics");
    Make(comics, {"a.cbz", "S/b.cbz"});
    AddFolder(comics);
    // A copy of the list of book pointers. Comparing it after the refresh checks identity and
    // order together.
    const auto before = Lib().GetAllBooks();

    // The folder disappears (unplugged drive): its grant no longer opens.
    QDir().rename(comics, Dir("Away"));
    _events.clear();
    Await(Lib().Refresh());
    // Going offline does not count as a change of the library, and the refresh ends normally
    // instead of failing.
    EXPECT_EQ(_events, (QStringList{"begin", "merging", "end:same"}));
    EXPECT_FALSE(Lib().Folders.front()->Available);
    EXPECT_EQ(Lib().GetAllBooks(), before);

    // With the folder back under its old path, the next refresh has to find it available without
    // its being added again.
    QDir().rename(Dir("Away"), comics);
    Await(Lib().Refresh());
    EXPECT_TRUE(Lib().Folders.front()->Available);
    EXPECT_EQ(Lib().GetAllBooks().size(), before.size());
}

TEST_F(LibraryTest, AFailedRefreshStillEnds)
{
    Make(Dir("Comics"), {"a.cbz"});
    AddFolder(Dir("Comics"));
    _events.clear();
    // A path that names no shelf throws from the awaited task, after "begin" was already raised.
    EXPECT_THROW(Await(Lib().Refresh("/No such shelf")), std::invalid_argument);
    // Whoever reacted to "begin", for example by showing progress, depends on an end event, so a
    // failure has to send one too. "merging" is absent because the refresh never got that far.
    EXPECT_EQ(_events, (QStringList{"begin", "end:same"}));
    EXPECT_FALSE(_lastError.isEmpty());
}

TEST_F(LibraryTest, AWiderFolderTakesOverNarrowerOnesWithTheirState)
{
    const QString books = Dir("Books");
    Make(books, {"Comics/Series/v1.cbz", "Manga/m.cbz", "top.cbz"});
    AddFolder(books + "/Comics");
    AddFolder(books + "/Manga");
    // The book lies on the shelf Series and is looked up from the root, so BookNamed has to search
    // the sub-shelves as well.
    const BookPtr v1 = BookNamed(*Lib().Shelf, "v1.cbz");
    const BookPtr m = BookNamed(*Lib().Shelf, "m.cbz");
    v1->CurrentPage = 3;
    const QUuid v1Id = v1->Id;
    const QUuid mId = m->Id;

    _events.clear();
    // Books contains both library folders. Unlike a folder inside an existing one, a folder around
    // existing ones is accepted and replaces them.
    AddFolder(books);
    EXPECT_EQ(_events, (QStringList{"add", "begin", "merging", "end:changed"}));
    ASSERT_EQ(Lib().Folders.size(), 1u);
    const QUuid folderId = Lib().Folders.front()->Id;
    // What was the root of the narrower folder is now the shelf Comics, so v1.cbz moves from
    // /Series to /Comics/Series.
    const ShelfPtr comics = Child(*Lib().Shelf, "Comics");
    ASSERT_TRUE(comics);
    EXPECT_EQ(BookNames(*Lib().Shelf), QStringList{"top.cbz"});
    // Looked up anew, since the test asks for the same id and page after the move but not for the
    // same object.
    const BookPtr moved = BookNamed(*comics, "v1.cbz");
    EXPECT_EQ(moved->Id, v1Id);
    EXPECT_EQ(moved->CurrentPage, 3);
    EXPECT_EQ(moved->FolderId, folderId);
    EXPECT_EQ(BookNamed(*Lib().Shelf, "m.cbz")->Id, mId);
    // Three files on disk and three books: the files scanned through the wider folder do not join
    // their old entries as duplicates.
    EXPECT_EQ(Lib().GetAllBooks().size(), 3u);
    // The grants of the two narrower folders are given back, and just the one of the wider folder
    // is left.
    EXPECT_EQ(FutureAccessListManager::Entries().size(), 1);
}

// Two folders whose sub-folders of the same name share one shelf.
class MixedShelfTest : public LibraryTest
{
protected:
    // The base part has to run first, because it resets the library the folders are added to. Both
    // folders have a Shared and a Shared/Sub, while OnlyA exists in the first alone.
    void SetUp() override
    {
        LibraryTest::SetUp();
        Make(Dir("A"), {"Shared/a1.cbz", "Shared/Sub/as.cbz", "OnlyA/x.cbz"});
        Make(Dir("B"), {"Shared/b1.cbz", "Shared/Sub/bs.cbz"});
        AddFolder(Dir("A"));
        AddFolder(Dir("B"));
        _a = FolderAt(Dir("A"));
        _b = FolderAt(Dir("B"));
    }
    // Held by the test, so a folder's id can still be read after the library has dropped it.
    FolderPtr _a, _b;
};

TEST_F(MixedShelfTest, BothFoldersFillOneShelf)
{
    const ShelfPtr shared = Child(*Lib().Shelf, "Shared");
    EXPECT_EQ(BookNames(*shared), (QStringList{"a1.cbz", "b1.cbz"}));
    // The shelf is shared but the ownership is not: each book keeps the id of the folder its own
    // file lies in.
    EXPECT_EQ(BookNamed(*shared, "as.cbz")->FolderId, _a->Id);
    EXPECT_EQ(BookNamed(*shared, "bs.cbz")->FolderId, _b->Id);
}

TEST_F(MixedShelfTest, APartialRefreshStampsOnlyTheBooksItFound)
{
    // Sub is already known and lies below the refreshed shelf. Both folders contribute to Shared,
    // so stamping the whole subtree with the folder scanned last would give as.cbz or bs.cbz the
    // wrong id.
    Await(Lib().Refresh("/Shared"));
    const ShelfPtr shared = Child(*Lib().Shelf, "Shared");
    EXPECT_EQ(BookNamed(*shared, "as.cbz")->FolderId, _a->Id);
    EXPECT_EQ(BookNamed(*shared, "bs.cbz")->FolderId, _b->Id);
    EXPECT_EQ(BookNamed(*shared, "a1.cbz")->FolderId, _a->Id);
    EXPECT_EQ(BookNamed(*shared, "b1.cbz")->FolderId, _b->Id);
}

TEST_F(MixedShelfTest, AVanishedMixedShelfKeepsTheBooksOfTheUnavailableFolder)
{
    // A's sub-folder is deleted while B is offline: B's books stay, book by book.
    QDir(Dir("A") + "/Shared").removeRecursively();
    // Moving the folder away stands in for an unplugged drive. A is still available, so the
    // missing Shared is a real deletion there, while for B it says nothing.
    QDir().rename(Dir("B"), Dir("B away"));
    Await(Lib().Refresh());
    const ShelfPtr shared = Child(*Lib().Shelf, "Shared");
    ASSERT_TRUE(shared);
    // a1.cbz goes because its folder was scanned without it. b1.cbz stays on the same shelf
    // because its folder could not be scanned.
    EXPECT_EQ(BookNames(*shared), QStringList{"b1.cbz"});
    // The same decision is taken one level down: as.cbz is gone and bs.cbz is kept.
    EXPECT_EQ(BookNames(*Child(*shared, "Sub")), QStringList{"bs.cbz"});
}

TEST_F(LibraryTest, SameFileNamesInTwoFoldersAreTwoBooks)
{
    // Two folders whose shared shelf holds files of the same name: both are books, and both
    // keep their state through the refreshes that follow.
    Make(Dir("A"), {"Series/01.cbz"});
    Make(Dir("B"), {"Series/01.cbz"});
    AddFolder(Dir("A"));
    AddFolder(Dir("B"));
    ShelfPtr series = Child(*Lib().Shelf, "Series");
    ASSERT_TRUE(series);
    // Matching books by file name alone would leave one here; the full path is what tells the two
    // apart.
    ASSERT_EQ(series->Books.size(), 2u);
    QStringList paths;
    for (const auto& book : series->Books)
        paths << book->FullPath;
    // Sorted, because the order of two books with equal names on a shelf is not part of what is
    // tested.
    paths.sort();
    EXPECT_EQ(paths, (QStringList{Dir("A") + "/Series/01.cbz", Dir("B") + "/Series/01.cbz"}));

    // Changes just the copy from B, so a refresh that mixes up the two files would show as a lost
    // page or a lost id.
    BookPtr fromB = series->Books[0]->FullPath.startsWith(Dir("B")) ? series->Books[0] : series->Books[1];
    fromB->CurrentPage = 4;
    const QUuid id = fromB->Id;
    Await(Lib().Refresh());
    series = Child(*Lib().Shelf, "Series");
    ASSERT_TRUE(series);
    EXPECT_EQ(series->Books.size(), 2u);
    const BookPtr again = Lib().FindBook(id);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->CurrentPage, 4);
}

TEST_F(MixedShelfTest, RemovingOneFolderKeepsTheOtherFoldersBooks)
{
    // The removed folder is gone from disk too; its grant goes by token.
    QDir(Dir("A")).removeRecursively();
    _events.clear();
    Await(Lib().RemoveFolderFromLibrary(_a->Id));
    // A removal scans nothing, so there is a begin and an end but no "merging".
    EXPECT_EQ(_events, (QStringList{"begin", "end:changed"}));
    ASSERT_EQ(Lib().Folders.size(), 1u);
    const ShelfPtr shared = Child(*Lib().Shelf, "Shared");
    ASSERT_TRUE(shared);
    EXPECT_EQ(BookNames(*shared), QStringList{"b1.cbz"});
    EXPECT_EQ(BookNames(*Child(*shared, "Sub")), QStringList{"bs.cbz"});
    // This shelf held books of A alone, so it goes with them, while Shared stays for the books of
    // B.
    EXPECT_FALSE(Child(*Lib().Shelf, "OnlyA"));
    EXPECT_EQ(FutureAccessListManager::Entries().values(), QStringList{Dir("B")});

    // An id that is no library folder is refused with an exception and not silently ignored.
    EXPECT_THROW(Await(Lib().RemoveFolderFromLibrary(QUuid::createUuid())), std::invalid_argument);

    // The last folder: the library is cleared.
    _events.clear();
    Await(Lib().RemoveFolderFromLibrary(_b->Id));
    EXPECT_EQ(_events, (QStringList{"begin", "end:changed"}));
    EXPECT_TRUE(Lib().IsEmpty());
    EXPECT_TRUE(Lib().GetAllBooks().empty());
    EXPECT_TRUE(FutureAccessListManager::Entries().isEmpty());
}

TEST_F(MixedShelfTest, ARemovalThatFailsToSaveKeepsTheFoldersGrant)
{
    // A folder where the library file belongs: every save of the library fails.
    Await(Lib().WaitForPendingSaves());
    const QString file = StorageManager::LocalFolderPath() + "/_library.xml";
    QFile::remove(file);
    // mkpath makes a directory at the file's own path and another inside it. A directory that is
    // not empty can be neither opened for writing nor replaced by a file.
    ASSERT_TRUE(QDir().mkpath(file + "/blocker"));
    EXPECT_ANY_THROW(Await(Lib().RemoveFolderFromLibrary(_a->Id)));
    // The grant has to outlive a failed save: the library file would still list the folder on the
    // next start, and without its grant the folder could not be opened.
    EXPECT_TRUE(FutureAccessListManager::Entries().values().contains(Dir("A")));
    // Clearing follows the same order as removing one folder, so both grants are still there after
    // the failure.
    EXPECT_ANY_THROW(Await(Lib().Clear()));
    EXPECT_EQ(FutureAccessListManager::Entries().size(), 2);
    // SetUp removes the library file with QFile::remove, which does not remove a directory, so the
    // blocker would break the tests after this one.
    QDir(file).removeRecursively();
}

TEST_F(LibraryTest, RemovalsCheckBeforeTheyChangeAnything)
{
    const QString comics = Dir("Comics");
    Make(comics, {"a.cbz", "S/b.cbz", "S/c.cbz"});
    AddFolder(comics);
    const BookPtr a = BookNamed(*Lib().Shelf, "a.cbz");

    // A shelf that is not part of the library tree but holds a real library book. With deletion
    // from the device asked for, a missing check would cost the user's file.
    auto stray = std::make_shared<Shelf>();
    stray->Books.push_back(a);
    EXPECT_THROW(Await(Lib().RemoveShelf(stray, true)), std::invalid_argument);
    EXPECT_TRUE(QFile::exists(comics + "/a.cbz"));
    EXPECT_TRUE(Lib().FindBook(a->Id));

    // No file is made under this path; the call has to be refused because the book is not in the
    // library.
    auto outsider = Book::CreateFromFile(Dir("elsewhere.cbz"));
    EXPECT_THROW(Await(Lib().RemoveBook(outsider, true)), std::invalid_argument);

    // With false the book leaves the library and its file stays on disk.
    Await(Lib().RemoveBook(a, false));
    EXPECT_FALSE(Lib().FindBook(a->Id));
    EXPECT_TRUE(QFile::exists(comics + "/a.cbz"));

    const ShelfPtr s = Child(*Lib().Shelf, "S");
    Await(Lib().RemoveShelf(s, false));
    EXPECT_FALSE(Child(*Lib().Shelf, "S"));
    EXPECT_TRUE(Lib().GetAllBooks().empty());

    // The files are still there, so a refresh brings them back as new books.
    Await(Lib().Refresh());
    EXPECT_EQ(Lib().GetAllBooks().size(), 3u);
    // The removed object is still held by the test, so its old id can be compared. The new id
    // shows that removing a book forgets it, unlike a rename on a drive or a folder going offline.
    EXPECT_NE(BookNamed(*Lib().Shelf, "a.cbz")->Id, a->Id);
}

// Sub-folders that cannot be listed, as a permission or a stalled mount makes them (root,
// which runs the tests, lists everything, so the listing check is replaced).
class UnlistedFolderTest : public LibraryTest
{
protected:
    // The check is one function shared by all local folders, so the real one is saved first. The
    // replacement captures this fixture and must not outlive it.
    void SetUp() override
    {
        LibraryTest::SetUp();
        _realCheck = LocalFolder::CanListFolder();
        // Matches the last component of the path, so a locked name applies at any depth. With
        // _locked empty the real check alone decides.
        LocalFolder::CanListFolder() = [this](const QString& path) {
            return !_locked.contains(QFileInfo(path).fileName()) && _realCheck(path);
        };
    }
    // The real check is put back before the base part ends the library, and in any case before
    // _locked, which the replacement reads, is destroyed.
    void TearDown() override
    {
        LocalFolder::CanListFolder() = _realCheck;
        LibraryTest::TearDown();
    }
    std::function<bool(const QString&)> _realCheck;
    QStringList _locked;
};

TEST_F(UnlistedFolderTest, ASubFolderThatDoesNotListKeepsItsBooksAndTheFolderStaysOnline)
{
    const QString comics = Dir("Comics");
    Make(comics, {"a.cbz", "Locked/b.cbz", "Locked/Deep/c.cbz", "Pictures/p1.jpg", "lost+found/"});
    AddFolder(comics);
    const BookPtr b = BookNamed(*Lib().Shelf, "b.cbz");
    const BookPtr c = BookNamed(*Lib().Shelf, "c.cbz");
    ASSERT_TRUE(b && c);
    b->CurrentPage = 3;
    // a, b, c and one book for the folder Pictures, whose images together count as a single book.
    // The folder lost+found yields none.
    ASSERT_EQ(Lib().GetAllBooks().size(), 4u);

    // Covers three cases at once: a shelf with books, a folder that is itself a book, and a folder
    // that never gave any book.
    _locked = QStringList{"Locked", "Pictures", "lost+found"};
    Make(comics, {"new.cbz"});
    _events.clear();
    Await(Lib().Refresh());
    EXPECT_EQ(_events, (QStringList{"begin", "merging", "end:changed"}));
    // Unlisted sub-folders are left out one by one. They do not make the whole folder offline, so
    // new.cbz next to them is still found.
    EXPECT_TRUE(Lib().Folders.front()->Available);
    EXPECT_EQ(Lib().FindBook(b->Id), b);
    EXPECT_EQ(Lib().FindBook(c->Id), c);
    EXPECT_EQ(b->CurrentPage, 3);
    EXPECT_TRUE(BookNamed(*Lib().Shelf, "Pictures"));
    EXPECT_TRUE(BookNamed(*Lib().Shelf, "new.cbz"));
    Await(Lib().WaitForPendingSaves());
    // The four kept books and new.cbz. The rows of books in folders that did not list must not be
    // deleted from the database either.
    EXPECT_EQ(BooksDatabase(StorageManager::DatabasePath()).Count(), 5);

    // A partial refresh of the shelf above keeps them too; once listed again, they follow
    // the disk as before.
    Await(Lib().Refresh("/"));
    EXPECT_EQ(Lib().FindBook(b->Id), b);
    _locked.clear();
    QFile::remove(comics + "/Locked/b.cbz");
    Await(Lib().Refresh());
    // Now that the folder lists again, a missing file is a real deletion and the book goes, while
    // c is still the same object.
    EXPECT_FALSE(Lib().FindBook(b->Id));
    EXPECT_EQ(Lib().FindBook(c->Id), c);
}

TEST_F(UnlistedFolderTest, ALibraryFolderThatDoesNotListIsOffline)
{
    const QString comics = Dir("Comics");
    Make(comics, {"a.cbz"});
    AddFolder(comics);
    // Here the name is that of the library folder itself, so there is nothing left to scan and the
    // folder counts as unavailable, with its book kept.
    _locked = QStringList{"Comics"};
    _events.clear();
    Await(Lib().Refresh());
    EXPECT_EQ(_events, (QStringList{"begin", "merging", "end:same"}));
    EXPECT_FALSE(Lib().Folders.front()->Available);
    EXPECT_EQ(Lib().GetAllBooks().size(), 1u);
}

TEST_F(LibraryTest, ClearEmptiesEverything)
{
    Make(Dir("Comics"), {"a.cbz"});
    AddFolder(Dir("Comics"));
    _events.clear();
    Await(Lib().Clear());
    EXPECT_EQ(_events, (QStringList{"begin", "end:changed"}));
    EXPECT_TRUE(Lib().IsEmpty());
    EXPECT_TRUE(Lib().Shelf->Books.empty());
    EXPECT_TRUE(FutureAccessListManager::Entries().isEmpty());
}

TEST_F(LibraryTest, LibraryWithoutFoldersRefreshesToNothing)
{
    _events.clear();
    Await(Lib().Refresh());
    // Without folders there is nothing to merge, so that word is missing, but the pair of begin
    // and end still comes.
    EXPECT_EQ(_events, (QStringList{"begin", "end:same"}));
}

TEST_F(LibraryTest, ARestartFindsEveryBookWhereItWasLeft)
{
    const QString comics = Dir("Comics");
    Make(comics, {"a.cbz", "b.cbz", "Series/v1.cbz", "Series/v2.cbz", "Series/Deep/d.cbz", "Pics/p.jpg"});
    AddFolder(comics);

    // Reading state on a few books, saved as the reading view saves it.
    auto setState = [](const BookPtr& book, int page, bool favourite) {
        book->PageCount = 20;
        book->CurrentPage = page;
        book->DateLastRead = QDateTime::currentDateTime();
        book->IsFavorite = favourite;
        Await(book->Save());
    };
    // The pages 3, 7 and 11 differ, so state restored to the wrong book would be noticed.
    setState(BookNamed(*Lib().Shelf, "a.cbz"), 3, true);
    setState(BookNamed(*Lib().Shelf, "v1.cbz"), 7, false);
    setState(BookNamed(*Lib().Shelf, "d.cbz"), 11, true);

    // Between refreshes: a rename, an addition, a deletion, a new folder, a deleted folder.
    QFile::rename(comics + "/b.cbz", comics + "/b2.cbz");
    Make(comics, {"Series/v3.cbz", "New/n.cbz"});
    QDir(comics + "/Pics").removeRecursively();
    Await(Lib().Refresh());
    Await(Lib().BackgroundRefresh());
    Make(comics, {"Series/v4.cbz"});
    Await(Lib().Refresh("/Series"));
    // The reset further down stands for a restart. What was not yet written by then would be
    // missing from the loaded library.
    Await(Lib().WaitForPendingSaves());

    // Plain values instead of book pointers, because the comparison is with books loaded anew
    // after the reset.
    struct Seen
    {
        QUuid id;
        QUuid folderId;
        int page;
        bool favourite;
        QString shelf;
    };
    // Keyed by full path, which is unique even if two shelves hold files of the same name.
    QHash<QString, Seen> before;
    for (const auto& book : Lib().GetAllBooks())
        before.insert(book->FullPath, {book->Id, book->FolderId, book->CurrentPage, book->IsFavorite,
                                       Lib().GetShelfPath(Lib().FindShelf(book))});
    // The eight are a, b2, v1, v2, v3, v4, d and n. Pics was deleted before the first refresh.
    ASSERT_EQ(before.size(), 8);
    const QUuid seriesId = Child(*Lib().Shelf, "Series")->Id;
    const QString seriesColor = Child(*Lib().Shelf, "Series")->Color;

    // The same order as in TearDown: drop the handlers, reset the instance, and only then
    // subscribe to the new one.
    _subscriptions.clear();
    Library::ResetInstance();
    Listen();
    Await(Lib().Load(true));
    // Loading a readable library file raises none of the refresh events.
    EXPECT_TRUE(_events.isEmpty());
    ASSERT_EQ(Lib().Folders.size(), 1u);
    EXPECT_EQ(Lib().Folders.front()->FullPath, comics);
    const auto after = Lib().GetAllBooks();
    ASSERT_EQ(after.size(), 8u);
    for (const auto& book : after) {
        ASSERT_TRUE(before.contains(book->FullPath)) << book->FullPath.toStdString();
        const Seen& seen = before[book->FullPath];
        EXPECT_EQ(book->Id, seen.id);
        EXPECT_EQ(book->FolderId, seen.folderId);
        EXPECT_EQ(book->CurrentPage, seen.page);
        EXPECT_EQ(book->IsFavorite, seen.favourite);
        EXPECT_EQ(Lib().GetShelfPath(Lib().FindShelf(book)), seen.shelf);
    }
    EXPECT_EQ(BookNamed(*Lib().Shelf, "d.cbz")->CurrentPage, 11);
    EXPECT_EQ(Child(*Lib().Shelf, "Series")->Id, seriesId);
    // The colour is stored with the shelf; one chosen anew at each start would make the shelves
    // change colour.
    EXPECT_EQ(Child(*Lib().Shelf, "Series")->Color, seriesColor);

    // Load with false keeps what is there.
    const ShelfPtr root = Lib().Shelf;
    Await(Lib().Load(false));
    // Pointer comparison: a reload would have made a new root shelf, even one with equal content.
    EXPECT_EQ(Lib().Shelf, root);
    // And a refresh after the restart changes nothing.
    _events.clear();
    Await(Lib().Refresh());
    EXPECT_EQ(_events, (QStringList{"begin", "merging", "end:same"}));

    // A new library that has loaded nothing yet loads on Load(false).
    Await(Lib().WaitForPendingSaves());
    _subscriptions.clear();
    Library::ResetInstance();
    Listen();
    Await(Lib().Load(false));
    ASSERT_EQ(Lib().Folders.size(), 1u);
    EXPECT_EQ(Lib().GetAllBooks().size(), 8u);
}

TEST_F(LibraryTest, AnUnreadableLibraryFileKeepsTheBooksAndTheFolders)
{
    const QString comics = Dir("Comics");
    Make(comics, {"a.cbz", "Series/v1.cbz"});
    AddFolder(comics);
    const BookPtr a = BookNamed(*Lib().Shelf, "a.cbz");
    a->CurrentPage = 4;
    a->PageCount = 9;
    // Saves the page to the database, which is the copy that has to survive the damaged library
    // file.
    Await(a->Save());
    const QUuid aId = a->Id;
    const QUuid folderId = Lib().Folders.front()->Id;
    // The file is edited below, so a save still under way could overwrite the damage or be read
    // half done.
    Await(Lib().WaitForPendingSaves());

    // One bad value ("True" is not a boolean of the file) makes the whole file unreadable.
    const QString file = StorageManager::LocalFolderPath() + "/_library.xml";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    f.close();
    // Guards the test itself: if the attribute were written differently, the replacement would
    // change nothing and the file would load as usual.
    ASSERT_TRUE(text.contains("IsCurrentlyReadingShelf=\"false\""));
    text.replace("IsCurrentlyReadingShelf=\"false\"", "IsCurrentlyReadingShelf=\"True\"");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();

    _subscriptions.clear();
    Library::ResetInstance();
    Listen();
    Await(Lib().Load(true));
    EXPECT_TRUE(Lib().LibraryFileWasDamaged());
    // Unlike a normal load, the recovery tells listeners that the library changed, and its end
    // event carries the error.
    EXPECT_EQ(_events, (QStringList{"begin", "end:changed"}));
    EXPECT_FALSE(_lastError.isEmpty());
    // The grants and the database are kept; the folder comes back with its id.
    ASSERT_EQ(Lib().Folders.size(), 1u);
    EXPECT_EQ(Lib().Folders.front()->FullPath, comics);
    // The id has to be the old one, since the books in the database refer to their folder by it.
    EXPECT_EQ(Lib().Folders.front()->Id, folderId);
    EXPECT_EQ(BooksDatabase(StorageManager::DatabasePath()).Count(), 2);
    // The bad file was kept aside.
    QStringList aside = QDir(StorageManager::LocalFolderPath()).entryList(QDir::Files);
    // Takes away the regular file name, so that the search below can match only a copy kept under
    // another name.
    aside.removeAll("_library.xml");
    EXPECT_TRUE(std::any_of(aside.begin(), aside.end(), [](const QString& n) { return n.contains("_library"); }))
        << aside.join(",").toStdString();

    // Load brought back the folder; this refresh fills the shelves again and matches the files on
    // disk with the rows in the database, which is where id and page come from.
    Await(Lib().BackgroundRefresh());
    const BookPtr again = BookNamed(*Lib().Shelf, "a.cbz");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Id, aId);
    EXPECT_EQ(again->CurrentPage, 4);
    EXPECT_EQ(Lib().GetAllBooks().size(), 2u);
}

// What the fake drive answers.
struct DriveScript
{
    bool availabilityThrows = false;
    bool grantThrows = false;
    // The id is built from the whole entry including its shelves: "S/a.cbz" gets "id:S/a.cbz".
    QStringList items; // "Shelf/name" or "name", identified by "id:" + name
    // An id without an entry here uses the last part of its item as the file name.
    QHash<QString, QString> names; // id -> current file name
    // Called at the start of each partial scan, which lets a test look at the library while a
    // refresh is under way.
    std::function<void(bool recursive)> onPartial;
};

// A drive folder whose answers the test decides.
class FakeDriveFolder : public BaseFolder
{
public:
    // Static because the library makes its own folder objects through the registered factory, so a
    // test has no instance to set answers on. DriveLibraryTest replaces it before each test.
    static inline DriveScript script;

    using BaseFolder::BaseFolder;
    FolderType GetFolderType() const override { return FolderType::OneDrive; }
    void AllowFutureAccess() override
    {
        if (script.grantThrows)
            throw std::runtime_error("cannot grant");
    }
    // As this is a coroutine, the exception is stored in the task and reaches the library when it
    // awaits the answer, as a failing request would.
    QCoro::Task<bool> TryGetAvailability(std::shared_ptr<Folder>) override
    {
        if (script.availabilityThrows)
            throw std::runtime_error("offline");
        co_return true;
    }
    // Builds new book objects at every call, as a real scan does, so the library has to recognise
    // them by their path and not by pointer.
    QCoro::Task<ShelfPtr> GetFolderContent(bool) override
    {
        auto root = std::make_shared<Shelf>();
        for (const QString& item : script.items) {
            const QString id = "id:" + item;
            // Made from the display name first, then the path is replaced by the id. Name and
            // identity are thus separate, and a rename changes the first without the second.
            auto book = Book::CreateFromFile(script.names.value(id, item.section('/', -1)));
            book->FullPath = id;
            book->IsRemote = true;
            book->FolderType = FolderType::OneDrive;
            ShelfPtr target = root;
            const QStringList parts = item.split('/');
            // Stops before the last part, which is the file. For "S/New/n.cbz" it walks S and then
            // New, and makes a shelf only if an earlier item has not made it.
            for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
                ShelfPtr next = Child(*target, parts[i]);
                if (!next) {
                    next = std::make_shared<Shelf>();
                    next->Name = parts[i];
                    target->Shelves.push_back(next);
                }
                target = next;
            }
            target->Books.push_back(book);
        }
        co_return root;
    }
    // Runs the hook, builds the full tree and returns the shelf at the path, or null if a part is
    // missing. "/S" gives the one part S, and "/" gives the root. The subtree is returned whole
    // whether or not recursive is set.
    QCoro::Task<ShelfPtr> GetFolderContentPartial(QString path, bool recursive, ShelfPtr, bool) override
    {
        if (script.onPartial)
            script.onPartial(recursive);
        auto scan = GetFolderContent(false);
        ShelfPtr at = co_await std::move(scan);
        for (const QString& part : path.split('/', Qt::SkipEmptyParts)) {
            at = Child(*at, part);
            if (!at)
                co_return ShelfPtr();
        }
        co_return at;
    }
};

class DriveLibraryTest : public LibraryTest
{
protected:
    // The factory turns a folder of this kind that the library holds into a fake with the same two
    // paths, so that refreshes after the first add also get scripted answers.
    void SetUp() override
    {
        LibraryTest::SetUp();
        FakeDriveFolder::script = DriveScript();
        BaseFolder::RegisterFolderKind(FolderType::OneDrive, [](const Folder& f) {
            return std::make_shared<FakeDriveFolder>(f.FullPath, f.FriendlyPath);
        });
    }
    // Registering null takes the fake away, so later tests in the process do not get it.
    void TearDown() override
    {
        BaseFolder::RegisterFolderKind(FolderType::OneDrive, nullptr);
        LibraryTest::TearDown();
    }
};

TEST_F(DriveLibraryTest, AFailingAvailabilityTestCountsAsOffline)
{
    FakeDriveFolder::script.items = {"a.cbz", "S/b.cbz"};
    // The first argument is the path the folder is identified by and the second the one shown to
    // the user.
    Await(Lib().AddFolderToLibrary(std::make_shared<FakeDriveFolder>("drive-root", "OneDrive/Comics")));
    ASSERT_EQ(Lib().GetAllBooks().size(), 2u);
    EXPECT_EQ(Lib().Folders.front()->FriendlyPath, "OneDrive/Comics");

    FakeDriveFolder::script.availabilityThrows = true;
    _events.clear();
    Await(Lib().BackgroundRefresh());
    // The exception is taken as the answer "not available": the refresh ends as unchanged instead
    // of failing, and the books stay.
    EXPECT_EQ(_events, (QStringList{"merging", "bgend:same"}));
    EXPECT_FALSE(Lib().Folders.front()->Available);
    EXPECT_EQ(Lib().GetAllBooks().size(), 2u);
}

TEST_F(DriveLibraryTest, DrivePathsAndLocalPathsNeverContainEachOther)
{
    Make(Dir("Comics"), {"a.cbz"});
    AddFolder(Dir("Comics"));
    FakeDriveFolder::script.items = {"d.cbz"};
    // The drive path reads like a sub-folder of Comics. As it belongs to another folder type, the
    // text is not compared and the folder is not refused.
    Await(Lib().AddFolderToLibrary(std::make_shared<FakeDriveFolder>(Dir("Comics") + "/x", "OneDrive")));
    EXPECT_EQ(Lib().Folders.size(), 2u);
    EXPECT_EQ(Lib().GetAllBooks().size(), 2u);
}

TEST_F(DriveLibraryTest, ARenamedDriveFileKeepsItsBook)
{
    FakeDriveFolder::script.items = {"a.cbz"};
    Await(Lib().AddFolderToLibrary(std::make_shared<FakeDriveFolder>("drive-root", "OneDrive")));
    const BookPtr a = Lib().GetAllBooks().front();
    // The id stays "id:a.cbz" and just the name changes, as when a file is renamed on the drive.
    FakeDriveFolder::script.names.insert("id:a.cbz", "a renamed.cbz");
    _events.clear();
    Await(Lib().Refresh());
    EXPECT_EQ(_events, (QStringList{"begin", "merging", "end:changed"}));
    ASSERT_EQ(Lib().GetAllBooks().size(), 1u);
    // Same object, so reading state stays with the book; only its names follow the drive.
    EXPECT_EQ(Lib().GetAllBooks().front(), a);
    EXPECT_EQ(a->FileName, "a renamed.cbz");
    EXPECT_EQ(a->FriendlyName, "a renamed");
}

TEST_F(DriveLibraryTest, APartialMergeChangesTheTreeInOneStep)
{
    FakeDriveFolder::script.items = {"S/a.cbz", "S/gone.cbz"};
    Await(Lib().AddFolderToLibrary(std::make_shared<FakeDriveFolder>("drive-root", "OneDrive")));
    const BookPtr gone = BookNamed(*Lib().Shelf, "gone.cbz");
    ASSERT_TRUE(gone);

    // While the new sub-folder is scanned the tree is still as it was.
    FakeDriveFolder::script.items = {"S/a.cbz", "S/New/n.cbz"};
    QStringList seen;
    // Records on recursive calls alone, which here is the scan of the new shelf New. If the merge
    // had already removed gone.cbz by then, the list would say "half-merged".
    FakeDriveFolder::script.onPartial = [&](bool recursive) {
        if (recursive)
            seen << (Lib().FindBook(gone->Id) ? "unchanged" : "half-merged");
    };
    Await(Lib().Refresh("/S"));
    // A single entry also shows that just one recursive scan ran: known shelves are not scanned in
    // depth by a partial refresh.
    EXPECT_EQ(seen, QStringList{"unchanged"});
    EXPECT_FALSE(Lib().FindBook(gone->Id));
    const ShelfPtr s = Child(*Lib().Shelf, "S");
    ASSERT_TRUE(s);
    EXPECT_EQ(BookNames(*s), QStringList{"a.cbz"});
    ASSERT_TRUE(Child(*s, "New"));
    EXPECT_EQ(BookNames(*Child(*s, "New")), QStringList{"n.cbz"});
}

TEST_F(LibraryTest, ASaveWritesTheTreeAsItWasWhenAskedFor)
{
    Make(Dir("Comics"), {"a.cbz"});
    AddFolder(Dir("Comics"));
    Await(Lib().WaitForPendingSaves());
    // The save waits for the storage lock while the tree changes.
    auto held = Await(StorageManager::TakeOwnership());
    // Not awaited yet. The content has to be fixed at this call, although the writing waits for
    // the lock held above.
    auto save = Lib().Save();
    auto later = std::make_shared<Shelf>();
    later->Name = "Later";
    Lib().Shelf->Shelves.push_back(later);
    // Has to come before the save is awaited, which would otherwise wait for a lock this test
    // still holds.
    held.Release();
    Await(std::move(save));
    const auto stored = Await(StorageManager::LoadLibrary());
    ASSERT_TRUE(stored && stored->Shelf);
    // The comic lies on the root shelf, so the stored root has no sub-shelf unless "Later" slipped
    // into the save.
    EXPECT_TRUE(ShelfNames(*stored->Shelf).isEmpty());
}

TEST_F(DriveLibraryTest, AFolderThatCannotBeGrantedIsNotAddedAndTheEndEventComes)
{
    FakeDriveFolder::script.grantThrows = true;
    EXPECT_THROW(Await(Lib().AddFolderToLibrary(std::make_shared<FakeDriveFolder>("drive-root", "x"))),
                 std::runtime_error);
    // The grant is asked for before the refresh starts, so there is no "begin", yet the end event
    // still closes the "add".
    EXPECT_EQ(_events, (QStringList{"add", "end:same"}));
    EXPECT_TRUE(Lib().IsEmpty());
}

TEST_F(LibraryTest, RefreshesRunOneAtATime)
{
    Make(Dir("Comics"), {"a.cbz", "S/b.cbz"});
    AddFolder(Dir("Comics"));
    _events.clear();
    // The three are started without awaiting, so they overlap unless the library queues them.
    auto first = Lib().Refresh();
    auto second = Lib().BackgroundRefresh();
    auto third = Lib().Refresh("/S");
    Await(std::move(first));
    Await(std::move(second));
    Await(std::move(third));
    // Three complete groups in the order of the calls: a foreground, a background and a partial
    // refresh. Overlapping runs would mix their words.
    EXPECT_EQ(_events, (QStringList{"begin", "merging", "end:same", "merging", "bgend:same", "begin", "merging",
                                    "end:same"}));
    Await(Lib().WaitForPendingSaves());
    EXPECT_TRUE(QFile::exists(StorageManager::LocalFolderPath() + "/_library.xml"));
}

TEST_F(LibraryTest, RemovingFromTheDeviceDeletesOnlyLocalBooksLast)
{
    const QString comics = Dir("Comics");
    Make(comics, {"a.cbz", "S/b.cbz", "S/c.cbz"});
    AddFolder(comics);
    Await(Lib().RemoveBook(BookNamed(*Lib().Shelf, "a.cbz"), true));
    EXPECT_FALSE(QFile::exists(comics + "/a.cbz"));
    EXPECT_FALSE(BookNamed(*Lib().Shelf, "a.cbz"));

    // A remote book on the shelf only loses its downloaded copy; its "path" is left alone.
    const ShelfPtr s = Child(*Lib().Shelf, "S");
    // Marked as remote but with the path of a real local file, so treating that path as local
    // would show as a deleted c.cbz.
    auto remote = Book::CreateFromFile(comics + "/S/c.cbz");
    remote->IsRemote = true;
    s->Books.push_back(remote);
    // Compares pointers, so it takes out a single entry although two books on the shelf carry this
    // name.
    std::erase(s->Books, BookNamed(*s, "c.cbz"));
    Await(Lib().RemoveShelf(s, true));
    EXPECT_FALSE(QFile::exists(comics + "/S/b.cbz"));
    EXPECT_TRUE(QFile::exists(comics + "/S/c.cbz"));
    EXPECT_FALSE(Child(*Lib().Shelf, "S"));
}

TEST_F(LibraryTest, QueriesOnAShelfTree)
{
    Library& lib = Lib();
    auto a = std::make_shared<Shelf>();
    a->Name = "A";
    auto b = std::make_shared<Shelf>();
    b->Name = "B";
    a->Shelves.push_back(b);
    lib.Shelf->Shelves.push_back(a);
    auto make = [](const char* name) { return Book::CreateFromFile(QString("/x/") + name + ".cbz"); };
    const BookPtr v1 = make("Vol 1"), v2 = make("Vol 2"), v10 = make("Vol 10");
    // Stored neither in text order nor in number order, so the results below must come from
    // sorting.
    b->Books = {v10, v2, v1};

    EXPECT_EQ(lib.GetShelf(""), lib.Shelf);
    // Empty parts are skipped, so doubled and trailing slashes name the same shelf.
    EXPECT_EQ(lib.GetShelf("/A//B/"), b);
    EXPECT_THROW(lib.GetShelf("/A/C"), std::invalid_argument);
    EXPECT_EQ(lib.GetShelfPath(lib.Shelf), "/");
    EXPECT_EQ(lib.GetShelfPath(b), "/A/B");
    EXPECT_EQ(lib.GetShelf(lib.GetShelfPath(b)), b);
    EXPECT_EQ(lib.FindParentShelf(b), a);
    EXPECT_EQ(lib.FindShelf(v2), b);
    EXPECT_EQ(lib.FindShelf(b->Id), b);

    // The settings are shared by the process; without a smart view the neighbours are taken from
    // the book's shelf.
    Settings::Instance().CurrentSmartView.reset();
    EXPECT_EQ(lib.GetNextBook(v1), v2);
    // Numbers in names count as numbers: plain text order would put "Vol 10" before "Vol 2".
    EXPECT_EQ(lib.GetNextBook(v2), v10);
    // At either end of the shelf the result is null; it does not wrap around.
    EXPECT_FALSE(lib.GetNextBook(v10));
    EXPECT_FALSE(lib.GetPrevBook(v1));
    EXPECT_EQ(lib.GetPrevBook(v10), v2);
    // The neighbours come from a sorted copy: the shelf keeps its order.
    EXPECT_EQ(b->Books, (std::vector<BookPtr>{v10, v2, v1}));

    const QDateTime now = QDateTime::currentDateTime();
    v1->PageCount = 10;
    v1->CurrentPage = 4;
    v1->DateLastRead = now.addDays(-2);
    v2->PageCount = 10;
    v2->CurrentPage = 2;
    v2->DateLastRead = now;
    v10->PageCount = 10;
    v10->CurrentPage = 9; // last page shown
    v10->DateLastRead = now;
    // Newest first: v2 was read now and v1 two days ago. v10 is as recent as v2 but stands on its
    // last page, 9 of 0 to 9, so it no longer counts as being read.
    EXPECT_EQ(lib.GetLastReadBooks(), (std::vector<BookPtr>{v2, v1}));
    v2->SetStatus(BookStatus::Completed);
    EXPECT_EQ(lib.GetLastReadBooks(), std::vector<BookPtr>{v1});

    // A filter that accepts no book gives null and does not loop for a match.
    EXPECT_FALSE(lib.GetRandomBook([](const Book&) { return false; }));
    // Compares addresses, so the filter has to receive the library's own book and not a copy.
    EXPECT_EQ(lib.GetRandomBook([&](const Book& book) { return &book == v2.get(); }), v2);
    lib.Shelf->Shelves.clear();
}

TEST(LibraryPaths, WholeComponentsWithTheFoldersOwnSeparator)
{
    struct Case
    {
        const char* book;
        const char* folder;
        bool inside;
    };
    const Case cases[] = {
        {"/data/Comics/a.cbz", "/data/Comics", true},
        {"/data/Comics/a.cbz", "/data/Comics/", true},
        {"/data/Comics 2/a.cbz", "/data/Comics", false},
        {"/data/ComicsOld/a.cbz", "/data/Comics", false},
        {"/data/comics/a.cbz", "/data/Comics", false},
        {"C:\\Books\\A.cbz", "C:\\Books", true},
        {"C:\\BooksOld\\A.cbz", "C:\\Books", false},
        {"1AbCdEf", "/data/Comics", false},
        // Whole components after "." and "..": a path that climbs out is outside, and a
        // doubled separator is no other path.
        {"/data/Comics/../Private/a.cbz", "/data/Comics", false},
        {"/data/Comics/./Sub/a.cbz", "/data/Comics/Sub", true},
        {"/data/Comics//Sub/a.cbz", "/data/Comics/Sub", true},
        {"/data/Comics", "/data/Comics", true},
        {"", "/data/Comics", false},
        {"/data/Comics/a.cbz", "", false},
    };
    // The paths are compared as text and need not exist. All three functions must agree on each
    // row, because separate rules would let a book belong to a folder by one test and not by
    // another.
    for (const auto& c : cases) {
        EXPECT_EQ(Library::IsBookInFolder(c.book, c.folder), c.inside) << c.book << " in " << c.folder;
        // One rule everywhere.
        EXPECT_EQ(Quillbeck::Vellix::Model::Helpers::CustomPath::IsInFolder(c.book, c.folder), c.inside);
        EXPECT_EQ(Library::IsFolderInFolder(c.book, c.folder), c.inside) << c.book << " in " << c.folder;
    }
    using Quillbeck::Vellix::Model::Helpers::CustomPath;
    EXPECT_EQ(CustomPath::RelativePath("/data/Comics//Sub/./a.cbz", "/data/Comics/"), QString("Sub/a.cbz"));
    // An empty text is a valid answer, meaning the folder itself, and differs from the missing
    // value below for a path outside the folder.
    EXPECT_EQ(CustomPath::RelativePath("/data/Comics", "/data/Comics"), QString(""));
    EXPECT_FALSE(CustomPath::RelativePath("/data/Comics/../x.cbz", "/data/Comics"));
    EXPECT_TRUE(Library::IsFolderInFolder("/data/Comics", "/data/Comics"));
    EXPECT_TRUE(Library::IsFolderInFolder("/data/Comics/Sub", "/data/Comics/"));
    EXPECT_FALSE(Library::IsFolderInFolder("/data/Comics 2", "/data/Comics"));
    // The first argument is the inner path: a parent is not inside its own sub-folder.
    EXPECT_FALSE(Library::IsFolderInFolder("/data", "/data/Comics"));
}

} // namespace

namespace {

TEST_F(MixedShelfTest, AFailedRemovalLeavesTheFolderList)
{
    // Every save of the library fails.
    Await(Lib().WaitForPendingSaves());
    const QString file = StorageManager::LocalFolderPath() + "/_library.xml";
    QFile::remove(file);
    ASSERT_TRUE(QDir().mkpath(file + "/blocker"));
    // A copy of the vector, so the later comparison covers the same folder objects and their
    // order.
    const std::vector<FolderPtr> before = Lib().Folders;
    EXPECT_ANY_THROW(Await(Lib().RemoveFolderFromLibrary(_a->Id)));
    EXPECT_EQ(Lib().Folders, before) << "the folder stays, in its place, to be removed again";
    // Tried with the last folder as well as the first, since putting a folder back at the end
    // would look right for this one alone.
    EXPECT_ANY_THROW(Await(Lib().RemoveFolderFromLibrary(_b->Id)));
    EXPECT_EQ(Lib().Folders, before);
    QDir(file).removeRecursively();
    // With the blocker gone the same call succeeds, so the failed attempts left nothing behind
    // that prevents a repeat.
    Await(Lib().RemoveFolderFromLibrary(_a->Id));
    EXPECT_EQ(Lib().Folders, std::vector<FolderPtr>{_b});
}

TEST_F(MixedShelfTest, EachLibraryFolderIsProbedForTheNetworkOnce)
{
    // Decided off the main thread after the folders were added: a second listing of the same
    // folders has nothing left to probe.
    ASSERT_TRUE(VellixTest::SpinUntil([&] {
        // The call returns the folders whose state is still undecided. Repeating it with the same
        // list keeps the states already set, so it can be polled until the answer is empty.
        const QStringList undecided = Quillbeck::Vellix::Model::Helpers::CustomPath::SetLibraryFolders({Dir("A"), Dir("B")});
        return undecided.isEmpty();
    }));
    EXPECT_FALSE(Quillbeck::Vellix::Model::Helpers::CustomPath::IsNetworkPath(Dir("A") + "/Shared/a1.cbz"));
}

} // namespace
