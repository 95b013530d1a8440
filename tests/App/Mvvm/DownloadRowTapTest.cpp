// A tap on a row of the downloads list: a running download is cancelled only after a "Yes",
// a failed one is tried again with a fresh row, and a stale row does nothing.
#include "Model/CloudDoubles.h"
#include "Model/Storage/BooksDatabase.h"
#include "Mvvm/DownloadItemViewModel.h"
#include "Mvvm/DownloadListViewModel.h"
#include "TilesFixture.h"

#include <QPointer>

using namespace TilesTest;
using Mvvm::DownloadItemViewModel;
using Mvvm::DownloadListViewModel;
using Quillbeck::Vellix::Model::Storage::DownloadingBook;

namespace {

// Joins the tile fixture, the cloud doubles and a downloads list whose source returns the
// downloads member at once. A test fills downloads, calls Load(), taps a row, then looks at the
// recorded dialogs and connector calls.
class DownloadRowTap : public TilesTestBase
{
protected:
    void SetUp() override
    {
        TilesTestBase::SetUp();
        // The books' saves after a cancel or a start.
        Model::Storage::BooksDatabase(Model::Storage::StorageManager::DatabasePath()).CreateTable();
    }
    // Rows leave through deleteLater.
    static bool Gone(const QPointer<DownloadItemViewModel>& row)
    {
        // A deferred deletion may not be carried out by just spinning the event loop, so it is
        // delivered by hand on each try. The QPointer turns null when the row is destroyed; false
        // means it was still alive at the timeout.
        return VellixTest::SpinUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !row;
        });
    }
    BookPtr Remote(const QString& name, bool downloading)
    {
        // The Dropbox type sends the row's calls to doubles.Dropbox, where Called() looks for
        // them.
        auto book = AddBook(root, name);
        book->IsRemote = true;
        book->FolderType = Model::FolderType::Dropbox;
        book->IsDownloading = downloading;
        return book;
    }
    DownloadItemViewModel* Row(const QString& name)
    {
        // Looked up afresh at each use, because a row may be removed or replaced between two
        // steps. The result is null when no row has that name.
        for (auto* row : list.Rows())
            if (row->Name() == name)
                return row;
        return nullptr;
    }
    void Load()
    {
        VellixTest::Await(list.LoadList());
        // Rows get the test's context only after the loading has made them, and a tap needs it to
        // ask its question. Rows created later are not covered by this loop.
        for (auto* row : list.Rows())
            row->Context = context;
    }
    // The double records each call as the method and the book's name, as in "CancelDownload:Saga".
    bool Called(const QString& call) const { return doubles.Dropbox->Calls.contains(call); }

    ShelfPtr root = std::make_shared<Shelf>();
    VellixTest::CloudDoubles doubles;
    QList<DownloadingBook> downloads;
    // Declared last, so it is destroyed before the downloads and the doubles that it uses.
    DownloadListViewModel list{[this]() -> QCoro::Task<QList<DownloadingBook>> { co_return downloads; }};
};

TEST_F(DownloadRowTap, ARunningDownloadIsCancelledOnlyAfterYes)
{
    auto book = Remote(QStringLiteral("Saga"), true);
    downloads = {{QUuid::createUuid(), book, 40}};
    Load();
    const QString question = Common::Strings::Get("Download_CancelDownloadTitle") + QStringLiteral(": ")
        + Common::Strings::Get("Download_CancelDownloadText");

    // The row's tap and the flyout's cancel button ask alike.
    context->dialogAnswer = QStringLiteral("cancel");
    Row(QStringLiteral("Saga"))->Tap();
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return context->dialogs.size() == 1; }));
    EXPECT_EQ(context->dialogs.first(), question);
    Row(QStringLiteral("Saga"))->AskToCancel();
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return context->dialogs.size() == 2; }));
    // Gives a cancel that was wrongly started 30 ms to show up before the checks that nothing
    // happened.
    VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(30));
    EXPECT_TRUE(book->IsDownloading);
    EXPECT_FALSE(Called(QStringLiteral("CancelDownload:Saga")));
    EXPECT_EQ(list.Rows().size(), 1);

    context->dialogAnswer = QStringLiteral("ok");
    // Held through a QPointer because the confirmed cancel deletes the row, and a plain pointer
    // would dangle.
    QPointer<DownloadItemViewModel> row(Row(QStringLiteral("Saga")));
    row->Tap();
    // The connector call and the removal of the row are awaited together, as neither needs to be
    // finished when Tap() returns.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return Called(QStringLiteral("CancelDownload:Saga")) && list.Rows().isEmpty(); }));
    EXPECT_FALSE(book->IsDownloading);
    EXPECT_TRUE(Gone(row)) << "the cancelled row is disposed";
}

TEST_F(DownloadRowTap, AFailedRowIsRetriedWithAFreshRowAndAStaleRowDoesNothing)
{
    auto broken = Remote(QStringLiteral("Broken"), true);
    // Stale is not downloading and has no error, so there is nothing to cancel and nothing to
    // retry.
    auto stale = Remote(QStringLiteral("Stale"), false);
    downloads = {{QUuid::createUuid(), broken, 30}, {QUuid::createUuid(), stale, 50}};
    Load();
    ASSERT_EQ(list.Rows().size(), 2);
    // The download does nothing in the double, so the retry can be seen as a recorded call without
    // any transfer behind it.
    doubles.Dropbox->OnDownload = [](BookPtr) {};

    Row(QStringLiteral("Stale"))->Tap();
    // Nothing is expected to happen, so there is no condition to wait for; the pause leaves time
    // for an unwanted dialog or call.
    VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(list.Rows().size(), 2);
    EXPECT_TRUE(context->dialogs.isEmpty());
    EXPECT_FALSE(Called(QStringLiteral("CancelDownload:Stale")));
    EXPECT_FALSE(Called(QStringLiteral("DownloadBook:Stale")));

    QPointer<DownloadItemViewModel> failed(Row(QStringLiteral("Broken")));
    // The book still counts as downloading, so it is the error on the row that turns the tap into
    // a retry.
    failed->SetDownloadError(true);
    failed->Tap();
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return Called(QStringLiteral("DownloadBook:Broken")); }))
        << doubles.Dropbox->Calls.join(',').toStdString();
    EXPECT_EQ(list.Rows().size(), 1);
    EXPECT_TRUE(Gone(failed)) << "the retried row is disposed, not leaked";
}

} // namespace
