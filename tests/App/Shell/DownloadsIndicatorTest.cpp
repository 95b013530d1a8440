// The main page's downloads mark follows the download manager: on while any download runs.
#include "ShellFixture.h"

#include "Model/Storage/DownloadManager.h"
#include "Mvvm/DownloadItemViewModel.h"
#include "Mvvm/DownloadListViewModel.h"

using namespace ShellTest;
using Quillbeck::Vellix::Model::Book;
using Quillbeck::Vellix::Model::Storage::DownloadManager;

namespace {

// The mark has to follow the set of running books and not just the last event: two starts, then
// One ending twice, still leave Two running. A plain counter would go from 2 to 0 there and switch
// the mark off too early.
TEST(DownloadsIndicator, StaysOnUntilBothOfTwoDownloadsEnd)
{
    Shell shell(false);
    shell.Launch();
    auto* page = shell.Page();
    auto manager = DownloadManager::Instance();
    auto one = std::make_shared<Book>(QStringLiteral("a"), QStringLiteral("One"));
    auto two = std::make_shared<Book>(QStringLiteral("b"), QStringLiteral("Two"));
    EXPECT_FALSE(page->DownloadsActive());

    manager->RaiseDownloadStarted(one);
    manager->RaiseDownloadStarted(two);
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return page->DownloadsActive(); }));
    manager->RaiseDownloadFinished(one);
    // The mark is expected to stay on, so the test gives a wrong change 50 ms to arrive before it
    // looks.
    VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(page->DownloadsActive());
    // An end told twice does not end the other download.
    manager->RaiseDownloadFinished(one);
    VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(page->DownloadsActive());
    manager->RaiseDownloadFinished(two);
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return !page->DownloadsActive(); }));
}

} // namespace
