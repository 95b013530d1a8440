// Setting tiles offline and online: downloads started once, notices, and the confirmation.
#include "Model/CloudDoubles.h"
#include "Mvvm/BottomAppbarHelper.h"
#include "Mvvm/LibraryItemViewModel.h"
#include "TilesFixture.h"

using namespace TilesTest;
using Mvvm::BottomAppbarHelper;
using Mvvm::LibraryItemViewModel;

namespace {

// The tests call the helper directly with tiles and read the result from two recorders: the
// connector double for the transfers, the context for notices and dialogs.
class KeepOnDevice : public TilesTestBase
{
protected:
    // Both marks are needed: IsRemote makes the book a candidate for a download, and the Dropbox
    // type leads to the double that records it.
    BookPtr Remote(const ShelfPtr& shelf, const QString& name)
    {
        auto book = AddBook(shelf, name);
        book->IsRemote = true;
        book->FolderType = Model::FolderType::Dropbox;
        return book;
    }
    VellixTest::CloudDoubles doubles;
};

TEST_F(KeepOnDevice, AShelfSetOfflineStartsTheDownloadsOfItsRemoteBooksOnceAndTellsSo)
{
    auto root = std::make_shared<Shelf>();
    auto series = AddShelf(root, QStringLiteral("Series"));
    Remote(series, QStringLiteral("Remote"));
    AddBook(series, QStringLiteral("Local"));
    auto running = Remote(series, QStringLiteral("Running"));
    // The book claims to be downloading although the connector will say otherwise, as after a
    // transfer that was lost.
    running->IsDownloading = true;
    doubles.Dropbox->OnDownload = [](BookPtr) {};
    // The tile is created without a parent, so the unique_ptr is its only owner.
    std::unique_ptr<LibraryItemViewModel> tile(LibraryItemViewModel::CreateFromShelf(series, nullptr, &library));

    // The connector holds no transfer of either book: both start, the local one does not.
    doubles.Dropbox->Downloading = false;
    VellixTest::Await(BottomAppbarHelper::SetOffline({tile.get()}, context));
    // Leaves time for starts that come after the awaited task, so that a duplicate would be
    // counted below.
    VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(doubles.Dropbox->Calls.contains(QStringLiteral("DownloadBook:Remote")));
    // Exactly two calls, for Remote and Running. The book's own IsDownloading flag did not hold
    // back the second one.
    EXPECT_EQ(doubles.Dropbox->Calls.filter(QStringLiteral("DownloadBook:")).size(), 2) << doubles.Dropbox->Calls.join(',').toStdString();
    EXPECT_FALSE(doubles.Dropbox->Calls.contains(QStringLiteral("DownloadBook:Local")));
    EXPECT_TRUE(context->notifier.contains(QStringLiteral("show ") + Common::Strings::Get("Download_DownloadInProgress")));
    EXPECT_TRUE(context->errors.isEmpty());

    // A book whose transfer runs is left alone.
    doubles.Dropbox->Calls.clear();
    // The book's flag is unchanged since the first part; only the connector's answer differs, so
    // that answer decides whether a download starts.
    doubles.Dropbox->Downloading = true;
    std::unique_ptr<LibraryItemViewModel> one(LibraryItemViewModel::CreateFromBook(running, nullptr, &library));
    // The notice of the shelf must go first, or the check for no notice would see it.
    context->notifier.clear();
    VellixTest::Await(BottomAppbarHelper::SetOffline({one.get()}, context));
    EXPECT_TRUE(doubles.Dropbox->Calls.filter(QStringLiteral("DownloadBook:")).isEmpty());
    EXPECT_TRUE(context->notifier.isEmpty()) << "a book tile shows no notice";
}

TEST_F(KeepOnDevice, SettingOnlineAsksFirstAndNoChangesNothing)
{
    auto root = std::make_shared<Shelf>();
    auto book = Remote(root, QStringLiteral("Kept"));
    // Gives the book a local copy that could be lost, so an unwanted change would be visible.
    book->IsDownloaded = true;
    std::unique_ptr<LibraryItemViewModel> tile(LibraryItemViewModel::CreateFromBook(book, nullptr, &library));
    context->dialogAnswer = QStringLiteral("cancel");
    VellixTest::Await(BottomAppbarHelper::SetOnline({tile.get()}, context));
    // One question was asked, so the unchanged book below is due to the answer and not to a call
    // that did nothing.
    ASSERT_EQ(context->dialogs.size(), 1);
    EXPECT_TRUE(book->IsDownloaded);
    EXPECT_TRUE(doubles.Dropbox->Calls.filter(QStringLiteral("CancelDownload")).isEmpty());
}

} // namespace
