/*
 * Tests the tiles of the library: their texts, reading state, availability marks, pictures and
 * download progress. Most tests build a book or shelf, wrap it in a tile, change the model or
 * raise one of its events, and read the tile's properties again. Several of those properties are
 * worked out at each read, so a change in the book shows without a reload. Where the order of
 * change notices matters, a recorder is attached after the tile is made and its list is compared.
 * Handlers are checked too: a tile must let go of them when a download completes and when it is
 * disposed.
 */
#include "TilesFixture.h"

#include "Model/Folder.h"
#include "Mvvm/AsyncRelayCommand.h"

#include <memory>

using namespace TilesTest;
using Mvvm::LibraryItemViewModel;
using Model::BookStatus;

namespace {

using Tiles = TilesTestBase;

// The tile has no parent, so the returned unique_ptr is its only owner. The tile and the caller
// share the book, which lets a test change the book afterwards.
std::unique_ptr<LibraryItemViewModel> BookTile(const BookPtr& book, Model::Library* library)
{
    return std::unique_ptr<LibraryItemViewModel>(LibraryItemViewModel::CreateFromBook(book, nullptr, library));
}

TEST_F(Tiles, StatusLineAndProgressFollowTheBook)
{
    // One row per reading state. The current page counts from zero, so 4 of 10 reads "Page 5 of
    // 10" with a progress of 5 / 10 = 0.5, and 9 of 10 is the last page, hence "Read" and 1.
    struct Case
    {
        const char* name;
        int current;
        int count;
        std::optional<BookStatus> stored;
        QString subtitle;
        double progress;
        bool unread, inProgress, completed, started;
    };
    const Case cases[] = {
        {"not read", 0, 0, std::nullopt, QStringLiteral("Not read"), 0, true, false, false, false},
        {"page 5 of 10", 4, 10, std::nullopt, QStringLiteral("Page 5 of 10"), 0.5, false, true, false, true},
        {"completed", 9, 10, std::nullopt, QStringLiteral("Read"), 1, false, false, true, true},
        // A stored status while the page count is not known yet: no division by zero.
        {"in progress without pages", 3, 0, BookStatus::InProgress, QStringLiteral("Page 4 of 0"), 0, false, true, false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto book = AddBook(library.Shelf, QStringLiteral("Book"), c.current, c.count);
        // Only the row with a stored status sets one. In the others the status has to follow from
        // the current page and the page count.
        if (c.stored)
            book->SetStatus(c.stored);
        auto tile = BookTile(book, &library);
        EXPECT_EQ(tile->Subtitle(), c.subtitle);
        EXPECT_DOUBLE_EQ(tile->Progress(), c.progress);
        EXPECT_TRUE(std::isfinite(tile->Progress()));
        EXPECT_EQ(tile->IsUnread(), c.unread);
        EXPECT_EQ(tile->IsInProgress(), c.inProgress);
        EXPECT_EQ(tile->IsCompleted(), c.completed);
        // In progress and started are not the same: the book without a page count is in progress
        // by its stored status, yet does not count as started.
        EXPECT_EQ(tile->IsReadStarted(), c.started);
    }
}

TEST_F(Tiles, LoadStatusRaisesTheProgressHelpersInOrder)
{
    auto book = AddBook(library.Shelf, QStringLiteral("Book"), 1, 4);
    auto tile = BookTile(book, &library);
    // Attached after the tile is made, so notices sent during creation are not in the list.
    Names names(tile.get());
    tile->LoadStatus();
    // The whole list is compared, so an extra, missing or moved notice fails the test. Adding a
    // property to LoadStatus means updating this list.
    EXPECT_EQ(names.list, (QStringList{"Subtitle", "Progress", "IsInProgress", "IsCompleted", "IsUnread", "IsShelf",
                                        "IsReadStarted"}));
}

TEST_F(Tiles, ShelfTilesShowTheirCountAndNoReadingState)
{
    auto shelf = AddShelf(library.Shelf, QStringLiteral("Series"));
    AddBook(shelf, QStringLiteral("One"), 9, 10);
    auto inner = AddShelf(shelf, QStringLiteral("Inner"));
    AddBook(inner, QStringLiteral("Two"), 2, 10);
    std::unique_ptr<LibraryItemViewModel> tile(LibraryItemViewModel::CreateFromShelf(shelf, nullptr, &library));
    EXPECT_TRUE(tile->IsShelf());
    EXPECT_EQ(tile->Kind(), QStringLiteral("Shelf"));
    // One book lies directly in the shelf and one in the inner shelf. The count goes down into
    // inner shelves but does not count the inner shelf itself.
    EXPECT_EQ(tile->Subtitle(), QStringLiteral("Books: 2"));
    // The shelf holds a finished book and one in progress, and still shows neither state.
    EXPECT_FALSE(tile->IsUnread() || tile->IsInProgress() || tile->IsCompleted() || tile->IsReadStarted());
    // The path must be a null string, which is stricter than an empty one.
    EXPECT_TRUE(tile->FullPath().isNull());
    EXPECT_EQ(tile->Id(), shelf->Id);
}

// The steps are filter, upper-case, then cut to three. In the first case the apostrophe and the
// space are dropped; in the fourth the multiplication sign is a symbol, not a letter, so "7 ×
// Wonders" gives "7WO". Cutting "ßab" before upper-casing would leave the four letters "SSAB". A
// title without letters or digits gives an empty text.
TEST_F(Tiles, TrigrammeKeepsLettersAndDigitsAndCutsAfterUpperCasing)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("l'\u00C9t\u00E9 1942"), QStringLiteral("L\u00C9T")},
        {QStringLiteral("x"), QStringLiteral("X")},
        {QStringLiteral("!!! ..."), QString()},
        {QStringLiteral("7 \u00D7 Wonders"), QStringLiteral("7WO")},
        // "ß" upper-cases to two letters: the cut comes after, so three letters remain.
        {QStringLiteral("\u00DFab"), QStringLiteral("SSA")},
    };
    for (const auto& [title, expected] : cases)
        EXPECT_EQ(LibraryItemViewModel::MakeTrigramme(title), expected) << title.toStdString();
}

// A book belongs to the unavailable folder either by its path or by its FolderId. The book in
// /elsewhere shows the second way, since its path alone would not match.
TEST_F(Tiles, UnavailableMarksFollowFoldersAndRemoteState)
{
    auto folder = std::make_shared<Model::Folder>(QStringLiteral("/x/comics"), Model::FolderType::Local);
    folder->Id = QUuid::createUuid();
    folder->Available = false;
    library.Folders.push_back(folder);

    auto inside = std::make_shared<Book>(QStringLiteral("/x/comics/a.cbz"), QStringLiteral("a"));
    auto sibling = std::make_shared<Book>(QStringLiteral("/x/comics2/b.cbz"), QStringLiteral("b"));
    auto byId = std::make_shared<Book>(QStringLiteral("/elsewhere/c.cbz"), QStringLiteral("c"));
    byId->FolderId = folder->Id;
    auto copied = std::make_shared<Book>(QStringLiteral("/x/comics/d.cbz"), QStringLiteral("d"));
    // Same folder as the first book, but its local copy keeps it readable while the folder is
    // away.
    copied->IsCopiedLocally = true;
    auto remote = std::make_shared<Book>(QStringLiteral("remote://e.cbz"), QStringLiteral("e"));
    remote->IsRemote = true;

    const QUrl black = QUrl(QString::fromLatin1(Mvvm::DownloadableBookViewModel::BlackImgUrl));
    struct Case
    {
        BookPtr book;
        QUrl overlay;
        bool unavailable;
    };
    // The overlay and the flag are separate answers. A remote book that is not downloaded gets the
    // black overlay, but IsUnavailableBool stays false because it can still be fetched.
    const Case cases[] = {
        {inside, black, true},
        // "/x/comics" is not a folder of "/x/comics2": whole path components count.
        {sibling, QUrl(), false},
        {byId, black, true},
        {copied, QUrl(), false},
        {remote, black, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.book->FullPath.toStdString());
        auto tile = BookTile(c.book, &library);
        EXPECT_EQ(tile->IsUnavailable(), c.overlay);
        EXPECT_EQ(tile->IsUnavailableBool(), c.unavailable);
    }
}

TEST_F(Tiles, NetworkBooksCanBeCopiedUntilTheyAre)
{
    // The escaped text stands for \\server\share\a.cbz, a network path. The path alone makes the
    // book copyable, as no remote mark is set.
    auto book = std::make_shared<Book>(QStringLiteral("\\\\server\\share\\a.cbz"), QStringLiteral("a"));
    auto tile = BookTile(book, &library);
    EXPECT_TRUE(tile->CanBeCopiedLocally());
    EXPECT_FALSE(tile->IsCopiedLocally());
    // Only the book changes. The same tile must answer differently at the next read, without a
    // reload.
    book->IsCopiedLocally = true;
    EXPECT_FALSE(tile->CanBeCopiedLocally());
    EXPECT_TRUE(tile->IsCopiedLocally());

    auto remote = std::make_shared<Book>(QStringLiteral("remote://b.cbz"), QStringLiteral("b"));
    remote->IsRemote = true;
    auto remoteTile = BookTile(remote, &library);
    EXPECT_TRUE(remoteTile->IsAvailableForDownload());
    EXPECT_TRUE(remoteTile->CanBeCopiedLocally());
    // For a remote book the finished download counts as the local copy, although its
    // IsCopiedLocally was never set.
    remote->IsDownloaded = true;
    EXPECT_FALSE(remoteTile->IsAvailableForDownload());
    EXPECT_TRUE(remoteTile->IsCopiedLocally());
}

TEST_F(Tiles, ThumbnailAddressHasTheSizeAndAVersionThatChangesWhenRemade)
{
    auto book = AddBook(library.Shelf, QStringLiteral("Big one"));
    book->HasThumbnail = true;
    book->HasLargeThumbnail = true;
    auto tile = BookTile(book, &library);
    // Set before the picture is asked for, as the size becomes part of the address.
    tile->SetIsBig(true);
    VellixTest::Await(tile->GetImage());
    const QUrl first = tile->Image();
    EXPECT_EQ(first.scheme(), QStringLiteral("image"));
    EXPECT_TRUE(first.path().endsWith(QStringLiteral("/large"))) << first.toString().toStdString();
    EXPECT_TRUE(first.query().startsWith(QStringLiteral("v="))) << first.toString().toStdString();
    EXPECT_TRUE(tile->HasThumbnail());

    // Bump changes the version kept for this book's id, and the handler is then called directly in
    // place of the library's event.
    Common::ThumbnailSource::Bump(book->Id);
    tile->Library_ThumbnailGenerated(book);
    // The path is the same and only the version differs. A view that keeps pictures by address
    // would otherwise go on showing the old one.
    EXPECT_NE(tile->Image(), first);
    EXPECT_EQ(tile->Image().path(), first.path());
}

TEST_F(Tiles, ATileWithoutThumbnailShowsTheOneTheLibraryMakes)
{
    auto book = AddBook(library.Shelf, QStringLiteral("Later"));
    auto other = AddBook(library.Shelf, QStringLiteral("Other"));
    auto tile = BookTile(book, &library);
    // With no thumbnail to show, GetImage completes without a picture and leaves the tile
    // listening to the library.
    VellixTest::Await(tile->GetImage());
    EXPECT_FALSE(tile->HasThumbnail());
    EXPECT_TRUE(tile->Image().isEmpty());

    // The event is shared by all tiles, so a tile has to compare the book in it with its own and
    // ignore the others.
    library.ThumbnailGenerated.Raise(&library, Model::ThumbnailEventArgs(other));
    EXPECT_TRUE(tile->Image().isEmpty());
    library.ThumbnailGenerated.Raise(&library, Model::ThumbnailEventArgs(book));
    EXPECT_TRUE(tile->HasThumbnail());
    EXPECT_FALSE(tile->Image().isEmpty());

    // A picture that does not load falls back to the coloured letters.
    tile->OnImageFailed();
    EXPECT_FALSE(tile->HasThumbnail());
}

// No thumbnail can ever arrive for a shelf without a book to take it from. A handler left on the
// library would stay there for nothing.
TEST_F(Tiles, AShelfWithoutBackgroundBookWaitsForNothing)
{
    auto shelf = AddShelf(library.Shelf, QStringLiteral("Empty"));
    std::unique_ptr<LibraryItemViewModel> tile(LibraryItemViewModel::CreateFromShelf(shelf, nullptr, &library));
    EXPECT_FALSE(tile->HasThumbnail());
    VellixTest::Await(tile->GetImage());
    EXPECT_FALSE(library.ThumbnailGenerated.HasHandlers());
}

TEST_F(Tiles, DownloadEventsDriveProgressAndStopAtDisposal)
{
    auto book = std::make_shared<Book>(QStringLiteral("remote://b.cbz"), QStringLiteral("b"));
    book->IsRemote = true;
    auto tile = BookTile(book, &library);
    VellixTest::Await(tile->ResumeDownload());
    // Resuming attaches the tile to the book's events. Until the first one arrives the progress is
    // -1, which tells "not known yet" from a real 0.
    EXPECT_DOUBLE_EQ(tile->DownloadProgress(), -1);
    EXPECT_FALSE(tile->DownloadError());

    Names names(tile.get());
    book->DownloadProgress.Raise(book.get(), Book::DownloadProgressEventArgs(42));
    EXPECT_DOUBLE_EQ(tile->DownloadProgress(), 42);
    book->DownloadCompleted.Raise(book.get(), Book::DownloadProgressEventArgs(100));
    EXPECT_DOUBLE_EQ(tile->DownloadProgress(), 100);
    // The first notice belongs to 42 and the second to 100. After the completed progress come the
    // seven marks that depend on the book's local copy.
    EXPECT_EQ(names.list, (QStringList{"DownloadProgress", "DownloadProgress", "IsCopiedLocally", "CanBeCopiedLocally",
                                        "IsDownloading", "IsUnavailable", "IsAvailableForDownload", "IsCopyingLocally",
                                        "IsUnavailableBool"}));
    // Completed: the handlers are gone.
    names.list.clear();
    // A late progress event must not pull a completed tile back from 100 to 5.
    book->DownloadProgress.Raise(book.get(), Book::DownloadProgressEventArgs(5));
    EXPECT_TRUE(names.list.isEmpty());

    // A download failing after the tile was disposed reaches nothing.
    VellixTest::Await(tile->ResumeDownload());
    // The second resume attached the handlers again, so this disposal has something to detach.
    tile->Dispose();
    names.list.clear();
    book->DownloadErrored.Raise(book.get(), Book::DownloadProgressEventArgs(0));
    EXPECT_TRUE(names.list.isEmpty());
    // The silence above could also come from a tile that ignores events; this shows that the
    // handler itself was removed.
    EXPECT_FALSE(book->DownloadErrored.HasHandlers());
}

TEST_F(Tiles, ADownloadErrorIsShownAfterTheMarksAreReadAgain)
{
    auto book = std::make_shared<Book>(QStringLiteral("remote://b.cbz"), QStringLiteral("b"));
    book->IsRemote = true;
    auto tile = BookTile(book, &library);
    VellixTest::Await(tile->ResumeDownload());
    Names names(tile.get());
    book->DownloadErrored.Raise(book.get(), Book::DownloadProgressEventArgs(0));
    EXPECT_TRUE(tile->DownloadError());
    // The error has to come last. Whoever reacts to it then reads marks that are already up to
    // date.
    EXPECT_EQ(names.list.last(), QStringLiteral("DownloadError"));
    EXPECT_EQ(names.list.first(), QStringLiteral("IsCopiedLocally"));
}

TEST_F(Tiles, TheCancelCommandRunsOnlyWhileTheBookDownloads)
{
    auto book = std::make_shared<Book>(QStringLiteral("remote://b.cbz"), QStringLiteral("b"));
    book->IsRemote = true;
    auto tile = BookTile(book, &library);
    EXPECT_FALSE(tile->CancelDownload()->CanExecute());
    // The command asks the book at each CanExecute, so the flag takes effect without a notice.
    book->IsDownloading = true;
    EXPECT_TRUE(tile->CancelDownload()->CanExecute());
    std::unique_ptr<LibraryItemViewModel> shelfTile(
        LibraryItemViewModel::CreateFromShelf(AddShelf(library.Shelf, QStringLiteral("S")), nullptr, &library));
    // A shelf has no download of its own, so its command exists but stays disabled.
    EXPECT_FALSE(shelfTile->CancelDownload()->CanExecute());
}

TEST_F(Tiles, TheBaseViewModelHasNoSource)
{
    Mvvm::DownloadableBookViewModel base(&library);
    try {
        base.GetSourceObject();
        // Reached only when nothing was thrown; it records the failure and leaves the test.
        FAIL() << "no failure";
    } catch (const std::exception& error) {
        // The texts are compared by content, since what() returns a plain character pointer.
        // Rewording the message breaks this test.
        EXPECT_STREQ(error.what(), "You must override GetSourceObject method to return the Book or Shelf model object.");
    }
}

} // namespace
