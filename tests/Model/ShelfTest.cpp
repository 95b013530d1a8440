/*
 * Builds small shelf trees in memory and checks what Shelf derives from them: counts, aggregate
 * flags, lookups, merging, sorting and the choice of a background book. MakeBook and MakeShelf
 * supply the trees, and no files are read; the paths are just text. Background tests pass the
 * library root as a second argument, since a shelf's source is an id that has to be resolved in
 * that tree. The Folder tests at the end check how a storage folder is turned into a record.
 */
#include "Model/Folder.h"
#include "Model/Shelf.h"
#include "Model/Storage/BaseFolder.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::Model;

namespace {

BookPtr MakeBook(const QString& name)
{
    auto book = std::make_shared<Book>(QStringLiteral("/lib/") + name + QStringLiteral(".cbz"), name);
    return book;
}

// Takes its children by value and moves them in. The shared pointers stay the same objects, so a
// test can keep a book or child shelf and compare identity later.
ShelfPtr MakeShelf(const QString& name, std::vector<BookPtr> books = {}, std::vector<ShelfPtr> shelves = {})
{
    auto shelf = std::make_shared<Shelf>();
    shelf->Name = name;
    shelf->Books = std::move(books);
    shelf->Shelves = std::move(shelves);
    return shelf;
}

QStringList Names(const std::vector<BookPtr>& books)
{
    QStringList names;
    for (const auto& b : books)
        names << b->FriendlyName;
    return names;
}

class DropboxFolder : public Storage::BaseFolder
{
public:
    using BaseFolder::BaseFolder;
    FolderType GetFolderType() const override { return FolderType::Dropbox; }
};

class OneDriveFolder : public Storage::BaseFolder
{
public:
    using BaseFolder::BaseFolder;
    FolderType GetFolderType() const override { return FolderType::OneDrive; }
};

} // namespace

TEST(ShelfRecord, CountsOverTheSubtree)
{
    auto hidden = MakeBook("C");
    hidden->IsHidden = true;
    // Two books in the root and three in the child give 5. Hiding C brings the display count to 4
    // unless hidden books are asked for.
    auto root = MakeShelf("root", {MakeBook("A"), MakeBook("B")}, {MakeShelf("child", {hidden, MakeBook("D"), MakeBook("E")})});
    EXPECT_EQ(root->AllBooksCount(), 5);
    EXPECT_EQ(root->AllBooksDisplayCount(false), 4);
    EXPECT_EQ(root->AllBooksDisplayCount(true), 5);
}

TEST(ShelfRecord, AggregateFlags)
{
    auto favourite = [](const QString& name) {
        auto b = MakeBook(name);
        b->IsFavorite = true;
        return b;
    };
    // Child shelves only, all favourite.
    EXPECT_TRUE(MakeShelf("s", {}, {MakeShelf("c", {favourite("a"), favourite("b")})})->IsFavorite());
    // Favourite books with a child that is not.
    EXPECT_FALSE(MakeShelf("s", {favourite("a")}, {MakeShelf("c", {MakeBook("b")})})->IsFavorite());
    // Books and children all favourite.
    EXPECT_TRUE(MakeShelf("s", {favourite("a")}, {MakeShelf("c", {favourite("b")})})->IsFavorite());
    // Books only.
    EXPECT_TRUE(MakeShelf("s", {favourite("a")})->IsFavorite());
    // One book that is not a favourite is enough to clear the flag for the shelf.
    EXPECT_FALSE(MakeShelf("s", {favourite("a"), MakeBook("b")})->IsFavorite());
    // Empty, and an empty child.
    EXPECT_FALSE(MakeShelf("s")->IsFavorite());
    // "All books are favourites" would hold trivially for no books, so emptiness has to be ruled
    // out separately, also when it sits in a child.
    EXPECT_FALSE(MakeShelf("s", {}, {MakeShelf("empty")})->IsFavorite());
    EXPECT_FALSE(MakeShelf("s")->IsHidden());
    EXPECT_FALSE(MakeShelf("s")->IsAvailableInKidsCorner());

    auto kid = MakeBook("k");
    kid->IsAvailableInKidsCorner = true;
    EXPECT_TRUE(MakeShelf("s", {kid})->IsAvailableInKidsCorner());
    EXPECT_FALSE(MakeShelf("s", {kid})->IsHidden());
}

TEST(ShelfRecord, QueriesWalkDepthFirstParentFirst)
{
    auto d = MakeBook("D");
    auto y = MakeShelf("Y", {d});
    auto x = MakeShelf("X", {MakeBook("C")}, {y});
    // Y hangs below X and Z follows X, so a depth-first walk gives A, B, C, D, E. Visiting level
    // by level would put E before D.
    auto root = MakeShelf("root", {MakeBook("A"), MakeBook("B")}, {x, MakeShelf("Z", {MakeBook("E")})});
    EXPECT_EQ(Names(root->GetAllBooks()), (QStringList{"A", "B", "C", "D", "E"}));
    // The predicate drops single books and does not cut the walk short: the books after B are
    // still visited.
    EXPECT_EQ(Names(root->GetAllBooks([](const Book& b) { return b.FriendlyName != "B"; })),
              (QStringList{"A", "C", "D", "E"}));
    EXPECT_EQ(root->GetFirstBook()->FriendlyName, "A");
    // The empty child f comes first and is passed over; the search goes on to x and finds C.
    EXPECT_EQ(MakeShelf("e", {}, {MakeShelf("f"), x})->GetFirstBook()->FriendlyName, "C");
    EXPECT_EQ(root->GetFirstBookThatMatches([](const Book& b) { return b.FriendlyName == "D"; }), d);
    EXPECT_EQ(MakeShelf("e")->GetFirstBook(), nullptr);

    EXPECT_EQ(root->GetItemById(root->Id).Shelf, root);
    EXPECT_EQ(root->GetItemById(y->Id).Shelf, y);
    EXPECT_EQ(root->GetItemById(d->Id).Book, d);
    EXPECT_FALSE(root->GetItemById(QUuid::createUuid()));

    // A book whose id equals the shelf's own: the shelf comes first.
    auto twin = MakeBook("twin");
    auto shelf = MakeShelf("s", {twin});
    // Forces an id clash that random ids would not produce, to fix the order in which the lookup
    // compares.
    twin->Id = shelf->Id;
    EXPECT_EQ(shelf->GetItemById(shelf->Id).Shelf, shelf);

    EXPECT_EQ(root->GetItemByNameInRoot("X").Shelf, x);
    EXPECT_EQ(root->GetItemByNameInRoot("A").Book->FriendlyName, "A");
    // D lies two levels down, and the name lookup looks no further than the root's direct content.
    // The next check shows that it also respects case.
    EXPECT_FALSE(root->GetItemByNameInRoot("D"));
    EXPECT_FALSE(root->GetItemByNameInRoot("a"));
}

TEST(ShelfRecord, AddContentMergesByNames)
{
    auto existing = MakeBook("One");
    auto sub = MakeShelf("Sub", {MakeBook("Inner")});
    auto shelf = MakeShelf("root", {existing}, {sub});

    auto duplicate = MakeBook("One");
    auto scan = MakeShelf("root", {duplicate, MakeBook("Two")},
                          {MakeShelf("Sub", {MakeBook("Inner2")}), MakeShelf("New", {MakeBook("Three")})});
    // The scan is merged by name at each level: One and Sub exist already, so Two, Inner2 and New
    // are what gets added.
    shelf->AddContent(*scan);
    EXPECT_EQ(Names(shelf->Books), (QStringList{"One", "Two"}));
    // Pointer comparison: the book already in the shelf is kept and the scanned duplicate is
    // discarded, so state held on the old object survives a rescan.
    EXPECT_EQ(shelf->Books.front(), existing);
    ASSERT_EQ(shelf->Shelves.size(), 2u);
    EXPECT_EQ(shelf->Shelves[0], sub);
    EXPECT_EQ(Names(sub->Books), (QStringList{"Inner", "Inner2"}));
    EXPECT_EQ(shelf->Shelves[1]->Name, "New");

    const QUuid folder = QUuid::createUuid();
    // Has to reach nested shelves too, including the ones that were just merged in.
    shelf->SetFolderIdOnBooks(folder);
    for (const auto& b : shelf->GetAllBooks())
        EXPECT_EQ(b->FolderId, folder);
}

TEST(ShelfBackground, FlagSetPrefersTheFirstShownBookWithAThumbnail)
{
    auto plain = MakeBook("plain");
    auto hiddenThumb = MakeBook("hidden");
    hiddenThumb->HasThumbnail = true;
    hiddenThumb->IsHidden = true;
    auto thumb = MakeBook("thumb");
    thumb->HasThumbnail = true;
    auto shelf = MakeShelf("s", {plain, hiddenThumb, thumb});
    // plain comes earlier but has no thumbnail, and the earlier thumbnail belongs to a hidden
    // book, so the third book wins.
    EXPECT_EQ(shelf->GetBackgroundBook(true, shelf), thumb);

    auto noThumbs = MakeShelf("s", {plain});
    // With no thumbnail anywhere, the flag makes the shelf fall back to a book without one instead
    // of returning nothing.
    EXPECT_EQ(noThumbs->GetBackgroundBook(true, noThumbs), plain);
}

TEST(ShelfBackground, FlagClearDrawsAnEligibleBookOrNothing)
{
    auto a = MakeBook("a");
    a->HasThumbnail = true;
    auto b = MakeBook("b");
    b->HasThumbnail = true;
    auto remote = MakeBook("remote");
    remote->HasThumbnail = true;
    remote->IsRemote = true;
    auto shelf = MakeShelf("s", {a, b, remote, MakeBook("none")});
    // The pick is random, so the test collects the names over many draws. With an even draw
    // between two books, the chance that one stays unseen in 200 rounds is 2 to the power of -199.
    // The remote book and the one without a thumbnail must never turn up.
    QSet<QString> drawn;
    for (int i = 0; i < 200; ++i)
        drawn.insert(shelf->GetBackgroundBook(false, shelf)->FriendlyName);
    EXPECT_EQ(drawn, (QSet<QString>{"a", "b"}));

    auto ineligible = MakeShelf("s", {MakeBook("x")});
    // Unlike with the flag set, a lone book without a thumbnail is not used as a fallback.
    EXPECT_EQ(ineligible->GetBackgroundBook(false, ineligible), nullptr);
    // A shelf that is not in the library has no background.
    EXPECT_EQ(shelf->GetBackgroundBook(false, MakeShelf("other")), nullptr);
    EXPECT_EQ(shelf->GetBackgroundBook(false, nullptr), nullptr);
}

TEST(ShelfBackground, SourceChainIsFollowedAndLoopsEnd)
{
    auto target = MakeBook("target");
    auto c = MakeShelf("c", {target});
    auto b = MakeShelf("b");
    auto a = MakeShelf("a");
    auto root = MakeShelf("root", {}, {a, b, c});
    a->BackgroundSourceId = b->Id;
    b->BackgroundSourceId = target->Id;
    // a points to shelf b, and b points to a book inside c. The target has no thumbnail, yet an
    // explicitly chosen source is returned all the same.
    EXPECT_EQ(a->GetBackgroundBook(false, root), target);

    b->BackgroundSourceId = QUuid::createUuid();
    // An id that is not found in the tree ends the chain with nothing, not with a book picked at
    // random.
    EXPECT_EQ(a->GetBackgroundBook(false, root), nullptr);

    // a -> b -> a: the chain comes back, and the answer is nothing rather than a hang.
    b->BackgroundSourceId = a->Id;
    EXPECT_EQ(a->GetBackgroundBook(false, root), nullptr);
    a->BackgroundSourceId = a->Id;
    // The shortest loop, a shelf naming itself, gives nothing even with the flag set.
    EXPECT_EQ(a->GetBackgroundBook(true, root), nullptr);
}

TEST(ShelfBackground, FilteredCopyResolvesThroughTheLibraryShelf)
{
    auto target = MakeBook("target");
    auto library = MakeShelf("lib", {target});
    library->BackgroundSourceId = target->Id;
    auto root = MakeShelf("root", {}, {library});
    auto copy = MakeShelf("lib");
    // The copy shares the id but has neither books nor a source of its own. The answer can only
    // come from the shelf with that id in the library tree.
    copy->Id = library->Id;
    EXPECT_EQ(copy->GetBackgroundBook(false, root), target);
}

TEST(ShelfBackground, CurrentlyReadingShelfDrawsFromItsOwnBooks)
{
    auto a = MakeBook("a");
    a->HasThumbnail = true;
    auto reading = MakeShelf("reading", {a});
    reading->IsCurrentlyReadingShelf = true;
    // Works with no library at all, because this kind of shelf is not looked up by id first.
    EXPECT_EQ(reading->GetBackgroundBook(false, nullptr), a);
    reading->Books.clear();
    EXPECT_EQ(reading->GetBackgroundBook(false, nullptr), nullptr);
}

TEST(FolderRecord, Construction)
{
    Folder empty;
    EXPECT_TRUE(empty.Available);
    // A default record has a null id, while building one from a path assigns a fresh id.
    EXPECT_TRUE(empty.Id.isNull());

    Folder local(QStringLiteral("/home/me/Comics"), FolderType::Local);
    EXPECT_FALSE(local.Id.isNull());
    EXPECT_TRUE(local.Available);
    EXPECT_EQ(local.FullPath, QStringLiteral("/home/me/Comics"));

    DropboxFolder dropbox(QStringLiteral("/Comics"), QStringLiteral("ignored"));
    Folder fromDropbox(dropbox);
    EXPECT_EQ(fromDropbox.FolderType, FolderType::Dropbox);
    EXPECT_EQ(fromDropbox.FullPath, QStringLiteral("/Comics"));
    // For Dropbox the second argument is not carried over; for OneDrive, below, it becomes the
    // friendly path.
    EXPECT_TRUE(fromDropbox.FriendlyPath.isNull());

    OneDriveFolder oneDrive(QStringLiteral("ABC!123"), QStringLiteral("/Comics/Manga"));
    Folder fromOneDrive(oneDrive);
    EXPECT_EQ(fromOneDrive.FolderType, FolderType::OneDrive);
    EXPECT_EQ(fromOneDrive.FriendlyPath, QStringLiteral("/Comics/Manga"));

    Storage::BaseFolder plain(QStringLiteral("/x"));
    EXPECT_EQ(Folder(plain).FolderType, FolderType::Local);
}

TEST(ShelfRecord, SortUsesTheNaturalOrder)
{
    // Plain text order would put "Vol 10" before "Vol 2", since '1' sorts before '2'. Natural
    // order compares the digits as numbers.
    auto shelf = MakeShelf("s", {MakeBook("Vol 10"), MakeBook("Vol 2"), MakeBook("Vol 1")});
    shelf->Sort();
    EXPECT_EQ(Names(shelf->Books), (QStringList{"Vol 1", "Vol 2", "Vol 10"}));
}
