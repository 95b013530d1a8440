// The main page's part in the downloads list and the drives' sign-outs: a tapped finished
// download closes the list and opens its book; a drive that refused its sign-in is told once.
#include "ShellFixture.h"

#include "Common/FolderPickerNavigationData.h"
#include "Model/CloudDoubles.h"
#include "Mvvm/DownloadItemViewModel.h"

using namespace ShellTest;
using Common::PageNames::Read;

namespace {

// The row is built by hand and no download runs. It is given the page's own list, which ties its
// Tap to this page.
TEST(MainPageDownloads, ATappedFinishedDownloadClosesTheListAndOpensTheBook)
{
    Shell shell(false);
    shell.Launch();
    auto* page = shell.Page();
    auto book = shell.services->AddBook(QStringLiteral("Finished Tale"));
    page->DownloadsButton_Click();
    ASSERT_TRUE(page->DownloadsOpen());

    // A progress of 100 makes the row done. IsDone is asserted first so that the tap below is
    // known to be one on a finished download.
    Mvvm::DownloadItemViewModel row(QUuid::createUuid(), book, 100, page->DownloadList());
    ASSERT_TRUE(row.IsDone());
    row.Tap();
    EXPECT_FALSE(page->DownloadsOpen());
    ASSERT_EQ(shell.Frame()->CurrentSourcePageType(), Read);
    EXPECT_EQ(Common::BookParameter(shell.Frame()->CurrentParameter()), book);
}

TEST(MainPageDownloads, ADriveThatRefusedItsSignInIsTold)
{
    // Built before the Shell and so destroyed after it, which keeps the fake drives alive for as
    // long as the app may use them.
    VellixTest::CloudDoubles doubles;
    Shell shell(false);
    shell.Launch();
    auto* dialogs = Common::DialogService::Instance();
    ASSERT_FALSE(dialogs->IsOpen());
    doubles.Dropbox->SignedOut.Raise(doubles.Dropbox.get());
    ASSERT_TRUE(VellixTest::SpinUntil([dialogs] { return dialogs->IsOpen(); }));
    EXPECT_EQ(dialogs->Title(), Common::Strings::Get("Cloud_SignedOutTitle"));
    EXPECT_TRUE(dialogs->Content().contains(QStringLiteral("Dropbox"))) << dialogs->Content().toStdString();
    dialogs->Choose(QStringLiteral("ok"));
    // A second dialog for the same sign-out would open during this pause and fail the last check.
    VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_FALSE(dialogs->IsOpen());
}

TEST(MainPageDownloads, TheOpenListKeepsClearOfATitleBarTheViewExtendsInto)
{
    Shell shell(false);
    shell.Launch();
    auto* page = shell.Page();
    auto* list = page->DownloadList();
    // The setting belongs to WindowManager and outlives this Shell, so it has to be turned off
    // again before the test ends.
    Common::WindowManager::SetExtendViewIntoTitleBar(true);
    page->DownloadsButton_Click();
    EXPECT_EQ(list->WrapperTopMargin(), Controls::MainPage::TitleBarHeight);
    Common::WindowManager::SetExtendViewIntoTitleBar(false);
    // The list is still open, so its margin has to be worked out anew. The test calls the handler
    // itself, as there is no window to report the change.
    page->MainPage_VisibleBoundsChanged();
    EXPECT_EQ(list->WrapperTopMargin(), 0);
    EXPECT_EQ(list->WrapperPaddingLeft(), 0);
    page->CloseDownloads();
}

} // namespace
