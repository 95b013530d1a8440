/*
 * Exercises LocalFolder on a real directory tree: full scans, partial rescans, availability, and
 * the listing of a folder that cannot be read. The fixture prepares a fresh temporary root called
 * Comics; the scan tests fill it, scan it and compare the names in the resulting shelves. Where
 * progress matters, Listen records the counts carried by UpdateRefresh so that their order can be
 * compared too. The availability test also writes to the access list behind
 * FutureAccessListManager, which is not part of the fixture, so it takes its own entry out again.
 */
#include "Model/Folder.h"
#include "Model/Library.h"
#include "Model/Storage/LocalFolder.h"
#include "Platform/FutureAccessListManager.h"
#include "common/TestSupport.h"
#include "Model/LibraryFixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Quillbeck::Vellix::Model;
using namespace Quillbeck::Vellix::Model::Storage;
using namespace LibraryFixtures;
using VellixTest::Await;

namespace {

// The counts of one refresh event. The defaulted comparison lets a whole recorded sequence be
// checked, in order, with a single EXPECT_EQ.
struct Progress
{
    int books;
    int shelves;
    bool operator==(const Progress&) const = default;
};

class LocalFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_dir.isValid());
        // The root is a named subfolder because the scan uses the folder's name for the shelf, and
        // the temporary directory's own name is random.
        _root = _dir.path() + QStringLiteral("/Comics");
        QDir().mkpath(_root);
    }

    // Keep the subscription in a local declared after the folder.
    Quillbeck::Framework::Utils::EventSubscription Listen(LocalFolder& folder)
    {
        // Locals are destroyed in reverse order, so a subscription declared after the folder ends
        // while UpdateRefresh still exists.
        return Quillbeck::Framework::Utils::EventSubscription(
            folder.UpdateRefresh, [this](BaseFolder*, const LibraryRefreshUpdatedEventArgs& args) {
                EXPECT_EQ(args.Status, LibraryRefreshStatus::Discovering);
                _events.push_back({args.BooksDiscoveredCount, args.ShelvesDiscovoredCount});
            });
    }

    QTemporaryDir _dir;
    QString _root;
    std::vector<Progress> _events;
};

TEST_F(LocalFolderTest, FullScanFollowsTheShelfAndBookRules)
{
    // Nested holds nothing but an empty folder and still becomes a shelf, while the top-level
    // Empty and Other, which has only a text file, disappear. Names starting with a dot are
    // ignored, for files and folders alike.
    Make(_root, {"a.cbz", "B.CBZ", "notes.txt", ".hidden.cbz", "Series/v1.cbz", "Series/v2.Pdf",
                 "Series/Deep/v3.cb7", "Images/p1.jpg", "Images/p2.PNG", "Other/x.txt", "Nested/Empty/",
                 ".git/z.cbz", "Empty/"});
    // A scan that followed this link would go through Series/Loop/Series/Loop without end.
    ASSERT_EQ(::symlink(_root.toUtf8().constData(), (_root + "/Series/Loop").toUtf8().constData()), 0);

    LocalFolder folder(_root);
    auto listening = Listen(folder);
    const ShelfPtr shelf = Await(folder.GetFolderContent(false));

    EXPECT_EQ(shelf->Name, "Comics");
    // The expected order goes by character code, so capitals come first: B, I, then a. Images is
    // listed as a book because it contains only pictures.
    EXPECT_EQ(BookNames(*shelf), (QStringList{"B.CBZ", "Images", "a.cbz"}));
    EXPECT_EQ(ShelfNames(*shelf), (QStringList{"Nested", "Series"}));
    const BookPtr images = BookNamed(*shelf, "Images");
    EXPECT_EQ(images->Type, BookType::Folder);
    EXPECT_EQ(BookNamed(*shelf, "B.CBZ")->Type, BookType::Cbz);
    const ShelfPtr series = Child(*shelf, "Series");
    EXPECT_EQ(BookNames(*series), (QStringList{"v1.cbz", "v2.Pdf"}));
    // The link back to the root is a loop and is left out.
    EXPECT_EQ(ShelfNames(*series), (QStringList{"Deep"}));
    EXPECT_TRUE(Child(*shelf, "Nested")->Shelves.empty());

    // Images (1 book), Nested's scan (0) + its shelf, Series' Deep scan (1) + shelf, Series' own
    // files (2) + its shelf, then the root's 2 files.
    const std::vector<Progress> expected{{1, 0}, {0, 0}, {0, 1}, {1, 0}, {0, 1}, {2, 0}, {0, 1}, {2, 0}};
    // The counts belong to single steps and are not running totals: the books add up to 6 and the
    // shelves to 3. A shelf is announced after its own content.
    EXPECT_EQ(_events, expected);
}

TEST_F(LocalFolderTest, BackgroundScanRaisesNothing)
{
    Make(_root, {"a.cbz", "S/b.cbz"});
    LocalFolder folder(_root);
    auto listening = Listen(folder);
    const ShelfPtr shelf = Await(folder.GetFolderContent(true));
    EXPECT_EQ(shelf->GetAllBooks().size(), 2u);
    EXPECT_TRUE(_events.empty());
}

TEST_F(LocalFolderTest, PartialScanReusesKnownItemsAndFindsNewFolders)
{
    Make(_root, {"S/Known/k.cbz", "S/New/n.cbz", "S/own.cbz", "S/Pics/p.jpg"});
    auto current = std::make_shared<Shelf>();
    current->Name = "S";
    // This shelf gets a name and no books, so it can only be matched to the folder S/Known by
    // name.
    auto known = std::make_shared<Shelf>();
    known->Name = "Known";
    current->Shelves.push_back(known);

    LocalFolder folder(_root);
    const ShelfPtr shelf = Await(folder.GetFolderContentPartial("//S/", false, current, false));
    ASSERT_TRUE(shelf);
    EXPECT_EQ(shelf->Name, "S");
    // Compares pointers: the shelf passed in must be reused, not rebuilt, or its state would be
    // lost.
    EXPECT_EQ(Child(*shelf, "Known"), known);
    const ShelfPtr added = Child(*shelf, "New");
    ASSERT_TRUE(added);
    EXPECT_TRUE(added->Books.empty()); // scanned by a later refresh
    EXPECT_EQ(BookNames(*shelf), (QStringList{"Pics", "own.cbz"}));

    EXPECT_FALSE(Await(folder.GetFolderContentPartial("/S/Missing", false, nullptr, false)));
    // This path would lead back to the existing root, so the null result comes from refusing the
    // parent step, not from a missing folder.
    EXPECT_FALSE(Await(folder.GetFolderContentPartial("/../Comics", false, nullptr, false)));
    EXPECT_THROW(Await(folder.GetFolderContentPartial("", false, nullptr, false)), std::invalid_argument);
    const ShelfPtr nested = Await(folder.GetFolderContentPartial("/S//Known/", true, nullptr, true));
    ASSERT_TRUE(nested);
    EXPECT_EQ(BookNames(*nested), QStringList{"k.cbz"});
}

// Walks through three states in a fixed order: no grant throws, a grant on an empty root gives
// false, and a grant with a book gives true.
TEST_F(LocalFolderTest, AvailabilityNeedsAGrantAndContent)
{
    using Quillbeck::Vellix::Platform::FutureAccessListManager;
    Folder record(_root, FolderType::Local);
    auto recordPtr = std::make_shared<Folder>(record);

    // No grant yet: the test fails, which the library counts as unavailable.
    LocalFolder fresh(record);
    EXPECT_THROW(Await(fresh.TryGetAvailability(recordPtr)), std::exception);

    LocalFolder picked(_root);
    // The grant is made through one object and seen by others built later from the record, so it
    // is tied to the path, not to the instance.
    picked.AllowFutureAccess();
    LocalFolder empty(record);
    EXPECT_FALSE(Await(empty.TryGetAvailability(recordPtr)));

    Make(_root, {"a.cbz"});
    LocalFolder full(record);
    EXPECT_TRUE(Await(full.TryGetAvailability(recordPtr)));
    EXPECT_EQ(full.GetPath(), _root);
    FutureAccessListManager::RemoveFolder(_root);
}

TEST_F(LocalFolderTest, FactoryBuildsTheSourceOfAKind)
{
    Folder local(_root, FolderType::Local);
    EXPECT_TRUE(std::dynamic_pointer_cast<LocalFolder>(BaseFolder::GetStorageFolder(local)));
    // A kind the factory cannot build yields a null pointer, not an exception, so callers have to
    // test the result.
    Folder unknown(_root, static_cast<FolderType>(7));
    EXPECT_FALSE(BaseFolder::GetStorageFolder(unknown));
    Folder drive("id", FolderType::Dropbox);
    EXPECT_FALSE(BaseFolder::GetStorageFolder(drive));
}

} // namespace

namespace {

TEST_F(LocalFolderTest, ASubFolderWithoutReadPermissionIsUnlistedNotEmpty)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root lists every folder; the library test replaces the check instead";
    Make(_root, {"a.cbz", "Locked/b.cbz"});
    QFile::setPermissions(_root + "/Locked", QFileDevice::Permissions());
    const LocalFolderListing listing = LocalFolder::ListFolder(_root);
    // Permissions come back before the first assertion, because a failed ASSERT returns at once
    // and the temporary directory could then not be cleaned up.
    QFile::setPermissions(_root + "/Locked", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_EQ(listing.Subfolders.size(), 1u);
    // The locked folder is still reported, with a mark, so a caller can tell a folder it could not
    // read from one without books.
    EXPECT_TRUE(listing.Subfolders.front().Unlisted);
    EXPECT_EQ(listing.BookFiles.size(), 1);
}

} // namespace
