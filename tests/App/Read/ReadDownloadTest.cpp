// The reading page's offer to download a remote book, through the real book and download
// bookkeeping, with the connector of the book's service refusing the start.
#include "ReadPageFixture.h"

#include "Model/CloudDoubles.h"

using namespace ReadTest;

namespace {

// The page's services with the real download of the model behind them.
class ModelDownloads : public FakeServices
{
public:
    QCoro::Task<void> Download(BookPtr book) override
    {
        ++downloads;
        co_await App::Mvvm::ReadServices::Download(std::move(book));
    }
};

class ReadDownloadTest : public ReadPageFixture
{
protected:
    void SetUp() override
    {
        ReadPageFixture::SetUp();
        services = std::make_shared<ModelDownloads>();
        App::Mvvm::ReadServices::SetCurrent(services);
    }
    VellixTest::CloudDoubles cloud;
};

TEST_F(ReadDownloadTest, ADownloadThatFailsToStartIsShown)
{
    const BookPtr book = AddBook(VellixTest::DataRoot() + QStringLiteral("/remote/Cloud.cbz"));
    book->IsRemote = true;
    book->FolderType = Model::FolderType::OneDrive;
    cloud.OneDrive->FailDownload = true;
    LaunchBook(book, false);
    auto* dialogs = App::Common::DialogService::Instance();
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return dialogs->IsOpen(); }));
    dialogs->Choose(QStringLiteral("0")); // "Yes"
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return dialogs->IsOpen(); })) << "the failure is shown";
    EXPECT_EQ(dialogs->Title(), App::Common::Strings::Get("Error_GenericErrorTitle"));
    EXPECT_TRUE(dialogs->Content().contains(QStringLiteral("transfer refused"))) << dialogs->Content().toStdString();
    EXPECT_EQ(services->downloads, 1);
    EXPECT_TRUE(cloud.OneDrive->Calls.contains(QStringLiteral("DownloadBook:") + book->FriendlyName));
    dialogs->Dismiss();
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return Frame()->CurrentSourcePageType() == QLatin1String("Shelf"); }));
}

} // namespace
